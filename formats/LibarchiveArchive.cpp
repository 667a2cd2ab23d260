// LibarchiveArchive (LibarchiveArchive.h).
#include "LibarchiveArchive.h"

#include "DecodeThread.h"
#include "LibarchivePass.h"
#include "NameEncoding.h"
#include "OwnedFd.h"
#include "ProgressCallback.h"
#include "StreamCache.h"
#include "SevenZipListing.h"
#include "SevenZipRoute.h"
#include "SevenZipTool.h"
#include "ZipException.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <algorithm>
#include <optional>
#include <unordered_map>

namespace {

std::string FormatWord(int format)
{
    switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR: return "tar";
    case ARCHIVE_FORMAT_CPIO: return "cpio";
    case ARCHIVE_FORMAT_7ZIP: return "7-Zip";
    case ARCHIVE_FORMAT_RAR: return "RAR";
    case ARCHIVE_FORMAT_RAR_V5: return "RAR5";
    case ARCHIVE_FORMAT_ISO9660: return "ISO 9660";
    case ARCHIVE_FORMAT_AR: return "ar";
    case ARCHIVE_FORMAT_CAB: return "CAB";
    case ARCHIVE_FORMAT_LHA: return "LHA";
    case ARCHIVE_FORMAT_XAR: return "XAR";
    default: return {};
    }
}

std::string FilterWord(int filter)
{
    switch (filter) {
    case ARCHIVE_FILTER_GZIP: return "gzip";
    case ARCHIVE_FILTER_BZIP2: return "bzip2";
    case ARCHIVE_FILTER_COMPRESS: return "compress";
    case ARCHIVE_FILTER_LZMA: return "lzma";
    case ARCHIVE_FILTER_XZ: return "xz";
    case ARCHIVE_FILTER_LZIP: return "lzip";
    case ARCHIVE_FILTER_ZSTD: return "zstd";
    case ARCHIVE_FILTER_LZ4: return "lz4";
    case ARCHIVE_FILTER_RPM: return "rpm";
    default: return {};
    }
}

// The outermost compression of the stream, "" for none.
std::string OuterFilter(struct archive* a)
{
    for (int i = 0; i < archive_filter_count(a); ++i)
        if (std::string word = FilterWord(archive_filter_code(a, i)); !word.empty() && word != "rpm") return word;
    return {};
}

// A name as UTF-8: the archive's own bytes when they are UTF-8 (tar, cpio), else libarchive's conversion
// (7z and RAR keep UTF-16), else the bytes read as Latin-1.
std::string EntryName(const char* utf8, const char* raw)
{
    if (raw && IsValidUtf8(raw)) return raw;
    if (utf8 && IsValidUtf8(utf8)) return utf8;
    std::string out;
    for (const char* p = raw ? raw : ""; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// "./a/b" and "a/b" are one name: the leading "./" that `tar -C dir .` writes goes.
std::string WithoutDotPrefix(std::string name)
{
    while (name.size() >= 2 && name[0] == '.' && name[1] == '/') {
        size_t n = 2;
        while (n < name.size() && name[n] == '/') ++n;
        name.erase(0, n);
    }
    if (name == ".") name.clear();
    return name;
}

// The name a single compressed file's one entry goes by: the file's name without its compression suffix.
std::string RawEntryName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    static const char* const kSuffixes[] = {".gz", ".bz2", ".xz", ".lzma", ".lz", ".zst", ".Z", ".lz4", ".z"};
    for (const char* suffix : kSuffixes) {
        const size_t n = std::strlen(suffix);
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) return name.substr(0, name.size() - n);
    }
    if (name.size() > 4 && (name.ends_with(".tgz") || name.ends_with(".tbz") || name.ends_with(".txz")))
        return name.substr(0, name.size() - 4) + ".tar";
    return name + ".out";
}

} // namespace

LibarchiveArchive::LibarchiveArchive(std::string path, int fd, const struct stat& st, bool raw)
    : m_path(std::move(path)), m_fd(fd), m_stat(st), m_raw(raw)
{
}

LibarchiveArchive::~LibarchiveArchive()
{
    EndPass();
    if (m_cacheFd >= 0) ::close(m_cacheFd);
    ::close(m_fd);
}

std::unique_ptr<OtherFormatArchive> LibarchiveArchive::Open(const std::string& path, bool afterZip,
                                                            const OtherFormatOptions& options)
{
    // Non-blocking, so a FIFO put in the archive's place never makes the open wait for a writer.
    OwnedFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) CFileException::ThrowErrno(errno, path);
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0) CFileException::ThrowErrno(errno, path);
    if (!S_ISREG(st.st_mode)) return nullptr;
    // The formats first; a stream of a known compression holding none of them is one compressed file. Before
    // the ZIP reader has tried, only a strong signature counts: lzma has none.
    for (const bool raw : {false, true}) {
        ArchivePtr a = NewPass(file.Get(), raw);
        struct archive_entry* entry = nullptr;
        const int first = archive_read_next_header(a.get(), &entry);
        const std::string filter = OuterFilter(a.get());
        const std::string format = FormatWord(archive_format(a.get()));
        const int base = archive_format(a.get()) & ARCHIVE_FORMAT_BASE_MASK;
        if (first == ARCHIVE_OK || first == ARCHIVE_WARN || first == ARCHIVE_EOF) {
            if (raw && filter.empty()) return nullptr; // raw takes anything: only a compressed stream is one file
            a.reset();
            std::unique_ptr<LibarchiveArchive> archive(new LibarchiveArchive(path, file.Release(), st, raw));
            archive->m_format = raw ? filter : filter.empty() ? format : format + " (" + filter + ")";
            archive->m_progress = options.progress;
            // Where moving past an entry means decompressing it anyway, the listing keeps what it decompressed.
            archive->m_keepData = options.keepData && (raw || !filter.empty() || base == ARCHIVE_FORMAT_7ZIP || base == ARCHIVE_FORMAT_RAR ||
                                  base == ARCHIVE_FORMAT_RAR_V5 || base == ARCHIVE_FORMAT_CAB);
            if (!raw && !filter.empty()) archive->ListOnTwoThreads();
            else archive->List(archive->StartPass());
            archive->EndPass();
            archive->m_progress = nullptr;
            return archive;
        }
        if (!raw && !format.empty()) {
            if (SevenZipRoute::HeadersEncrypted(a.get()))
                return SevenZipListing::Open(path, file.Release(), format, options.password);
            // A format's signature with its first header damaged: said as such, not as "not a ZIP".
            CZipException::Throw(CZipException::badZipFile, path, 0,
                                 "the " + format + " archive cannot be read: " + ErrorWords(a.get()));
        }
        const bool strongFilter = !filter.empty() && filter != "lzma";
        if (raw || filter.empty() || (!afterZip && !strongFilter)) break;
    }
    return nullptr;
}

void LibarchiveArchive::ReportListing(uint64_t done)
{
    // Told at most every MiB: a listing of a million small entries is not slowed by it.
    if (!m_progress || done < m_reported + (1u << 20)) return;
    m_reported = done;
    if (!m_progress(done, static_cast<uint64_t>(m_stat.st_size)))
        CZipException::Throw(CZipException::abortedAction, m_path);
}

void LibarchiveArchive::CheckUnchanged() const
{
    struct stat now {};
    if (::fstat(m_fd, &now) != 0 || now.st_size != m_stat.st_size || now.st_mtim.tv_sec != m_stat.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != m_stat.st_mtim.tv_nsec)
        CZipException::Throw(CZipException::archiveChanged, m_path);
}

struct archive* LibarchiveArchive::StartPass()
{
    EndPass();
    // Read again from its start, or from what was kept of it, the file must still be the one listed.
    CheckUnchanged();
    m_pass = NewPass(m_fd, m_raw).release();
    m_nextOrdinal = 0;
    return m_pass;
}

void LibarchiveArchive::EndPass()
{
    if (m_pass) archive_read_free(m_pass);
    m_pass = nullptr;
    m_nextOrdinal = 0;
}

void LibarchiveArchive::List(struct archive* a)
{
    std::unordered_map<std::string, uint32_t> byName; // for hard links: the last entry of each name
    std::optional<StreamCache> cache;
    if (m_keepData) cache.emplace();
    struct archive_entry* e = nullptr;
    for (uint64_t ordinal = 0;; ++ordinal) {
        ReportListing(m_decode ? m_decode->Consumed() : static_cast<uint64_t>(archive_filter_bytes(a, -1)));
        const int r = archive_read_next_header(a, &e);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            m_warnings.push_back("the " + m_format + " stream breaks off after " + std::to_string(m_entries.size()) +
                                 " entries (" + ErrorWords(a) + ")");
            break;
        }
        Entry entry;
        entry.ordinal = ordinal;
        EntryInfo& info = entry.info;
        info.zipRecord = false;
        info.hostSystem = 3; // Unix: the mode is the entry's own
        if (m_raw) {
            info.fileName = RawEntryName(m_path);
        } else {
            const char* raw = archive_entry_pathname(e);
            entry.storedName = raw ? raw : "";
            info.fileName = WithoutDotPrefix(EntryName(archive_entry_pathname_utf8(e), raw));
        }
        const mode_t mode = archive_entry_mode(e);
        const mode_t type = mode & AE_IFMT;
        info.unixMode = m_raw ? (AE_IFREG | 0644) : mode;
        info.modTime = archive_entry_mtime_is_set(e) ? archive_entry_mtime(e) : (m_raw ? m_stat.st_mtime : 0);
        info.isFolder = type == AE_IFDIR;
        info.isSymlink = type == AE_IFLNK;
        if (archive_entry_is_encrypted(e)) info.flags |= 1;
        if (info.isFolder) {
            info.attributes |= attrFolder;
            if (!info.fileName.empty() && info.fileName.back() != '/') info.fileName += '/';
        }
        if (!(mode & 0200) && !m_raw) info.attributes |= attrReadOnly;
        if (info.fileName.empty() || info.fileName == "/") continue; // the archive's own top folder
        if (info.isSymlink) {
            entry.linkTarget = EntryName(archive_entry_symlink_utf8(e), archive_entry_symlink(e));
            info.uncompressedSize = entry.linkTarget.size();
        } else if (archive_entry_size_is_set(e)) {
            info.uncompressedSize = static_cast<uint64_t>(std::max<la_int64_t>(archive_entry_size(e), 0));
        }
        if (const char* linked = archive_entry_hardlink(e); linked && !info.isFolder) {
            const std::string name = WithoutDotPrefix(EntryName(archive_entry_hardlink_utf8(e), linked));
            const auto found = byName.find(name);
            if (info.uncompressedSize != 0) {
                // pax and cpio may give a hard link its data again: it is read as any file's.
            } else if (found != byName.end() && !m_entries[found->second].info.isFolder) {
                entry.hardLinkTo = found->second;
                info.uncompressedSize = m_entries[found->second].info.uncompressedSize;
            } else {
                entry.missingHardLink = name;
            }
            info.unixMode = (info.unixMode & ~AE_IFMT) | AE_IFREG;
        }
        // A single compressed file's data is read in any case: its size is known only then.
        if ((m_keepData || m_raw) && !info.isSymlink && !info.IsEncrypted() && entry.hardLinkTo == UINT32_MAX &&
            entry.missingHardLink.empty() && !KeepData(a, entry, cache ? &*cache : nullptr)) {
            m_warnings.push_back("the " + m_format + " stream breaks off in " + info.fileName + " (" + ErrorWords(a) + ")");
            byName[info.fileName] = static_cast<uint32_t>(m_entries.size());
            m_entries.push_back(std::move(entry));
            break;
        }
        byName[info.fileName] = static_cast<uint32_t>(m_entries.size());
        m_entries.push_back(std::move(entry));
    }
    if (cache && cache->Valid()) {
        m_cacheFd = cache->Release();
    } else {
        for (Entry& entry : m_entries) entry.cached = false; // given up on the way: every read goes to the stream
    }
}

bool LibarchiveArchive::KeepData(struct archive* a, Entry& entry, StreamCache* cache)
{
    entry.cacheOffset = cache ? cache->Size() : 0;
    bool keeping = cache && cache->Valid();
    uint64_t at = 0;
    for (;;) {
        const void* buf = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(a, &buf, &size, &offset);
        if (r == ARCHIVE_EOF) break;
        if (r == ARCHIVE_FATAL) return false;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            // This entry's data alone is bad (a method libarchive lacks): said when it is read.
            entry.readError = ErrorWords(a);
            return true;
        }
        // A warning on data is its check failing (7-Zip's CRC): the entry is damaged, the next one may not be.
        if (r == ARCHIVE_WARN) entry.readError = ErrorWords(a);
        if (offset < 0 || static_cast<uint64_t>(offset) < at) {
            entry.readError = ErrorDetail(ZipDetail::sizeNotItsData).text;
            return true;
        }
        if (static_cast<uint64_t>(offset) != at || !entry.pieces.empty()) entry.pieces.push_back({static_cast<uint64_t>(offset), size});
        at = static_cast<uint64_t>(offset) + size;
        ReportListing(m_decode ? m_decode->Consumed() : static_cast<uint64_t>(archive_filter_bytes(a, -1)));
        // Over the budget the cache is given up: the data is still read through, as skipping it would.
        keeping = keeping && cache->Append(buf, size);
    }
    // A single compressed file tells its size only once read.
    if (m_raw) entry.info.uncompressedSize = at;
    entry.cachedLength = keeping ? cache->Size() - entry.cacheOffset : 0;
    entry.cached = keeping;
    return true;
}

void LibarchiveArchive::ReadKeptPieces(const Entry& entry, const Sink& sink, const std::function<void(uint64_t)>& step)
{
    // Pieces at their offsets (sparse entries), else one piece from 0.
    std::vector<std::pair<uint64_t, uint64_t>> pieces = entry.pieces;
    if (pieces.empty()) pieces.push_back({0, entry.cachedLength});
    constexpr size_t kPiece = 1 << 20;
    if (!m_readBuffer) m_readBuffer.reset(new uint8_t[kPiece]); // once: small entries must not pay for it each
    uint64_t from = entry.cacheOffset, at = 0;
    for (const auto& [offset, length] : pieces) {
        step(offset - at);
        for (uint64_t done = 0; done < length;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, length - done));
            const ssize_t got = ::pread(m_cacheFd, m_readBuffer.get(), n, static_cast<off_t>(from));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) CFileException::ThrowErrno(got < 0 ? errno : EIO, m_path);
            sink(offset + done, m_readBuffer.get(), static_cast<size_t>(got));
            step(static_cast<uint64_t>(got));
            done += static_cast<uint64_t>(got);
            from += static_cast<uint64_t>(got);
        }
        at = offset + length;
    }
}

void LibarchiveArchive::ListOnTwoThreads()
{
    m_checkAtStreamEnd = true;
    DecodeThread decode(m_fd);
    m_decode = &decode;
    struct Forget {
        const DecodeThread*& decode;
        ~Forget() { decode = nullptr; }
    } forget{m_decode};
    ArchivePtr reader(archive_read_new());
    if (!reader) CZipException::Throw(CZipException::clibNoMem);
    SupportFormats(reader.get());
    archive_read_open(reader.get(), &decode, nullptr, &DecodeThread::Read, nullptr);
    List(reader.get());
    if (!m_warnings.empty()) return;
    // The format ends before the stream does: the rest is decoded too, so the compression's own check at
    // the very end is made.
    const void* buffer = nullptr;
    long got;
    while ((got = DecodeThread::Read(reader.get(), &decode, &buffer)) > 0) {
    }
    if (got < 0) m_warnings.push_back("the " + m_format + " stream is damaged after its last entry (" + ErrorWords(reader.get()) + ")");
    else m_streamChecked = true;
}

void LibarchiveArchive::SeekTo(uint64_t ordinal)
{
    if (!m_pass || ordinal < m_nextOrdinal) StartPass();
    struct archive_entry* e = nullptr;
    while (m_nextOrdinal <= ordinal) {
        const int r = archive_read_next_header(m_pass, &e);
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) ThrowArchiveError({});
        ++m_nextOrdinal;
    }
}

void LibarchiveArchive::ThrowArchiveError(const std::string& entryName)
{
    const std::string words = ErrorWords(m_pass);
    EndPass(); // after a failure libarchive's reader goes no further: the next read starts again
    CZipException::Throw(CZipException::badZipFile, entryName.empty() ? m_path : entryName, 0, words);
}

bool LibarchiveArchive::Checked(uint32_t index) const
{
    if (index >= m_entries.size() || m_cacheFd < 0 || !m_warnings.empty()) return false;
    const Entry& entry = m_entries[index];
    const Entry& source = entry.hardLinkTo != UINT32_MAX ? m_entries[entry.hardLinkTo] : entry;
    // A compressed stream's check covers its end, made after the last entry; 7-Zip and RAR check each entry.
    return source.cached && source.readError.empty() && entry.missingHardLink.empty() &&
           (!m_checkAtStreamEnd || m_streamChecked);
}

bool LibarchiveArchive::ReadKept(uint32_t index, std::vector<uint8_t>& out) const
{
    if (index >= m_entries.size() || m_cacheFd < 0) return false;
    const Entry& entry = m_entries[index];
    const Entry& source = entry.hardLinkTo != UINT32_MAX ? m_entries[entry.hardLinkTo] : entry;
    if (!source.cached || !source.pieces.empty() || !source.readError.empty() || !entry.missingHardLink.empty() ||
        entry.info.isSymlink || entry.info.IsEncrypted())
        return false;
    out.resize(static_cast<size_t>(source.cachedLength));
    for (size_t done = 0; done < out.size();) {
        const ssize_t got = ::pread(m_cacheFd, out.data() + done, out.size() - done,
                                    static_cast<off_t>(source.cacheOffset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

void LibarchiveArchive::Read(uint32_t index, const std::string& password, const Sink& sink, ProgressCallback* cb)
{
    const Entry& entry = m_entries.at(index);
    const EntryInfo& info = entry.info;
    const auto step = [&](uint64_t n) {
        if (cb && !cb->Step(n)) CZipException::Throw(CZipException::abortedAction, info.fileName);
    };
    if (info.isFolder) return;
    if (info.isSymlink) {
        sink(0, reinterpret_cast<const uint8_t*>(entry.linkTarget.data()), entry.linkTarget.size());
        step(entry.linkTarget.size());
        return;
    }
    if (!entry.missingHardLink.empty())
        CZipException::Throw(CZipException::badZipFile, info.fileName, 0,
                             "a hard link to " + entry.missingHardLink + ", which the archive does not hold before it");
    if (info.IsEncrypted()) {
        // libarchive decrypts none of these: 7-Zip reads them, by the name it lists.
        uint64_t at = 0;
        const std::string name = SevenZipRoute::ListedName(entry.storedName, info.fileName);
        SevenZipTool::ReadEntry(m_fd, m_format, name, info.uncompressedSize, password,
                                [&](const uint8_t* data, size_t n) { sink(std::exchange(at, at + n), data, n); },
                                cb, info.fileName);
        return;
    }
    // A hard link with no data of its own reads its target's.
    const Entry& source = entry.hardLinkTo != UINT32_MAX ? m_entries[entry.hardLinkTo] : entry;
    if (!source.readError.empty()) CZipException::Throw(CZipException::badZipFile, info.fileName, 0, source.readError);
    if (source.cached) {
        CheckUnchanged();
        ReadKeptPieces(source, sink, step);
        if (source.pieces.empty() || info.uncompressedSize <= source.pieces.back().first + source.pieces.back().second)
            return;
        step(info.uncompressedSize - (source.pieces.back().first + source.pieces.back().second)); // a hole at the end
        return;
    }
    SeekTo(source.ordinal);
    uint64_t at = 0;
    for (;;) {
        const void* buf = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(m_pass, &buf, &size, &offset);
        if (r == ARCHIVE_EOF) break;
        // A warning on data is its check failing (7-Zip's CRC).
        if (r != ARCHIVE_OK) ThrowArchiveError(info.fileName);
        if (offset < 0 || static_cast<uint64_t>(offset) < at)
            CZipException::Throw(CZipException::badZipFile, info.fileName, 0, ZipDetail::sizeNotItsData);
        const uint64_t hole = static_cast<uint64_t>(offset) - at;
        if (size) sink(static_cast<uint64_t>(offset), static_cast<const uint8_t*>(buf), size);
        at = static_cast<uint64_t>(offset) + size;
        step(hole + size);
    }
    if (at < info.uncompressedSize) step(info.uncompressedSize - at); // a hole at the end
}
