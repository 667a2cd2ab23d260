// The journal file: a header naming the tail's place and size with checksums, then the saved tail.
#include "WriteJournal.h"

#include "ArchiveFile.h"
#include "ArchiveLock.h"
#include "ByteOrder.h"
#include "MoveJournal.h"
#include "ZipException.h"

#include <libdeflate.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char kMagic[12] = {'K', 'E', 'S', 'T', 'R', 'U', 'N', 'E', 'J', 'N', 'L', '1'};
constexpr size_t kHeaderSize = 12 + 8 + 8 + 4 + 4;

struct JournalHeader {
    uint64_t tailOffset = 0;
    uint64_t tailLength = 0;
    uint32_t tailCrc = 0;
};

std::string EncodeHeader(const JournalHeader& h)
{
    std::string out(kMagic, sizeof kMagic);
    ByteWriter w(out);
    w.U64(h.tailOffset).U64(h.tailLength).U32(h.tailCrc);
    w.U32(libdeflate_crc32(0, out.data(), out.size()));
    return out;
}

bool DecodeHeader(const uint8_t* p, JournalHeader& h)
{
    if (std::memcmp(p, kMagic, sizeof kMagic) != 0) return false;
    if (GetLE32(p + kHeaderSize - 4) != libdeflate_crc32(0, p, kHeaderSize - 4)) return false;
    h.tailOffset = GetLE64(p + 12);
    h.tailLength = GetLE64(p + 20);
    h.tailCrc = GetLE32(p + 28);
    return true;
}

} // namespace

void WriteJournal::Begin(const ArchiveFile& archive, uint64_t tailOffset)
{
    const uint64_t size = archive.Size();
    if (tailOffset > size) tailOffset = size;
    std::vector<uint8_t> tail(size - tailOffset);
    archive.ReadExactAt(tailOffset, tail.data(), tail.size());
    JournalHeader h;
    h.tailOffset = tailOffset;
    h.tailLength = tail.size();
    h.tailCrc = libdeflate_crc32(0, tail.data(), tail.size());

    const std::string path = PathFor(archive.Path());
    ArchiveFile journal;
    journal.Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    try {
        const std::string header = EncodeHeader(h);
        journal.WriteAt(0, header.data(), header.size());
        journal.WriteAt(header.size(), tail.data(), tail.size());
        journal.Sync();
        journal.Close();
        SyncParentFolder(path);
    } catch (...) {
        journal.Close();
        ::unlink(path.c_str()); // the archive is untouched yet; a torn journal must not linger
        throw;
    }
}

namespace {

// Reads and checks the journal at path; false when it is missing, torn or not a write journal.
bool ReadJournal(const std::string& path, JournalHeader& h, std::vector<uint8_t>& tail, bool& exists)
{
    ArchiveFile journal;
    try {
        journal.Open(path, O_RDONLY);
    } catch (const CFileException& e) {
        if (e.m_lOsError != ENOENT) throw;
        exists = false;
        return false;
    }
    exists = true;
    const uint64_t size = journal.Size();
    uint8_t headerBytes[kHeaderSize];
    const bool valid = size >= kHeaderSize && journal.ReadAt(0, headerBytes, kHeaderSize) == kHeaderSize &&
                       DecodeHeader(headerBytes, h) && size == kHeaderSize + h.tailLength;
    if (!valid) return false;
    tail.resize(h.tailLength);
    journal.ReadExactAt(kHeaderSize, tail.data(), tail.size());
    return libdeflate_crc32(0, tail.data(), tail.size()) == h.tailCrc;
}

} // namespace

bool WriteJournal::ReadSavedTail(const std::string& archivePath, uint64_t& tailOffset, std::vector<uint8_t>& tail)
{
    JournalHeader h;
    bool exists = false;
    if (!ReadJournal(PathFor(archivePath), h, tail, exists)) return false;
    tailOffset = h.tailOffset;
    return true;
}

bool WriteJournal::Rollback(ArchiveFile& archive)
{
    const std::string path = PathFor(archive.Path());
    JournalHeader h;
    std::vector<uint8_t> tail;
    bool exists = false;
    if (!ReadJournal(path, h, tail, exists)) {
        if (exists) DiscardTorn(path);
        return false;
    }
    archive.WriteAt(h.tailOffset, tail.data(), tail.size());
    archive.Truncate(h.tailOffset + h.tailLength);
    archive.Sync();
    Commit(archive.Path());
    return true;
}

WriteJournal::Recovery WriteJournal::RecoverIfNeeded(const std::string& archivePath)
{
    if (!Exists(archivePath)) return noJournal;
    ArchiveFile archive;
    try {
        archive.Open(archivePath, O_RDWR);
    } catch (const CFileException&) {
        // Not writable from here (permissions, a read-only mount, a running self-extractor): the caller
        // reads the state before the write instead, and meets any other cause itself.
        return cannotWrite;
    }
    // A journal whose writer still holds the archive is that writer's to finish; and one that another
    // open resolved between the look and the lock is gone.
    if (!ArchiveLock::TryExclusive(archive) || !ArchiveLock::StillNamed(archive)) return writerLive;
    if (!Exists(archivePath)) return resolved;
    if (!MoveJournal::Resume(archive)) Rollback(archive);
    return resolved;
}
