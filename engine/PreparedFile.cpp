// Reading a small file whole and compressing it with libdeflate.
#include "PreparedFile.h"

#include "Codec.h"
#include "ZipException.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

size_t ReadFull(int fd, uint8_t* buf, size_t size, const std::string& path)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buf + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            CFileException::ThrowErrno(errno, path);
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

PreparedFile PrepareFileFrom(int fd, const std::string& path, const struct stat& st, int level)
{
    PreparedFile out;
    out.st = st;
    ScratchBuffer data(2, static_cast<size_t>(st.st_size) + 1);
    const size_t n = ReadFull(fd, data.data(), data.size(), path);
    if (n == data.size()) CZipException::Throw(CZipException::generic, path, EAGAIN, ZipDetail::fileGrew);
    out.size = n;
    out.crc = Crc32(0, data.data(), n);
    if (level > 0 && n > 0) {
        ByteBuffer packed(DeflateBound(level, n));
        packed.resize(DeflateWhole(level, data.data(), n, packed.data(), packed.size()));
        if (!packed.empty() && packed.size() < n) {
            out.body = std::move(packed);
            out.deflated = true;
            return out;
        }
    }
    out.body.assign(data.data(), data.data() + n);
    return out;
}

PreparedFile PrepareFile(const std::string& path, const struct stat& st, int level)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) CFileException::ThrowErrno(errno, path);
    try {
        PreparedFile out = PrepareFileFrom(fd, path, st, level);
        ::close(fd);
        return out;
    } catch (...) {
        ::close(fd);
        throw;
    }
}
