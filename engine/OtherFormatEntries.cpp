// EntryExtractor's reading of archives of other formats (EntryExtractor.h): their data comes from the
// format's reader (OtherFormat.h); where it is written, and what is refused, is decided here as for ZIP.
#include "EntryExtractor.h"

#include "EngineSettings.h"
#include "ExtractTarget.h"
#include "OtherFormatAhead.h"
#include "OtherFormat.h"
#include "ZipException.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr size_t kMaxLinkTarget = 4096;
constexpr uint64_t kMaxReserve = 64u << 20;

bool IsSpecial(const EntryInfo& info)
{
    const uint32_t type = info.unixMode & S_IFMT;
    return type == S_IFCHR || type == S_IFBLK || type == S_IFIFO || type == S_IFSOCK;
}

// Writes the pieces at their offsets; a gap between them is left a hole.
class PieceWriter {
public:
    PieceWriter(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    void Put(uint64_t offset, const uint8_t* p, size_t n)
    {
        while (n > 0) {
            const ssize_t w = ::pwrite(m_fd, p, n, static_cast<off_t>(offset));
            if (w < 0) {
                if (errno == EINTR) continue;
                CFileException::ThrowErrno(errno, m_path);
            }
            p += w;
            n -= static_cast<size_t>(w);
            offset += static_cast<uint64_t>(w);
        }
        m_end = std::max(m_end, offset);
    }
    // A hole at the end has no piece after it: the file is given its full size.
    void Finish(uint64_t size)
    {
        if (size > m_end && ::ftruncate(m_fd, static_cast<off_t>(size)) != 0) CFileException::ThrowErrno(errno, m_path);
    }

private:
    int m_fd;
    std::string m_path;
    uint64_t m_end = 0;
};

// Reads the entry with the callback of that kind around it; pieces and holes both count as progress.
void ReadWithProgress(OtherFormatArchive& archive, uint32_t index, const EngineSettings& settings, int kind,
                      const char* externalPath, const OtherFormatArchive::Sink& sink)
{
    const EntryInfo& info = archive.Info(index);
    ProgressCallback* cb = settings.callbacks.For(kind);
    if (cb) {
        cb->Init(info.fileName.c_str(), externalPath);
        cb->SetTotal(info.uncompressedSize);
    }
    // Data past the size the entry declared is refused, as for ZIP: what is written stays within what was listed.
    // A single compressed file declares none.
    archive.Read(index, settings.password, [&](uint64_t offset, const uint8_t* p, size_t n) {
        if (info.uncompressedSize && (offset > info.uncompressedSize || n > info.uncompressedSize - offset))
            CZipException::Throw(CZipException::badZipFile, info.fileName, 0, ZipDetail::moreDataThanSize);
        sink(offset, p, n);
    }, cb);
    if (cb) cb->End();
}

// Reports a whole entry as gone through at once (written ahead, or checked by the listing).
void ReportWhole(const EngineSettings& settings, int kind, const EntryInfo& info, const char* externalPath)
{
    ProgressCallback* cb = settings.callbacks.For(kind);
    if (!cb) return;
    cb->Init(info.fileName.c_str(), externalPath);
    cb->SetTotal(info.uncompressedSize);
    if (!cb->Step(info.uncompressedSize)) CZipException::Throw(CZipException::abortedAction, info.fileName);
    cb->End();
}

// The permission bits a file or folder gets: the entry's, without setuid, setgid and sticky.
uint32_t PermissionBits(const EntryInfo& info) { return info.unixMode & 0777; }

} // namespace

EntryExtractor::Outcome EntryExtractor::ExtractOther(OtherFormatArchive& archive, uint32_t index,
                                                     const std::string& destination, bool fullPath,
                                                     const char* newName, bool replace)
{
    if (index >= archive.Count())
        CZipException::Throw(CZipException::internalError, {}, 0, {ZipDetail::noEntry, std::to_string(index)});
    const EntryInfo& info = archive.Info(index);
    if (info.isFolder) {
        const std::vector<std::string> stored = SafeNameComponents(info.fileName);
        if (stored.empty() || (!fullPath && BaseFolderDepth(stored) == 0)) return Outcome::extracted;
    }
    if (IsSpecial(info)) CZipException::Throw(CZipException::specialNotCreated, info.fileName);
    const std::string target = ExtractPath(info.fileName, std::string(), fullPath, newName);
    std::vector<std::string> parts = SafeNameComponents(target);
    if (parts.empty()) CZipException::Throw(CZipException::unsafePath, info.fileName, 0, ZipDetail::nameUnusable);
    const std::string leaf = parts.back();
    parts.pop_back();
    if (!m_folderCache) m_folderCache = std::make_unique<ExtractFolderCache>();
    ExtractTarget where(destination, parts, m_folderCache.get());
    if (!replace && where.Exists(leaf)) return Outcome::keptExisting;
    if (replace && where.IsOpenFile(leaf, archive.Fd())) CZipException::Throw(CZipException::outputIsInput, info.fileName);

    if (info.isFolder) {
        where.MakeFolder(leaf);
        parts.push_back(leaf);
        m_pendingFolders.push_back({destination, std::move(parts), PermissionBits(info), info.modTime});
        return Outcome::extracted;
    }
    const std::string externalPath = where.PathOf(leaf);
    bool placed;
    if (info.isSymlink) {
        // The target is the entry's own record (tar, cpio, ISO) or its data (7z, RAR): read it either way.
        std::string linkTarget;
        ReadWithProgress(archive, index, m_settings, cbExtract, externalPath.c_str(),
                         [&](uint64_t, const uint8_t* p, size_t n) {
                             if (linkTarget.size() + n > kMaxLinkTarget)
                                 CZipException::Throw(CZipException::badZipFile, info.fileName, 0,
                                                      ZipDetail::linkTargetTooLong);
                             linkTarget.append(reinterpret_cast<const char*>(p), n);
                         });
        if (!ExtractTarget::LinkStaysInside(linkTarget, fullPath ? parts.size() : 0))
            CZipException::Throw(CZipException::unsafePath, info.fileName, 0, {ZipDetail::linkPointsOutside, linkTarget});
        placed = where.MakeSymlink(leaf, linkTarget, replace);
    } else {
        std::optional<OwnedFd> ahead;
        if (m_otherAhead) ahead = m_otherAhead->Take(index);
        std::optional<bool> named;
        if (ahead) {
            // Written ahead from what the listing kept: reported as written, then named here.
            ReportWhole(m_settings, cbExtract, info, externalPath.c_str());
            named = where.PlaceWritten(ahead->Get(), leaf, replace);
        }
        if (named) return *named ? Outcome::extracted : Outcome::keptExisting;
        placed = where.WriteFile(leaf, PermissionBits(info), info.modTime, [&](int fd) {
            PieceWriter out(fd, externalPath);
            ReadWithProgress(archive, index, m_settings, cbExtract, externalPath.c_str(),
                             [&](uint64_t offset, const uint8_t* p, size_t n) { out.Put(offset, p, n); });
            out.Finish(info.uncompressedSize);
        }, replace);
    }
    return placed ? Outcome::extracted : Outcome::keptExisting;
}

void EntryExtractor::ReadAheadOther(const OtherFormatArchive& archive, const std::vector<uint32_t>& indexes,
                                    const std::string& destination)
{
    m_otherAhead.reset();
    if (indexes.empty() || !ExtractTarget::UnnamedWritesWork()) return;
    m_otherAhead = std::make_unique<OtherFormatAhead>(archive, indexes, destination);
}

bool EntryExtractor::OtherToMemory(OtherFormatArchive& archive, uint32_t index, std::vector<uint8_t>& out,
                                   uint64_t limit)
{
    if (index >= archive.Count())
        CZipException::Throw(CZipException::internalError, {}, 0, {ZipDetail::noEntry, std::to_string(index)});
    const EntryInfo& info = archive.Info(index);
    if (info.isFolder || IsSpecial(info)) return true;
    if (info.uncompressedSize > limit) CZipException::Throw(CZipException::entryTooLarge, info.fileName);
    const size_t start = out.size();
    out.reserve(start + static_cast<size_t>(std::min<uint64_t>(info.uncompressedSize, kMaxReserve)));
    ReadWithProgress(archive, index, m_settings, cbExtract, nullptr, [&](uint64_t offset, const uint8_t* p, size_t n) {
        // Sizes of single compressed files are known only once read: the limit holds for the data itself.
        if (offset + n > limit) CZipException::Throw(CZipException::entryTooLarge, info.fileName);
        out.resize(start + static_cast<size_t>(offset)); // a hole reads as zeros
        out.insert(out.end(), p, p + n);
    });
    if (out.size() - start < info.uncompressedSize) out.resize(start + static_cast<size_t>(info.uncompressedSize));
    return true;
}

bool EntryExtractor::TestOther(OtherFormatArchive& archive, uint32_t index)
{
    if (index >= archive.Count())
        CZipException::Throw(CZipException::internalError, {}, 0, {ZipDetail::noEntry, std::to_string(index)});
    const EntryInfo& info = archive.Info(index);
    if (info.isFolder || IsSpecial(info)) return true;
    if (archive.Checked(index)) {
        // Read whole and checked by the listing: reported as tested, not read again.
        ReportWhole(m_settings, cbTest, info, nullptr);
        return true;
    }
    ReadWithProgress(archive, index, m_settings, cbTest, nullptr, [](uint64_t, const uint8_t*, size_t) {});
    return true;
}
