// SevenZipListing (SevenZipListing.h).
#include "SevenZipListing.h"

#include "ProgressCallback.h"
#include "ZipException.h"

#include <sys/stat.h>
#include <unistd.h>

SevenZipListing::~SevenZipListing() { ::close(m_fd); }

std::unique_ptr<SevenZipListing> SevenZipListing::Open(const std::string& path, int fd, const std::string& format,
                                                       const std::string& password)
{
    // The object owns fd before the listing starts, so when List throws, its destructor closes the
    // descriptor; the caller must not close it again.
    std::unique_ptr<SevenZipListing> archive(new SevenZipListing(fd, format));
    for (SevenZipTool::Item& item : SevenZipTool::List(fd, password, path, format)) {
        Entry entry;
        // InfoOf reads item.path, so it has to run before the move below empties it.
        entry.info = InfoOf(item);
        entry.name = std::move(item.path);
        archive->m_entries.push_back(std::move(entry));
    }
    return archive;
}

EntryInfo SevenZipListing::InfoOf(const SevenZipTool::Item& item)
{
    EntryInfo info;
    info.zipRecord = false;
    // The shown name loses each leading "./" ("././a" becomes "a"), while Entry::name keeps the
    // listed form that ReadEntry asks for.
    info.fileName = item.path;
    while (info.fileName.starts_with("./")) info.fileName.erase(0, 2);
    info.modTime = item.modTime;
    info.isFolder = item.folder;
    info.isSymlink = (item.unixMode & S_IFMT) == S_IFLNK;
    info.unixMode = item.unixMode ? item.unixMode : item.folder ? (S_IFDIR | 0755) : (S_IFREG | 0644);
    if (item.unixMode) info.hostSystem = 3; // Unix: the mode is the entry's own
    info.attributes = item.winAttributes & (attrReadOnly | attrHidden | attrSystem | attrArchive);
    // Without the owner's write bit the entry counts as read-only: 0444 does, 0644 does not.
    if (item.unixMode && !(item.unixMode & 0200)) info.attributes |= attrReadOnly;
    if (info.isFolder) {
        info.attributes |= attrFolder;
        // A folder can be listed with another file type in its mode; only the type bits are
        // replaced, so S_IFREG | 0755 becomes S_IFDIR | 0755.
        info.unixMode = (info.unixMode & ~S_IFMT) | S_IFDIR;
        if (!info.fileName.empty() && info.fileName.back() != '/') info.fileName += '/';
    }
    info.uncompressedSize = info.isFolder ? 0 : item.size;
    if (item.encrypted) info.flags |= 1;
    return info;
}

// The tool's output is a plain stream, so at turns it into offsets: pieces of 4096 and 1000 bytes
// reach the sink at 0 and 4096. A folder calls the sink not at all.
void SevenZipListing::Read(uint32_t index, const std::string& password, const Sink& sink, ProgressCallback* cb)
{
    const Entry& entry = m_entries.at(index);
    if (entry.info.isFolder) return;
    uint64_t at = 0;
    SevenZipTool::ReadEntry(
        m_fd, m_format, entry.name, entry.info.uncompressedSize, password,
        [&](const uint8_t* data, size_t n) {
            sink(at, data, n);
            at += n;
        },
        cb, entry.info.fileName);
}
