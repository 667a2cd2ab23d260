// Positioned file I/O of the engine, raising CFileException with the errno's cause.
#include "ArchiveFile.h"

#include "IoFaultHook.h"
#include "ZipException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <vector>

namespace {
std::atomic<IoFaultHook> g_hook{nullptr};
}

void SetIoFaultHook(IoFaultHook hook) { g_hook.store(hook); }

void CallIoFaultHook(const char* operation)
{
    if (IoFaultHook h = g_hook.load(std::memory_order_relaxed)) h(operation);
}

ArchiveFile::~ArchiveFile() { Close(); }

void ArchiveFile::Open(const std::string& path, int flags, int mode)
{
    Close();
    if (flags & (O_WRONLY | O_RDWR | O_CREAT)) CallIoFaultHook("open");
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) CFileException::ThrowErrno(errno, path);
    m_fd = fd;
    m_path = path;
}

void ArchiveFile::Close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_known = false;
    m_pendingBytes = 0;
}

uint64_t ArchiveFile::Size() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0) CFileException::ThrowErrno(errno, m_path);
    return static_cast<uint64_t>(st.st_size);
}

void ArchiveFile::MarkKnown()
{
    struct stat st;
    m_known = ::fstat(m_fd, &st) == 0;
    if (!m_known) return; // then nothing is compared: the check falls back to the path alone
    m_knownSize = static_cast<uint64_t>(st.st_size);
    m_knownMtimeSec = st.st_mtim.tv_sec;
    m_knownMtimeNsec = st.st_mtim.tv_nsec;
}

void ArchiveFile::Adopt(ArchiveFile& other)
{
    Close();
    m_fd = other.m_fd;
    other.m_fd = -1;
    other.m_known = false;
}

void ArchiveFile::CheckKnown() const
{
    struct stat st;
    if (!m_known || ::fstat(m_fd, &st) != 0) return;
    if (static_cast<uint64_t>(st.st_size) != m_knownSize || st.st_mtim.tv_sec != m_knownMtimeSec ||
        st.st_mtim.tv_nsec != m_knownMtimeNsec)
        CZipException::Throw(CZipException::archiveChanged, m_path);
}

bool ArchiveFile::Unchanged() const
{
    struct stat open, named;
    if (::fstat(m_fd, &open) != 0 || ::stat(m_path.c_str(), &named) != 0) return false;
    if (open.st_dev != named.st_dev || open.st_ino != named.st_ino) return false;
    return !m_known || (static_cast<uint64_t>(open.st_size) == m_knownSize &&
                        open.st_mtim.tv_sec == m_knownMtimeSec && open.st_mtim.tv_nsec == m_knownMtimeNsec);
}

size_t ArchiveFile::ReadAt(uint64_t offset, void* buf, size_t size) const
{
    size_t got = 0;
    auto* p = static_cast<char*>(buf);
    while (got < size) {
        const ssize_t n = ::pread(m_fd, p + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            CFileException::ThrowErrno(errno, m_path);
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

void ArchiveFile::ReadExactAt(uint64_t offset, void* buf, size_t size) const
{
    if (ReadAt(offset, buf, size) != size) CZipException::Throw(CZipException::badZipFile, m_path);
}

void ArchiveFile::WriteAt(uint64_t offset, const void* buf, size_t size) { WriteAt(offset, {{buf, size}}); }

void ArchiveFile::WriteAt(uint64_t offset, std::initializer_list<Piece> pieces)
{
    CallIoFaultHook("write");
    CheckKnown();
    // An entry is at most a header, its body and a trailer: the pieces fit on the stack, well below IOV_MAX.
    constexpr size_t kMaxPieces = 4;
    if (pieces.size() > kMaxPieces) throw std::length_error("ArchiveFile::WriteAt: too many pieces");
    struct iovec left[kMaxPieces];
    size_t count = 0, size = 0;
    for (const Piece& piece : pieces) {
        if (piece.size == 0) continue;
        left[count++] = {const_cast<void*>(piece.data), piece.size};
        size += piece.size;
    }
    size_t put = 0, first = 0;
    while (first < count) {
        const ssize_t n = ::pwritev(m_fd, left + first, static_cast<int>(count - first),
                                    static_cast<off_t>(offset + put));
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            NoteOwnWrite(); // what did reach the file is ours too
            CFileException::ThrowErrno(error, m_path);
        }
        put += static_cast<size_t>(n);
        // Step past what was written: whole pieces, then into the one cut short.
        for (size_t done = static_cast<size_t>(n); done > 0 && first < count;) {
            const size_t take = std::min(done, left[first].iov_len);
            left[first].iov_base = static_cast<char*>(left[first].iov_base) + take;
            left[first].iov_len -= take;
            done -= take;
            if (left[first].iov_len == 0) ++first;
        }
    }
    NoteOwnWrite();
    StartWriteback(offset, size);
}

// Every few MiB written, the kernel is asked to start writing them to the disk (without waiting), so the
// sync that ends a change finds most of the data there already instead of writing a whole archive at its
// end: adding 235 MB at level 9 waited 0.15-0.29 s in its last fdatasync. Only a hint: the syncs that make
// a change durable are unchanged, and any error of the writing is reported by them.
void ArchiveFile::StartWriteback(uint64_t offset, size_t size)
{
    constexpr uint64_t kWritebackBytes = 8u << 20;
    if (m_pendingBytes == 0) {
        m_pendingFrom = offset;
        m_pendingTo = offset + size;
    } else {
        m_pendingFrom = std::min(m_pendingFrom, offset);
        m_pendingTo = std::max(m_pendingTo, offset + size);
    }
    m_pendingBytes += size;
    if (m_pendingBytes < kWritebackBytes)
        return;
    ::sync_file_range(m_fd, static_cast<off_t>(m_pendingFrom), static_cast<off_t>(m_pendingTo - m_pendingFrom),
                      SYNC_FILE_RANGE_WRITE);
    m_pendingBytes = 0;
}

void ArchiveFile::Truncate(uint64_t size)
{
    CallIoFaultHook("truncate");
    CheckKnown();
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) CFileException::ThrowErrno(errno, m_path);
    NoteOwnWrite();
}

void ArchiveFile::Sync()
{
    CallIoFaultHook("fsync");
    if (::fdatasync(m_fd) != 0) CFileException::ThrowErrno(errno, m_path);
}

void SyncParentFolder(const std::string& path)
{
    CallIoFaultHook("fsync-folder");
    const auto slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return; // some file systems do not let a folder be opened; the data itself was synced
    ::fsync(fd);
    ::close(fd);
}

void CopyFileRange(const ArchiveFile& from, uint64_t fromAt, ArchiveFile& to, uint64_t toAt, uint64_t length,
                   const std::function<void(uint64_t)>& step)
{
    constexpr size_t chunk = 4 << 20;
    std::vector<uint8_t> buf;
    while (length > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length, chunk));
        CallIoFaultHook("copy");
        loff_t inOff = static_cast<loff_t>(fromAt), outOff = static_cast<loff_t>(toAt);
        ssize_t copied = ::copy_file_range(from.Fd(), &inOff, to.Fd(), &outOff, n, 0);
        if (copied <= 0) {
            if (copied < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
                const int error = errno;
                to.NoteOwnWrite();
                CFileException::ThrowErrno(error, to.Path());
            }
            // Not supported between these files: copy through memory.
            buf.resize(n);
            from.ReadExactAt(fromAt, buf.data(), n);
            to.WriteAt(toAt, buf.data(), n);
            copied = static_cast<ssize_t>(n);
        }
        to.NoteOwnWrite();
        fromAt += static_cast<uint64_t>(copied);
        toAt += static_cast<uint64_t>(copied);
        length -= static_cast<uint64_t>(copied);
        step(static_cast<uint64_t>(copied));
    }
}
