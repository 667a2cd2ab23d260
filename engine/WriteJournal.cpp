// The journal file: a header naming the tail's place and size with checksums, then the saved tail.
#include "WriteJournal.h"

#include "ArchiveFile.h"
#include "ByteOrder.h"
#include "MoveJournal.h"
#include "ZipException.h"

#include <libdeflate.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

std::string WriteJournal::PathFor(const std::string& archivePath)
{
    const auto slash = archivePath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : archivePath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? archivePath : archivePath.substr(slash + 1);
    return folder + "." + name + ".kestrune-journal";
}

bool WriteJournal::Exists(const std::string& archivePath)
{
    return ::access(PathFor(archivePath).c_str(), F_OK) == 0;
}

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

void WriteJournal::Commit(const std::string& archivePath)
{
    const std::string path = PathFor(archivePath);
    CallIoFaultHook("unlink");
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) CFileException::ThrowErrno(errno, path);
    SyncParentFolder(path);
}

bool WriteJournal::OpenBeside(const ArchiveFile& archive, ArchiveFile& journal, int flags)
{
    try {
        journal.Open(PathFor(archive.Path()), flags);
    } catch (const CFileException& e) {
        if (e.m_lOsError == ENOENT) return false;
        throw;
    }
    return true;
}

void WriteJournal::DiscardTorn(const std::string& journalPath)
{
    CallIoFaultHook("unlink");
    ::unlink(journalPath.c_str());
    SyncParentFolder(journalPath);
}

bool WriteJournal::Rollback(ArchiveFile& archive)
{
    const std::string path = PathFor(archive.Path());
    ArchiveFile journal;
    if (!OpenBeside(archive, journal, O_RDONLY)) return false;
    const uint64_t size = journal.Size();
    uint8_t headerBytes[kHeaderSize];
    JournalHeader h;
    const bool valid = size >= kHeaderSize && journal.ReadAt(0, headerBytes, kHeaderSize) == kHeaderSize &&
                       DecodeHeader(headerBytes, h) && size == kHeaderSize + h.tailLength;
    std::vector<uint8_t> tail;
    if (valid) {
        tail.resize(h.tailLength);
        journal.ReadExactAt(kHeaderSize, tail.data(), tail.size());
    }
    journal.Close();
    if (!valid || libdeflate_crc32(0, tail.data(), tail.size()) != h.tailCrc) {
        DiscardTorn(path);
        return false;
    }
    archive.WriteAt(h.tailOffset, tail.data(), tail.size());
    archive.Truncate(h.tailOffset + h.tailLength);
    archive.Sync();
    Commit(archive.Path());
    return true;
}

void WriteJournal::RecoverIfNeeded(const std::string& archivePath)
{
    if (!Exists(archivePath)) return;
    ArchiveFile archive;
    archive.Open(archivePath, O_RDWR);
    if (!MoveJournal::Resume(archive)) Rollback(archive);
}
