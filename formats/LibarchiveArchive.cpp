// LibarchiveArchive (LibarchiveArchive.h).
#include "LibarchiveArchive.h"

#include "NameEncoding.h"
#include "ProgressCallback.h"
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
#include <unordered_map>

namespace {

constexpr size_t kBlock = 1 << 16;

// The formats users meet. Never ZIP (the engine's own reader takes those) nor mtree or raw, which take
// plain text and anything at all.
void SupportFormats(struct archive* a)
{
    archive_read_support_format_tar(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_ar(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_xar(a);
}

// The compressions libarchive decodes itself; those it would hand to an outside program are left out.
void SupportFilters(struct archive* a)
{
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_compress(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_lzip(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_filter_lz4(a);
    archive_read_support_filter_rpm(a);
}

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

std::string ErrorWords(struct archive* a)
{
    const char* text = archive_error_string(a);
    return text && *text ? text : "the archive cannot be read";
}

struct ArchiveFree {
    void operator()(struct archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveFree>;

// A reader over the file from its start: the formats, or (raw) a single compressed stream.
ArchivePtr NewPass(int fd, bool raw)
{
    ArchivePtr a(archive_read_new());
    if (!a) CZipException::Throw(CZipException::clibNoMem);
    SupportFilters(a.get());
    if (raw) archive_read_support_format_raw(a.get());
    else SupportFormats(a.get());
    // A failed open leaves the reader in its fatal state: the first header read says why.
    if (::lseek(fd, 0, SEEK_SET) == 0) archive_read_open_fd(a.get(), fd, kBlock);
    return a;
}

class OwnedFd {
public:
    explicit OwnedFd(int fd) : m_fd(fd) {}
    ~OwnedFd()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace

LibarchiveArchive::LibarchiveArchive(std::string path, int fd, const struct stat& st, bool raw)
    : m_path(std::move(path)), m_fd(fd), m_stat(st), m_raw(raw)
{
}

LibarchiveArchive::~LibarchiveArchive()
{
    EndPass();
    ::close(m_fd);
}

std::unique_ptr<OtherFormatArchive> LibarchiveArchive::Open(const std::string& path, bool afterZip,
                                                            const std::string& password)
{
    OwnedFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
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
        if (first == ARCHIVE_OK || first == ARCHIVE_WARN || first == ARCHIVE_EOF) {
            if (raw && filter.empty()) return nullptr; // raw takes anything: only a compressed stream is one file
            a.reset();
            std::unique_ptr<LibarchiveArchive> archive(new LibarchiveArchive(path, file.Release(), st, raw));
            archive->m_format = raw ? filter : filter.empty() ? format : format + " (" + filter + ")";
            archive->List(archive->StartPass());
            archive->EndPass();
            return archive;
        }
        if (!raw && !format.empty()) {
            if (SevenZipRoute::HeadersEncrypted(a.get()))
                return SevenZipListing::Open(path, file.Release(), format, password);
            // A format's signature with its first header damaged: said as such, not as "not a ZIP".
            CZipException::Throw(CZipException::badZipFile, path, 0,
                                 "the " + format + " archive cannot be read: " + ErrorWords(a.get()));
        }
        const bool strongFilter = !filter.empty() && filter != "lzma";
        if (raw || filter.empty() || (!afterZip && !strongFilter)) break;
    }
    return nullptr;
}

struct archive* LibarchiveArchive::StartPass()
{
    EndPass();
    // Read again from its start, the file must still be the one listed.
    struct stat now {};
    if (::fstat(m_fd, &now) != 0 || now.st_size != m_stat.st_size || now.st_mtim.tv_sec != m_stat.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != m_stat.st_mtim.tv_nsec)
        CZipException::Throw(CZipException::archiveChanged, m_path);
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
    struct archive_entry* e = nullptr;
    for (uint64_t ordinal = 0;; ++ordinal) {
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
        // A single compressed file tells its size only once read; its data is read now, as a listing must.
        if (m_raw) {
            const void* buf = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int d;
            while ((d = archive_read_data_block(a, &buf, &size, &offset)) == ARCHIVE_OK || d == ARCHIVE_WARN)
                info.uncompressedSize = static_cast<uint64_t>(offset) + size;
            if (d != ARCHIVE_EOF) m_warnings.push_back("the " + m_format + " stream is damaged (" + ErrorWords(a) + ")");
        }
        byName[info.fileName] = static_cast<uint32_t>(m_entries.size());
        m_entries.push_back(std::move(entry));
    }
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
    SeekTo(source.ordinal);
    uint64_t at = 0;
    for (;;) {
        const void* buf = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(m_pass, &buf, &size, &offset);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) ThrowArchiveError(info.fileName);
        if (offset < 0 || static_cast<uint64_t>(offset) < at)
            CZipException::Throw(CZipException::badZipFile, info.fileName, 0, ZipDetail::sizeNotItsData);
        const uint64_t hole = static_cast<uint64_t>(offset) - at;
        if (size) sink(static_cast<uint64_t>(offset), static_cast<const uint8_t*>(buf), size);
        at = static_cast<uint64_t>(offset) + size;
        step(hole + size);
    }
    if (at < info.uncompressedSize) step(info.uncompressedSize - at); // a hole at the end
}
