// The journal file beside an archive, as both journals use it: where it lives, making it, finding it safely.
#include "JournalFile.h"

#include "ArchiveFile.h"
#include "ByteOrder.h"
#include "TempBeside.h"
#include "ZipException.h"

#include <libdeflate.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Twelve characters with no closing zero, so they are compared by length with memcmp. The two
// magics differ only in the eleventh character.
constexpr char kWriteMagic[JournalFile::kMagicSize] = {'K', 'E', 'S', 'T', 'R', 'U', 'N', 'E', 'J', 'N', 'L', '2'};
constexpr char kMoveMagic[JournalFile::kMagicSize] = {'K', 'E', 'S', 'T', 'R', 'U', 'N', 'E', 'J', 'N', 'M', '2'};

// Asks the open descriptor, not the path, so the answer is about the file in hand even if its name
// has since moved to another.
struct stat StatOf(const ArchiveFile& file)
{
    struct stat st;
    if (::fstat(file.Fd(), &st) != 0) CFileException::ThrowErrno(errno, file.Path());
    return st;
}

} // namespace

// Both phrases are worded to stand as the why inside the parentheses of NotAppliedNotice.
const char* const JournalFile::kDamaged = "it is damaged or not a journal of this version of Kestrune";
const char* const JournalFile::kDoesNotFit = "what it would write does not fit the archive";

std::string JournalFile::PathFor(const std::string& archivePath)
{
    // Beside the file itself, so an open through a link (or the self-extractor's /proc/self/exe) finds it.
    std::string real = archivePath;
    // realpath allocates the result, which is freed here. When it fails, as for an archive that
    // does not exist, the path is used as given.
    if (char* resolved = ::realpath(archivePath.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    const auto slash = real.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : real.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? real : real.substr(slash + 1);
    return folder + "." + name + ".kestrune-journal";
}

bool JournalFile::Exists(const std::string& archivePath)
{
    struct stat st;
    return ::lstat(PathFor(archivePath).c_str(), &st) == 0;
}

void JournalFile::Commit(const std::string& archivePath)
{
    const std::string path = PathFor(archivePath);
    CallIoFaultHook("unlink");
    // A journal already gone counts as removed, so a repeated Commit does no harm.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) CFileException::ThrowErrno(errno, path);
    SyncParentFolder(path);
}

void JournalFile::Create(const ArchiveFile& archive, Kind kind, std::string_view fields, std::string_view body,
                         ArchiveFile& journal)
{
    const struct stat st = StatOf(archive);
    std::string header(kind == Kind::move ? kMoveMagic : kWriteMagic, kMagicSize);
    ByteWriter w(header);
    // The identity follows the 12 magic bytes: device at 12, inode at 20, size at 28, then fields
    // from 36. NamesArchive reads the same offsets, so the two must change together.
    w.U64(st.st_dev).U64(st.st_ino).U64(static_cast<uint64_t>(st.st_size)).Bytes(fields);
    // Computed before the four CRC bytes are appended, so it covers the magic, identity and
    // fields. The body is not covered and needs a check of its own.
    w.U32(libdeflate_crc32(0, header.data(), header.size()));
    const std::string path = PathFor(archive.Path());
    TempBeside::Create(path, journal);
    try {
        journal.WriteAt(0, {{header.data(), header.size()}, {body.data(), body.size()}});
        journal.Sync();
        TempBeside::Publish(journal, path);
    } catch (...) {
        TempBeside::Discard(journal); // the archive is untouched yet; nothing of this journal may linger
        throw;
    }
}

bool JournalFile::HeaderIntact(const uint8_t* header, size_t size)
{
    // size must be the exact header length, fields and CRC included: with 10 bytes of fields it is
    // 50, and the CRC at 46 covers the 46 bytes before it. The first test keeps size - 4 from
    // wrapping.
    return size >= 4 && GetLE32(header + size - 4) == libdeflate_crc32(0, header, size - 4);
}

JournalFile::Found JournalFile::OpenTrusted(const ArchiveFile& archive, ArchiveFile& journal, int flags,
                                            std::string& why)
{
    const std::string path = PathFor(archive.Path());
    try {
        // Non-blocking, so a FIFO of that name cannot hold the open; no link is followed.
        journal.Open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    } catch (const CFileException& e) {
        // Only a missing file is none; every other failure is refused with a reason. ELOOP is what
        // O_NOFOLLOW gives for a link, EISDIR comes from opening a folder for writing, and ENXIO
        // from a socket.
        switch (e.m_sysError) {
        case ENOENT:
            return Found::none;
        case ELOOP:
            why = "it is a symbolic link";
            break;
        case EISDIR:
        case ENXIO:
            why = ErrorDetail(ZipDetail::notRegularFile).text;
            break;
        default:
            why = std::string("it cannot be opened (") + std::strerror(e.m_sysError) + ")";
        }
        return Found::refused;
    }
    // A folder opened read-only or a FIFO can get past the open, so the type is checked again
    // here, on the opened file itself.
    const struct stat js = StatOf(journal), as = StatOf(archive);
    if (!S_ISREG(js.st_mode)) why = ErrorDetail(ZipDetail::notRegularFile).text;
    else if (js.st_uid != as.st_uid && js.st_uid != ::geteuid()) why = "it belongs to another user";
    // why doubles as the verdict, so the caller must pass it in empty: text left from before would
    // refuse a good journal.
    if (!why.empty()) {
        journal.Close();
        return Found::refused;
    }
    return Found::opened;
}

JournalFile::Kind JournalFile::KindOf(const ArchiveFile& journal)
{
    char magic[kMagicSize];
    // A file shorter than the magic is unknown, not an error.
    if (journal.ReadAt(0, magic, sizeof magic) != sizeof magic) return Kind::unknown;
    if (std::memcmp(magic, kWriteMagic, sizeof magic) == 0) return Kind::write;
    if (std::memcmp(magic, kMoveMagic, sizeof magic) == 0) return Kind::move;
    return Kind::unknown;
}

bool JournalFile::NamesArchive(const uint8_t* header, const ArchiveFile& archive, Identity& stored, std::string& why)
{
    const uint8_t* p = header + kMagicSize;
    // header must hold at least 36 bytes, which is not checked here. stored is filled even when
    // the answer is false.
    stored = {GetLE64(p), GetLE64(p + 8), GetLE64(p + 16)};
    const struct stat st = StatOf(archive);
    // The size is not compared, since the archive may have changed length after the journal was
    // made; the caller gets it in stored to judge.
    if (stored.device != static_cast<uint64_t>(st.st_dev) || stored.inode != static_cast<uint64_t>(st.st_ino)) {
        why = "it was made for another file";
        return false;
    }
    return true;
}

std::string JournalFile::NotAppliedNotice(const std::string& archivePath, const std::string& why)
{
    const std::string path = PathFor(archivePath);
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return "the journal " + name + " beside the archive was not applied (" + why + ")";
}
