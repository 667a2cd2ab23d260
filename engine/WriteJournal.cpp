// The write journal: a header naming the archive, the tail's place and size with checksums, then the tail.
#include "WriteJournal.h"

#include "ArchiveFile.h"
#include "ArchiveLock.h"
#include "ByteOrder.h"
#include "MoveJournal.h"
#include "ZipException.h"

#include <libdeflate.h>

#include <fcntl.h>

#include <vector>

namespace {

// Magic, identity, tail offset, tail length, tail CRC, header CRC.
constexpr size_t kHeaderSize = JournalFile::kMagicSize + JournalFile::kIdentitySize + 8 + 8 + 4 + 4;

struct Saved {
    uint64_t tailOffset = 0;
    std::vector<uint8_t> tail;
};

// Reads the journal and checks it is a whole write journal of archive that fits it; why says otherwise.
bool ReadJournal(const ArchiveFile& journal, const ArchiveFile& archive, Saved& saved, std::string& why)
{
    uint8_t h[kHeaderSize];
    const uint64_t size = journal.Size();
    if (size < kHeaderSize || journal.ReadAt(0, h, kHeaderSize) != kHeaderSize ||
        JournalFile::KindOf(journal) != JournalFile::Kind::write || !JournalFile::HeaderIntact(h, kHeaderSize)) {
        why = JournalFile::kDamaged;
        return false;
    }
    JournalFile::Identity id;
    if (!JournalFile::NamesArchive(h, archive, id, why)) return false;
    const uint8_t* p = h + JournalFile::kMagicSize + JournalFile::kIdentitySize;
    const uint64_t tailOffset = GetLE64(p), tailLength = GetLE64(p + 8);
    const uint32_t tailCrc = GetLE32(p + 16);
    if (tailLength != size - kHeaderSize) {
        why = JournalFile::kDamaged;
        return false;
    }
    // The tail was the archive's end when the change began, and the change wrote only past its start.
    if (tailOffset > id.sizeAtStart || id.sizeAtStart - tailOffset != tailLength || archive.Size() < tailOffset) {
        why = JournalFile::kDoesNotFit;
        return false;
    }
    saved.tailOffset = tailOffset;
    saved.tail.resize(tailLength);
    journal.ReadExactAt(kHeaderSize, saved.tail.data(), saved.tail.size());
    if (libdeflate_crc32(0, saved.tail.data(), saved.tail.size()) != tailCrc) {
        why = JournalFile::kDamaged;
        return false;
    }
    return true;
}

// Opens the journal beside archive and reads it as a write journal of archive.
bool ReadBeside(const ArchiveFile& archive, Saved& saved, std::string& why)
{
    ArchiveFile journal;
    return JournalFile::OpenTrusted(archive, journal, O_RDONLY, why) == JournalFile::Found::opened &&
           ReadJournal(journal, archive, saved, why);
}

} // namespace

void WriteJournal::Begin(const ArchiveFile& archive, uint64_t tailOffset)
{
    const uint64_t size = archive.Size();
    if (tailOffset > size) tailOffset = size;
    std::vector<uint8_t> tail(size - tailOffset);
    archive.ReadExactAt(tailOffset, tail.data(), tail.size());

    std::string rest;
    ByteWriter(rest).U64(tailOffset).U64(tail.size()).U32(libdeflate_crc32(0, tail.data(), tail.size()));
    ArchiveFile journal;
    JournalFile::Create(archive, Kind::write, rest,
                        std::string_view(reinterpret_cast<const char*>(tail.data()), tail.size()), journal);
    journal.Close();
}

bool WriteJournal::ReadSavedTail(const ArchiveFile& archive, uint64_t& tailOffset, std::vector<uint8_t>& tail,
                                 std::string* why)
{
    Saved saved;
    std::string reason;
    if (!ReadBeside(archive, saved, reason)) {
        if (why) *why = reason;
        return false;
    }
    tailOffset = saved.tailOffset;
    tail = std::move(saved.tail);
    return true;
}

bool WriteJournal::Rollback(ArchiveFile& archive, std::string* why)
{
    Saved saved;
    std::string reason;
    if (!ReadBeside(archive, saved, reason)) {
        if (why) *why = reason;
        return false;
    }
    archive.WriteAt(saved.tailOffset, saved.tail.data(), saved.tail.size());
    archive.Truncate(saved.tailOffset + saved.tail.size());
    archive.Sync();
    Commit(archive.Path());
    return true;
}

WriteJournal::Recovery WriteJournal::RecoverIfNeeded(const std::string& archivePath, std::string& why)
{
    if (!Exists(archivePath)) return noJournal;
    ArchiveFile archive;
    try {
        archive.Open(archivePath, O_RDWR | O_NONBLOCK | O_NOCTTY);
    } catch (const CFileException&) {
        // Not writable from here (permissions, a read-only mount, a running self-extractor): the caller
        // reads the state before the write instead, and meets any other cause itself.
        return cannotWrite;
    }
    // A journal whose writer still holds the archive is that writer's to finish; and one that another
    // open resolved between the look and the lock is gone.
    if (!ArchiveLock::TryExclusive(archive) || !ArchiveLock::StillNamed(archive)) return writerLive;
    ArchiveFile journal;
    switch (OpenTrusted(archive, journal, O_RDONLY, why)) {
    case Found::none:
        return resolved;
    case Found::refused:
        return refused;
    case Found::opened:
        break;
    }
    const Kind kind = KindOf(journal);
    journal.Close();
    const bool done = kind == Kind::move ? MoveJournal::Resume(archive, &why) : Rollback(archive, &why);
    return done ? resolved : refused;
}
