// The self-extracting archive: the extractor stub's bytes followed by the archive file unchanged.
#include "SfxBuilder.h"

#include "KestruneDoc.h"
#include "OutputGuard.h"
#include "ZipException.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Laid down by the generated SfxStubData.cpp around the stub's bytes.
extern "C" const uint8_t kestrune_sfx_stub_begin[];
extern "C" const uint8_t kestrune_sfx_stub_end[];

namespace {

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    int Release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

void WriteAll(int fd, const uint8_t* data, size_t size, const std::string& path)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            CFileException::ThrowErrno(errno, path);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Read once: setting the mask to learn it would race with other threads creating files.
mode_t ProcessUmask()
{
    static const mode_t mask = [] {
        mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

} // namespace

std::span<const uint8_t> SfxStubBytes()
{
    return {kestrune_sfx_stub_begin, static_cast<size_t>(kestrune_sfx_stub_end - kestrune_sfx_stub_begin)};
}

void WriteSfx(std::span<const uint8_t> stub, const std::string& archivePath, const std::string& outputPath)
{
    Fd archive(::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (archive.Get() < 0)
        CFileException::ThrowErrno(errno, archivePath);
    struct stat st {};
    if (::fstat(archive.Get(), &st) != 0)
        CFileException::ThrowErrno(errno, archivePath);
    if (S_ISDIR(st.st_mode))
        CFileException::ThrowErrno(EISDIR, archivePath);

    const std::filesystem::path out(outputPath);
    std::string temp = (out.parent_path() / ("." + out.filename().string() + ".XXXXXX")).string();
    Fd output(::mkostemp(temp.data(), O_CLOEXEC));
    if (output.Get() < 0)
        CFileException::ThrowErrno(errno, outputPath);
    try {
        WriteAll(output.Get(), stub.data(), stub.size(), outputPath);
        // Streamed in blocks: memory use does not grow with the archive.
        static constexpr size_t blockSize = 1 << 20;
        std::unique_ptr<uint8_t[]> block(new uint8_t[blockSize]);
        for (;;) {
            ssize_t n = ::read(archive.Get(), block.get(), blockSize);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                CFileException::ThrowErrno(errno, archivePath);
            }
            if (n == 0)
                break;
            WriteAll(output.Get(), block.get(), static_cast<size_t>(n), outputPath);
        }
        // mkostemp makes the file 0600; an executable gets 0755 less the umask.
        if (::fchmod(output.Get(), 0755 & ~ProcessUmask()) != 0 || ::fsync(output.Get()) != 0)
            CFileException::ThrowErrno(errno, outputPath);
        if (::close(output.Release()) != 0)
            CFileException::ThrowErrno(errno, outputPath);
        if (::rename(temp.c_str(), outputPath.c_str()) != 0)
            CFileException::ThrowErrno(errno, outputPath);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

bool CreateSfx(CKestruneDoc& doc, const std::string& outputPath)
{
    // A copy: the document's member is assigned again by OpenArchive.
    const std::string archivePath = doc.ArchivePath();
    RefuseOutputOnto(outputPath, archivePath);
    doc.CloseArchive();
    try {
        WriteSfx(SfxStubBytes(), archivePath, outputPath);
    } catch (...) {
        doc.OpenArchive(archivePath); // a failed write must not leave the archive closed
        throw;
    }
    return doc.OpenArchive(archivePath);
}
