// EntryExtractor: extracting and testing entries, the decoding ahead and the pending folder attributes
// (EntryExtractor.h).
#include "EntryExtractor.h"

#include "AheadFolder.h"
#include "ArchiveReader.h"
#include "OtherFormatAhead.h"
#include "DecodeAhead.h"
#include "EngineSettings.h"
#include "EntryDecoder.h"
#include "ExtractTarget.h"
#include "LocalHeaderCheck.h"
#include "OpenArchive.h"
#include "ZipException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace {

constexpr size_t kMaxLinkTarget = 4096;
constexpr uint64_t kMaxReserve = 64u << 20;
constexpr uint64_t kHandOnPiece = 1 << 20; // the pieces an entry decoded ahead is handed on in

// Buffers the decoder's pieces into large writes.
class FdWriter {
public:
    FdWriter(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    void Put(const uint8_t* p, size_t n)
    {
        if (m_buf.size() + n > kSize) Drain();
        // Large pieces, and any piece with nothing before it, go out as they are: no copy.
        if (n >= kSize || (m_buf.empty() && n >= kDirect)) return Write(p, n);
        m_buf.insert(m_buf.end(), p, p + n);
    }
    void Drain()
    {
        Write(m_buf.data(), m_buf.size());
        m_buf.clear();
    }

private:
    static constexpr size_t kSize = 1 << 20;
    static constexpr size_t kDirect = 4 << 10;
    void Write(const uint8_t* p, size_t n)
    {
        while (n > 0) {
            const ssize_t w = ::write(m_fd, p, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                CFileException::ThrowErrno(errno, m_path);
            }
            p += w;
            n -= static_cast<size_t>(w);
        }
    }
    int m_fd;
    std::string m_path;
    std::vector<uint8_t> m_buf;
};

// Reads back n bytes at offset of a file a worker wrote ahead.
void ReadWrittenAt(int fd, uint64_t offset, uint8_t* out, size_t n, const char* path)
{
    while (n > 0) {
        const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) CFileException::ThrowErrno(got < 0 ? errno : EIO, path ? path : "");
        out += got;
        offset += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
}

// Copies a file written ahead to sink.
void CopyWritten(int fd, uint64_t size, const std::string& path, const std::function<void(const uint8_t*, size_t)>& sink)
{
    std::vector<uint8_t> buf(static_cast<size_t>(std::min<uint64_t>(size, 1 << 20)));
    for (uint64_t at = 0; at < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), size - at));
        ReadWrittenAt(fd, at, buf.data(), n, path.c_str());
        sink(buf.data(), n);
        at += n;
    }
}

// The permission bits an extracted file gets (0: what a new file gets).
uint32_t ExtractedFileMode(const EntryInfo& info)
{
    // Made on DOS or Windows: no Unix mode, but a read-only attribute that unzip, 7-Zip and bsdtar keep.
    const bool dosHost = info.hostSystem != hostUnix && info.hostSystem != hostOsx;
    return info.unixMode ? (info.unixMode & 0777) : dosHost && (info.attributes & attrReadOnly) ? ModeWithoutUnixBits(true) : 0;
}

const CentralRecord& Record(const OpenArchive& archive, uint32_t index)
{
    if (index >= archive.directory.records.size())
        CZipException::Throw(CZipException::internalError, archive.path, 0, {ZipDetail::noEntry, std::to_string(index)});
    return archive.directory.records[index];
}

} // namespace

EntryExtractor::EntryExtractor(const EngineSettings& settings) : m_settings(settings) {}
EntryExtractor::~EntryExtractor() = default;

void EntryExtractor::ReadAhead(const OpenArchive& archive, std::vector<uint32_t> indexes, bool keepData,
                               const std::string* destination)
{
    m_decodeAhead.reset();
    if (indexes.empty()) return;
    DecodeAhead::FileWriter writeFile;
    if (destination && keepData && ExtractTarget::UnnamedWritesWork()) {
        auto folder = std::make_shared<AheadFolder>(*destination);
        writeFile = [folder](const CentralRecord& r, const uint8_t* data, size_t size) {
            EntryInfo info;
            FillEntryInfo(r, info);
            if (info.isFolder || info.isSymlink) return -1;
            const int dirFd = folder->Fd();
            return dirFd < 0 ? -1 : ExtractTarget::WriteUnnamed(dirFd, ExtractedFileMode(info), info.modTime, data, size);
        };
    }
    m_decodeAhead = std::make_unique<DecodeAhead>(archive.file, archive.directory.records, std::move(indexes),
                                                  m_ignoreCrc, keepData, std::move(writeFile),
                                                  m_settings.inflateLimits);
}

void EntryExtractor::EndReadAhead()
{
    m_decodeAhead.reset();
    m_otherAhead.reset();
}

void EntryExtractor::EndWorkAhead()
{
    m_decodeAhead.reset();
    m_otherAhead.reset();
    m_folderCache.reset();
}

std::string EntryExtractor::ExtractPath(const std::string& entryName, const std::string& destination, bool fullPath,
                                        const char* newName) const
{
    std::string dest = destination;
    while (!dest.empty() && dest.back() == '/') dest.pop_back();
    std::vector<std::string> parts = SafeNameComponents(entryName);
    if (!fullPath && !parts.empty()) {
        // Relative to the base folder when it begins the name, else the bare name.
        const size_t base = BaseFolderDepth(parts);
        if (base) parts.erase(parts.begin(), parts.begin() + static_cast<long>(base));
        else parts.erase(parts.begin(), parts.end() - 1);
    }
    if (newName && *newName && !parts.empty()) parts.back() = newName;
    std::string rel;
    for (const auto& p : parts) rel += (rel.empty() ? "" : "/") + p;
    if (destination.empty()) return rel;
    return dest + "/" + rel;
}

size_t EntryExtractor::BaseFolderDepth(const std::vector<std::string>& parts) const
{
    const auto base = SafeNameComponents(m_settings.baseFolder);
    const bool under = !base.empty() && base.size() < parts.size() && std::equal(base.begin(), base.end(), parts.begin());
    return under ? base.size() : 0;
}

EntryExtractor::Outcome EntryExtractor::Extract(const OpenArchive& archive, uint32_t index,
                                                const std::string& destination, bool fullPath, const char* newName,
                                                bool replace)
{
    const CentralRecord& r = Record(archive, index);
    const EntryInfo info = EntryInfoOf(r);
    // The same path rule as ExtractPath, kept as components so nothing is resolved through links.
    // A folder entry whose name reduces to nothing ("./", "/") stands for the destination itself, and with
    // bare names a folder entry makes no folder (its files come loose): nothing to do for either.
    if (info.isFolder) {
        const std::vector<std::string> stored = SafeNameComponents(info.fileName);
        if (stored.empty() || (!fullPath && BaseFolderDepth(stored) == 0)) return Outcome::extracted;
    }
    const std::string target = ExtractPath(info.fileName, std::string(), fullPath, newName);
    std::vector<std::string> parts = SafeNameComponents(target);
    if (parts.empty())
        CZipException::Throw(CZipException::unsafePath, info.fileName, 0, ZipDetail::nameUnusable);
    const std::string leaf = parts.back();
    parts.pop_back();
    if (!m_folderCache) m_folderCache = std::make_unique<ExtractFolderCache>();
    ExtractTarget where(destination, parts, m_folderCache.get());
    // Kept before anything is decoded; the final naming checks again, for what appears meanwhile.
    if (!replace && where.Exists(leaf)) return Outcome::keptExisting;
    // Replacing the archive being read with one of its entries would lose the archive.
    if (replace && where.IsOpenFile(leaf, archive.file.Fd()))
        CZipException::Throw(CZipException::outputIsInput, info.fileName);

    if (info.isFolder) {
        where.MakeFolder(leaf);
        parts.push_back(leaf);
        m_pendingFolders.push_back({destination, std::move(parts), info.unixMode, info.modTime});
        return Outcome::extracted;
    }

    const std::string externalPath = where.PathOf(leaf);
    bool whole = true;
    bool placed;
    if (info.isSymlink) {
        if (info.uncompressedSize > kMaxLinkTarget)
            CZipException::Throw(CZipException::badZipFile, info.fileName, 0, ZipDetail::linkTargetTooLong);
        std::string linkTarget;
        whole = DecodeWithProgress(archive, index, r, info, cbExtract, externalPath.c_str(), [&](const uint8_t* p, size_t n) {
            linkTarget.append(reinterpret_cast<const char*>(p), n);
        });
        if (!ExtractTarget::LinkStaysInside(linkTarget, fullPath ? parts.size() : 0))
            CZipException::Throw(CZipException::unsafePath, info.fileName, 0, {ZipDetail::linkPointsOutside, linkTarget});
        placed = where.MakeSymlink(leaf, linkTarget, replace);
    } else {
        std::optional<DecodedEntry> ready;
        if (m_decodeAhead) ready = m_decodeAhead->Take(index, m_ignoreCrc, true);
        std::optional<bool> named;
        if (ready && ready->file.Get() >= 0) {
            // Written ahead by a worker: reported as written, then named here.
            whole = DecodeWithProgress(archive, index, r, info, cbExtract, externalPath.c_str(), {}, &ready);
            named = where.PlaceWritten(ready->file.Get(), leaf, replace);
        }
        if (named) {
            placed = *named;
        } else {
            const bool reported = ready && ready->file.Get() >= 0; // and on another file system than the folder
            placed = where.WriteFile(leaf, ExtractedFileMode(info), info.modTime, [&](int fd) {
                FdWriter out(fd, externalPath);
                const auto put = [&](const uint8_t* p, size_t n) { out.Put(p, n); };
                if (reported) CopyWritten(ready->file.Get(), ready->size, externalPath, put);
                else whole = DecodeWithProgress(archive, index, r, info, cbExtract, externalPath.c_str(), put, &ready,
                                                fd);
                out.Drain();
            }, replace);
        }
    }
    if (!placed) return Outcome::keptExisting;
    return whole ? Outcome::extracted : Outcome::extractedBadData;
}

bool EntryExtractor::DecodeWithProgress(const OpenArchive& archive, uint32_t index, const CentralRecord& r,
                                        const EntryInfo& info, int kind, const char* externalPath,
                                        const std::function<void(const uint8_t*, size_t)>& sink,
                                        std::optional<DecodedEntry>* taken, int sinkFd)
{
    ProgressCallback* cb = m_settings.callbacks.For(kind);
    if (cb) {
        cb->Init(info.fileName.c_str(), externalPath);
        cb->SetTotal(info.uncompressedSize);
    }
    std::optional<DecodedEntry> own;
    std::optional<DecodedEntry>& ready = taken ? *taken : own;
    if (!taken && m_decodeAhead) ready = m_decodeAhead->Take(index, m_ignoreCrc, kind != cbTest);
    bool whole;
    if (ready) {
        // Decoded and checked already: handed on (when it was kept) in the pieces the decoder would use,
        // with the same abort rule (105 before the end of the data, 106 after it).
        const std::vector<uint8_t>& data = ready->data;
        std::vector<uint8_t> readBack;
        for (uint64_t at = 0; at < ready->size;) {
            const uint64_t n = std::min(kHandOnPiece, ready->size - at);
            if (sink && !data.empty()) {
                sink(data.data() + at, static_cast<size_t>(n));
            } else if (sink && ready->file.Get() >= 0) {
                readBack.resize(static_cast<size_t>(n));
                ReadWrittenAt(ready->file.Get(), at, readBack.data(), readBack.size(), externalPath);
                sink(readBack.data(), readBack.size());
            }
            at += n;
            if (cb && !cb->Step(n))
                CZipException::Throw(at < ready->size ? CZipException::abortedAction : CZipException::abortedSafely,
                                     info.fileName);
        }
        whole = ready->whole;
    } else {
        DecodeRequest req;
        req.password = &m_settings.password;
        req.ignoreCrc = m_ignoreCrc;
        req.callback = cb;
        req.nameForErrors = &info.fileName;
        req.dataEnd = NextLocalHeader(archive.directory.records, index);
        req.inflateLimits = m_settings.inflateLimits;
        req.sinkOnThread = sinkFd >= 0;
        req.outputFd = sinkFd;
        req.outputPath = externalPath;
        whole = DecodeEntryData(archive.file, r, req, sink);
    }
    if (cb) cb->End();
    return whole;
}

void EntryExtractor::ApplyPendingFolderAttributes()
{
    m_folderCache.reset(); // the run is over: nothing is kept open past it
    // Deepest first, so setting a folder's time is not undone by touching one inside it.
    for (auto it = m_pendingFolders.rbegin(); it != m_pendingFolders.rend(); ++it)
        ApplyFolderAttributes(it->destination, it->parts, it->mode & 0777, it->mtime);
    m_pendingFolders.clear();
}

bool EntryExtractor::ExtractToMemory(const OpenArchive& archive, uint32_t index, std::vector<uint8_t>& out,
                                     uint64_t limit)
{
    const CentralRecord& r = Record(archive, index);
    const EntryInfo info = EntryInfoOf(r);
    if (info.isFolder) return true;
    if (r.uncompressedSize > limit) CZipException::Throw(CZipException::entryTooLarge, info.fileName);
    // The declared size is only a hint: a hostile one must not reserve memory the data never fills.
    out.reserve(out.size() + static_cast<size_t>(std::min<uint64_t>(r.uncompressedSize, kMaxReserve)));
    return DecodeWithProgress(archive, index, r, info, cbExtract, nullptr,
                              [&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
}

bool EntryExtractor::Test(const OpenArchive& archive, uint32_t index)
{
    const CentralRecord& r = Record(archive, index);
    const EntryInfo info = EntryInfoOf(r);
    if (info.isFolder) {
        const bool emptyEncrypted = info.IsEncrypted() && info.compressedSize == 12 && info.uncompressedSize == 0;
        if (info.uncompressedSize > 0 && !emptyEncrypted) CZipException::Throw(CZipException::dirWithSize, info.fileName);
        return true;
    }
    // The data's own faults (an overlap, a bad CRC) first; then, as extraction goes by the central record
    // alone, a test also says when the local header tells otherwise.
    if (!DecodeWithProgress(archive, index, r, info, cbTest, nullptr, [](const uint8_t*, size_t) {}))
        return false;
    std::optional<ReadWindow> direct;
    ReadWindow& in = m_decodeAhead ? m_decodeAhead->RunWindow() : direct.emplace(archive.file);
    if (const std::string why = LocalHeaderDisagreement(in, r); !why.empty())
        CZipException::Throw(CZipException::badZipFile, info.fileName, 0, why);
    return true;
}
