// CZipEngine's reading operations: extract to disk or memory, test, and where an entry would be written.
#include "ZipEngine.h"

#include "DecodeAhead.h"
#include "EntryDecoder.h"
#include "ExtractTarget.h"
#include "LocalHeaderCheck.h"
#include "OpenArchive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr size_t kMaxLinkTarget = 4096;
constexpr uint64_t kMaxReserve = 64u << 20;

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

} // namespace

const CentralRecord& CZipEngine::Record(uint32_t index) const
{
    if (!m_state) CZipException::Throw(CZipException::internalError, m_path, 0, "no archive is open");
    if (index >= m_state->cd.records.size())
        CZipException::Throw(CZipException::internalError, m_path, 0, "no entry " + std::to_string(index));
    return m_state->cd.records[index];
}

std::string CZipEngine::GetExtractPath(const std::string& entryName, const std::string& destination, bool fullPath,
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

size_t CZipEngine::BaseFolderDepth(const std::vector<std::string>& parts) const
{
    const auto base = SafeNameComponents(m_baseFolder);
    const bool under = !base.empty() && base.size() < parts.size() && std::equal(base.begin(), base.end(), parts.begin());
    return under ? base.size() : 0;
}

bool CZipEngine::ExtractEntry(uint32_t index, const std::string& destination, bool fullPath, const char* newName,
                              size_t bufferSize)
{
    return ExtractEntryTo(index, destination, fullPath, newName, bufferSize, true) == extracted;
}

CZipEngine::ExtractResult CZipEngine::ExtractEntryKeeping(uint32_t index, const std::string& destination,
                                                          bool fullPath, const char* newName, size_t bufferSize)
{
    return ExtractEntryTo(index, destination, fullPath, newName, bufferSize, false);
}

CZipEngine::ExtractResult CZipEngine::ExtractEntryTo(uint32_t index, const std::string& destination, bool fullPath,
                                                     const char* newName, size_t bufferSize, bool replace)
{
    const CentralRecord& r = Record(index);
    const EntryInfo info = MakeEntryInfo(r);
    // The same path rule as GetExtractPath, kept as components so nothing is resolved through links.
    // A folder entry whose name reduces to nothing ("./", "/") stands for the destination itself, and with
    // bare names a folder entry makes no folder (its files come loose): nothing to do for either.
    if (info.isFolder) {
        const std::vector<std::string> stored = SafeNameComponents(info.fileName);
        if (stored.empty() || (!fullPath && BaseFolderDepth(stored) == 0)) return extracted;
    }
    const std::string target = GetExtractPath(info.fileName, std::string(), fullPath, newName);
    std::vector<std::string> parts = SafeNameComponents(target);
    if (parts.empty())
        CZipException::Throw(CZipException::unsafePath, info.fileName, 0, "the entry's name has no usable part");
    const std::string leaf = parts.back();
    parts.pop_back();
    if (!m_extractFolder) m_extractFolder = std::make_unique<ExtractFolderCache>();
    ExtractTarget where(destination, parts, m_extractFolder.get());
    // Kept before anything is decoded; the final naming checks again, for what appears meanwhile.
    if (!replace && where.Exists(leaf)) return keptExisting;
    // Replacing the archive being read with one of its entries would lose the archive.
    if (replace && m_state && where.IsOpenFile(leaf, m_state->file.Fd()))
        CZipException::Throw(CZipException::outputIsInput, info.fileName);

    if (info.isFolder) {
        where.MakeFolder(leaf);
        parts.push_back(leaf);
        m_pendingFolders.push_back({destination, std::move(parts), info.unixMode, info.modTime});
        return extracted;
    }

    const std::string externalPath = where.PathOf(leaf);
    bool whole = true;
    bool placed;
    if (info.isSymlink) {
        if (info.uncompressedSize > kMaxLinkTarget)
            CZipException::Throw(CZipException::badZipFile, info.fileName, 0, "the link target is too long");
        std::string linkTarget;
        whole = DecodeWithProgress(index, r, info, cbExtract, externalPath.c_str(), bufferSize, [&](const uint8_t* p, size_t n) {
            linkTarget.append(reinterpret_cast<const char*>(p), n);
        });
        if (!ExtractTarget::LinkStaysInside(linkTarget, fullPath ? parts.size() : 0))
            CZipException::Throw(CZipException::unsafePath, info.fileName, 0,
                                 "the symbolic link points outside the destination (" + linkTarget + ")");
        placed = where.MakeSymlink(leaf, linkTarget, replace);
    } else {
        std::optional<DecodedEntry> ready;
        if (m_readAhead) ready = m_readAhead->Take(index, m_ignoreCrc, true);
        std::optional<bool> named;
        if (ready && ready->file.Get() >= 0) {
            // Written ahead by a worker: reported as written, then named here.
            whole = DecodeWithProgress(index, r, info, cbExtract, externalPath.c_str(), bufferSize, {}, &ready);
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
                else whole = DecodeWithProgress(index, r, info, cbExtract, externalPath.c_str(), bufferSize, put, &ready);
                out.Drain();
            }, replace);
        }
    }
    if (!placed) return keptExisting;
    return whole ? extracted : extractedBadData;
}

uint32_t CZipEngine::ExtractedFileMode(const EntryInfo& info)
{
    // Made on DOS or Windows: no Unix mode, but a read-only attribute that unzip, 7-Zip and bsdtar keep.
    const bool dosHost = info.hostSystem != hostUnix && info.hostSystem != hostOsx;
    return info.unixMode ? (info.unixMode & 0777) : dosHost && (info.attributes & attrReadOnly) ? ModeWithoutUnixBits(true) : 0;
}

bool CZipEngine::DecodeWithProgress(uint32_t index, const CentralRecord& r, const EntryInfo& info, int kind,
                                    const char* externalPath, size_t bufferSize,
                                    const std::function<void(const uint8_t*, size_t)>& sink,
                                    std::optional<DecodedEntry>* taken)
{
    ProgressCallback* cb = CallbackFor(kind);
    if (cb) {
        cb->Init(info.fileName.c_str(), externalPath);
        cb->SetTotal(info.uncompressedSize);
    }
    std::optional<DecodedEntry> own;
    std::optional<DecodedEntry>& ready = taken ? *taken : own;
    if (!taken && m_readAhead) ready = m_readAhead->Take(index, m_ignoreCrc, kind != cbTest);
    bool whole;
    if (ready) {
        // Decoded and checked already: handed on (when it was kept) in the pieces the decoder would use,
        // with the same abort rule (105 before the end of the data, 106 after it).
        const uint64_t piece = std::max<uint64_t>(bufferSize, 1 << 20);
        const std::vector<uint8_t>& data = ready->data;
        std::vector<uint8_t> readBack;
        for (uint64_t at = 0; at < ready->size;) {
            const uint64_t n = std::min(piece, ready->size - at);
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
        req.password = &m_password;
        req.ignoreCrc = m_ignoreCrc;
        req.bufferSize = bufferSize;
        req.callback = cb;
        req.nameForErrors = &info.fileName;
        req.dataEnd = NextLocalHeader(m_state->cd.records, index);
        whole = DecodeEntryData(m_state->file, r, req, sink);
    }
    if (cb) cb->End();
    return whole;
}

void CZipEngine::ApplyPendingFolderAttributes()
{
    m_extractFolder.reset(); // the run is over: nothing is kept open past it
    // Deepest first, so setting a folder's time is not undone by touching one inside it.
    for (auto it = m_pendingFolders.rbegin(); it != m_pendingFolders.rend(); ++it)
        ApplyFolderAttributes(it->destination, it->parts, it->mode & 0777, it->mtime);
    m_pendingFolders.clear();
}

bool CZipEngine::ExtractEntryToMemory(uint32_t index, std::vector<uint8_t>& out, size_t bufferSize, uint64_t limit)
{
    const CentralRecord& r = Record(index);
    const EntryInfo info = MakeEntryInfo(r);
    if (info.isFolder) return true;
    if (r.uncompressedSize > limit) CZipException::Throw(CZipException::entryTooLarge, info.fileName);
    // The declared size is only a hint: a hostile one must not reserve memory the data never fills.
    out.reserve(out.size() + static_cast<size_t>(std::min<uint64_t>(r.uncompressedSize, kMaxReserve)));
    return DecodeWithProgress(index, r, info, cbExtract, nullptr, bufferSize,
                              [&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
}

bool CZipEngine::TestEntry(uint32_t index, size_t bufferSize)
{
    const CentralRecord& r = Record(index);
    const EntryInfo info = MakeEntryInfo(r);
    if (info.isFolder) {
        const bool emptyEncrypted = info.IsEncrypted() && info.compressedSize == 12 && info.uncompressedSize == 0;
        if (info.uncompressedSize > 0 && !emptyEncrypted) CZipException::Throw(CZipException::dirWithSize, info.fileName);
        return true;
    }
    // The data's own faults (an overlap, a bad CRC) first; then, as extraction goes by the central record
    // alone, a test also says when the local header tells otherwise.
    if (!DecodeWithProgress(index, r, info, cbTest, nullptr, bufferSize, [](const uint8_t*, size_t) {}))
        return false;
    std::optional<ReadWindow> direct;
    ReadWindow& in = m_readAhead ? m_readAhead->RunWindow() : direct.emplace(m_state->file);
    if (const std::string why = LocalHeaderDisagreement(in, r); !why.empty())
        CZipException::Throw(CZipException::badZipFile, info.fileName, 0, why);
    return true;
}
