// ArchiveReader: opening an archive and the entry information of its records (ArchiveReader.h).
#include "ArchiveReader.h"

#include "ArchiveOpen.h"
#include "CentralDirectoryReader.h"
#include "DosTime.h"
#include "FileUtil.h"
#include "NameEncoding.h"
#include "OpenArchive.h"
#include "RecordWriter.h"
#include "ZipException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Opens archives into an OpenArchive and turns their central records into entry information. Open
// either creates a file holding an empty directory or has OpenCommitted call LoadDirectoryFrom on
// an existing one; Reload uses the same loader with the archive's own character set. Both then
// take appendOffset from the directory just set. FillEntryInfo works from a single record and
// needs no open file.
CentralDirectory LoadDirectoryFrom(const ReadAtFn& read, uint64_t size, const std::string& path,
                                   size_t searchBuffer, const NameCharset* charset)
{
    CentralDirectory cd = ReadCentralDirectory(read, size, searchBuffer, path);
    if (charset) DecodeNamesWith(cd, *charset);
    return cd;
}

// The first byte past every entry's data that starts at or after the directory (normally none).
uint64_t AppendPosition(const CentralDirectory& cd)
{
    return cd.tailOffset;
}

} // namespace

void ArchiveReader::SetSearchBufferSize(int bytes)
{
    // Zero and negative values become 1024 too, which keeps the later casts to size_t from turning
    // a negative into a huge size.
    m_searchBufferSize = std::max(bytes, 1024);
}

bool ArchiveReader::SetNameEncoding(const std::string& name)
{
    if (name.empty()) {
        m_nameCharset.reset();
        return true;
    }
    std::shared_ptr<const NameCharset> charset = NameCharset::Make(name);
    // Returns before the member is assigned, so an unknown name leaves the earlier choice in
    // force.
    if (!charset) return false;
    m_nameCharset = std::move(charset);
    return true;
}

std::unique_ptr<OpenArchive> ArchiveReader::Open(const std::string& path, bool create, bool readOnly) const
{
    auto archive = std::make_unique<OpenArchive>();
    archive->path = path;
    if (create) {
        // Names added are written as UTF-8: no character set.
        archive->file.Open(path, O_RDWR | O_CREAT | O_EXCL, 0666);
        // O_EXCL makes the open above fail on an existing path, outside this try, so the unlink
        // below can only follow a file this call created.
        try {
            // A new archive is a valid empty archive from its first moment.
            const std::string end = BuildCentralDirectory({}, {}, 0);
            archive->file.WriteAt(0, end.data(), end.size());
            // The contents are synced before the folder, so the name is made durable only after
            // the end record it leads to.
            archive->file.Sync();
            SyncParentFolder(path);
        } catch (...) {
            archive->file.Close();
            ::unlink(path.c_str());
            throw;
        }
        archive->directory = CentralDirectory{};
    } else {
        archive->readOnly = readOnly;
        // Kept on the archive so that Reload decodes names the same way even if the reader's
        // setting changes later.
        archive->nameCharset = m_charsetChooser ? m_charsetChooser(path) : m_nameCharset;
        const auto searchBuffer = static_cast<size_t>(m_searchBufferSize);
        const NameCharset* charset = archive->nameCharset.get();
        OpenArchive& s = *archive;
        // A journal a killed writer left is resolved here; a live writer's is left to it (ArchiveOpen.h).
        s.directory = OpenCommitted(s.file, path, s.readOnly ? O_RDONLY : O_RDWR,
                                    [&](const ReadAtFn& read, uint64_t size) {
                                        struct stat st;
                                        if (::fstat(s.file.Fd(), &st) == 0 && S_ISDIR(st.st_mode))
                                            CFileException::ThrowErrno(EISDIR, path);
                                        return LoadDirectoryFrom(read, size, path, searchBuffer, charset);
                                    },
                                    s.journalNotice);
        // Writing would make a journal of its own where a stranger's lies, or build on a half-made change.
        if (!s.journalNotice.empty()) {
            // The descriptor keeps the mode it was opened with; this flag is what marks the
            // archive as unchangeable.
            s.readOnly = true;
            s.journalNotice += "; the archive is read as it stands and cannot be changed";
        }
    }
    archive->appendOffset = AppendPosition(archive->directory);
    // Comes after the writes that create a new archive; from here on WriteAt and Truncate compare
    // the file with this state before changing it.
    archive->file.MarkKnown();
    return archive;
}

void ArchiveReader::Reload(OpenArchive& archive) const
{
    const ArchiveFile& file = archive.file;
    // A loader that raises does so before the assignment, leaving the old directory and
    // appendOffset together.
    archive.directory = LoadDirectoryFrom(
        [&file](uint64_t offset, void* buf, size_t size) { return file.ReadAt(offset, buf, size); }, file.Size(),
        file.Path(), static_cast<size_t>(m_searchBufferSize), archive.nameCharset.get());
    archive.appendOffset = AppendPosition(archive.directory);
}

void FillEntryInfo(const CentralRecord& r, EntryInfo& info)
{
    const std::string_view name = r.Name();
    info.fileName.assign(name);
    info.comment.assign(r.Comment());
    const int64_t utc = r.UtcModTime();
    // Only a negative value means there is no UTC time; 0 is a valid one, the start of 1970.
    info.modTime = utc >= 0 ? static_cast<std::time_t>(utc) : DosDateTimeToTime(r.dosDate, r.dosTime);
    info.hostSystem = r.Host();
    info.externalAttributes = r.externalAttr;
    const uint32_t high = r.externalAttr >> 16;
    // The upper half counts as a Unix mode when the host is Unix or OS X, or when bit 0x8000 is
    // set. With a Unix host, 0x81A40000 gives 0x81A4, octal 100644: a regular file with
    // permissions 644.
    const bool carriesMode =
        high != 0 && (info.hostSystem == hostUnix || info.hostSystem == hostOsx || (r.externalAttr & 0x8000));
    info.unixMode = carriesMode ? high : 0;
    uint32_t attrs = r.externalAttr & (attrReadOnly | attrHidden | attrSystem | attrFolder | attrArchive);
    if (info.unixMode) {
        // The mode can add attributes but clears none: octal 100444 lacks the owner's write bit
        // and so adds attrReadOnly, while a stored attrReadOnly stays even if the mode allows
        // writing.
        if (S_ISDIR(info.unixMode)) attrs |= attrFolder;
        if (!(info.unixMode & S_IWUSR)) attrs |= attrReadOnly;
    }
    info.attributes = attrs;
    const bool slash = !name.empty() && name.back() == '/';
    info.isFolder = slash || (attrs & attrFolder) != 0;
    // A folder known only by its attributes gets the slash here, so "docs" becomes "docs/"; an
    // empty name stays empty instead of turning into "/".
    if (info.isFolder && !slash && !info.fileName.empty()) info.fileName += '/';
    // Tested after isFolder, so a name ending in a slash is a folder even when its mode says
    // symlink; without a Unix mode nothing is a symlink.
    info.isSymlink = !info.isFolder && info.unixMode && S_ISLNK(info.unixMode);
    info.compressedSize = r.compressedSize;
    info.uncompressedSize = r.uncompressedSize;
    info.crc = r.crc;
    info.flags = r.flags;
    info.method = r.method;
}

EntryInfo EntryInfoOf(const CentralRecord& r)
{
    EntryInfo info;
    FillEntryInfo(r, info);
    return info;
}
