// The self-extracting archive: the extractor stub's bytes followed by the archive, its offsets moved past the stub.
#include "SfxBuilder.h"

#include "KestruneDoc.h"
#include "OffsetShift.h"
#include "OutputGuard.h"
#include "ZipException.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

void WriteAllAt(int fd, const std::string& bytes, uint64_t offset, const std::string& path)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            CFileException::ThrowErrno(errno, path);
        }
        done += static_cast<size_t>(n);
    }
}

bool SameState(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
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
    // Worked out before anything is written, so an archive without a readable directory leaves no file.
    const ReadAtFn readAt = [&](uint64_t offset, void* buf, size_t size) -> size_t {
        for (;;) {
            ssize_t n = ::pread(archive.Get(), buf, size, static_cast<off_t>(offset));
            if (n >= 0)
                return static_cast<size_t>(n);
            if (errno != EINTR)
                CFileException::ThrowErrno(errno, archivePath);
        }
    };
    const std::vector<BytePatch> patches =
        OffsetShiftPatches(readAt, static_cast<uint64_t>(st.st_size), stub.size(), archivePath);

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
        // The patches fit the archive as it was read; one changed meanwhile would come out wrong.
        struct stat after {};
        if (::fstat(archive.Get(), &after) != 0)
            CFileException::ThrowErrno(errno, archivePath);
        if (!SameState(st, after))
            CZipException::Throw(CZipException::archiveChanged, archivePath);
        for (const BytePatch& patch : patches)
            WriteAllAt(output.Get(), patch.bytes, stub.size() + patch.at, outputPath);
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

std::string SfxProposedPath(const std::string& archivePath)
{
    std::filesystem::path path(archivePath);
    return path.replace_extension().string();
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
