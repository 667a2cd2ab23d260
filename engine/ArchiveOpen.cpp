// Opening an archive without disturbing a live writer and resolving a dead one's journal (ArchiveOpen.h).
#include "ArchiveOpen.h"

#include "ArchiveFile.h"
#include "ArchiveLock.h"
#include "TempBeside.h"
#include "WriteJournal.h"
#include "ZipException.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

// How long an open waits for a live writer to reach a state it can read (a journal written, a move done).
constexpr int kRounds = 300;
constexpr auto kRoundPause = std::chrono::milliseconds(10);

ReadAtFn FileReader(const ArchiveFile& file)
{
    return [&file](uint64_t offset, void* buf, size_t size) { return file.ReadAt(offset, buf, size); };
}

std::string RealPath(const std::string& path)
{
    std::string real = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    return real;
}

bool SameState(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The archive as it was before the write in progress: its bytes before the saved tail, then that tail.
// Adds only write past the tail's offset, so those bytes stay as they were. why says why there is none.
std::optional<CentralDirectory> LoadFromJournal(const ArchiveFile& file, const DirectoryLoader& load,
                                                std::string* why = nullptr)
{
    uint64_t tailOffset = 0;
    std::vector<uint8_t> tail;
    if (!WriteJournal::ReadSavedTail(file, tailOffset, tail, why)) return std::nullopt;
    const ReadAtFn read = [&](uint64_t offset, void* buf, size_t size) -> size_t {
        auto* out = static_cast<uint8_t*>(buf);
        size_t got = 0;
        if (offset < tailOffset) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(size, tailOffset - offset));
            got = file.ReadAt(offset, out, n);
            if (got < n) return got;
        }
        const uint64_t at = offset + got;
        if (got < size && at - tailOffset < tail.size()) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(size - got, tail.size() - (at - tailOffset)));
            std::memcpy(out + got, tail.data() + (at - tailOffset), n);
            got += n;
        }
        return got;
    };
    return load(read, tailOffset + tail.size());
}

// The committed directory while a live writer holds the archive; nothing when it cannot be read safely
// at this moment (the writer is moving data in place, or changed the file while it was read).
std::optional<CentralDirectory> LoadBesideWriter(const ArchiveFile& file, const std::string& path,
                                                 const DirectoryLoader& load)
{
    try {
        if (auto cd = LoadFromJournal(file, load)) return cd;
        if (WriteJournal::Exists(path)) return std::nullopt;
        // No journal yet: the writer has not touched the archive, or builds a new file to replace it.
        struct stat before, after;
        if (::fstat(file.Fd(), &before) != 0) return std::nullopt;
        CentralDirectory cd = load(FileReader(file), static_cast<uint64_t>(before.st_size));
        if (::fstat(file.Fd(), &after) != 0 || !SameState(before, after) || WriteJournal::Exists(path))
            return std::nullopt;
        return cd;
    } catch (const CZipException&) {
        return std::nullopt; // read while it changed; the next round tells
    }
}

// Opens the archive without waiting on whatever has its name (a FIFO): only a regular file is read.
void OpenRegular(ArchiveFile& file, const std::string& path, int flags)
{
    file.Open(path, flags | O_NONBLOCK | O_NOCTTY);
    struct stat st;
    if (::fstat(file.Fd(), &st) != 0) CFileException::ThrowErrno(errno, path);
    if (S_ISDIR(st.st_mode)) CFileException::ThrowErrno(EISDIR, path);
    if (!S_ISREG(st.st_mode)) {
        file.Close();
        CZipException::Throw(CZipException::badZipFile, path, 0, ZipDetail::notRegularFile);
    }
    const int fl = ::fcntl(file.Fd(), F_GETFL);
    if (fl >= 0) ::fcntl(file.Fd(), F_SETFL, fl & ~O_NONBLOCK);
}

} // namespace

CentralDirectory OpenCommitted(ArchiveFile& file, const std::string& path, int flags, const DirectoryLoader& load,
                               std::string& journalNotice)
{
    journalNotice.clear();
    for (int round = 0;; ++round) {
        if (round > 0) std::this_thread::sleep_for(kRoundPause);
        OpenRegular(file, path, flags);
        bool writerLive = !ArchiveLock::TryShared(file);
        if (!writerLive && !ArchiveLock::StillNamed(file)) {
            // Replaced between the open and the lock (a delete's rewrite): the new file is the archive.
            file.Close();
            if (round < kRounds) continue;
            CZipException::Throw(CZipException::archiveChanged, path);
        }
        bool unresolved = false;
        std::string refusal;
        if (!writerLive && WriteJournal::Exists(path)) {
            ArchiveLock::Unlock(file); // the recovery takes the exclusive lock on a file of its own
            const WriteJournal::Recovery done = WriteJournal::RecoverIfNeeded(path, refusal);
            if (done != WriteJournal::cannotWrite && done != WriteJournal::refused) {
                file.Close();
                if (round < kRounds) continue;
                CZipException::Throw(CZipException::archiveChanged, path, 0, ZipDetail::archiveBusy);
            }
            unresolved = done == WriteJournal::cannotWrite;
            writerLive = !ArchiveLock::TryShared(file);
        }
        if (!writerLive) {
            // Nobody writes while the shared lock is held: the file is read as it is, and the state before
            // a write that cannot be undone from here is read from its journal.
            std::optional<CentralDirectory> cd;
            try {
                if (unresolved) {
                    // The state before the write can be read from a write journal of this archive's own.
                    std::string why;
                    cd = LoadFromJournal(file, load, &why);
                    if (!cd) refusal = "the archive cannot be written here" + (why.empty() ? "" : "; " + why);
                }
                if (!cd) {
                    // The archive's own temporary files, and a journal's on a file system without unnamed files.
                    TempBeside::RemoveLeftovers({RealPath(path), WriteJournal::PathFor(path)});
                    cd = load(FileReader(file), file.Size());
                }
            } catch (const CZipException& e) {
                ArchiveLock::Unlock(file);
                if (refusal.empty()) throw;
                // What stands may be a change cut short: the failure says which journal was left alone.
                const std::string notice = JournalFile::NotAppliedNotice(path, refusal);
                CZipException::Throw(e.m_iCause, e.m_fileName, e.m_sysError,
                                     e.m_detail.empty() ? notice : e.m_detail + "; " + notice);
            } catch (...) {
                ArchiveLock::Unlock(file);
                throw;
            }
            ArchiveLock::Unlock(file);
            // A journal left there and not carried out: the archive was read as it stands.
            if (!refusal.empty()) journalNotice = JournalFile::NotAppliedNotice(path, refusal);
            return std::move(*cd);
        }
        if (auto cd = LoadBesideWriter(file, path, load)) return std::move(*cd);
        file.Close();
        if (round >= kRounds)
            CZipException::Throw(CZipException::archiveChanged, path, 0, ZipDetail::archiveBusy);
    }
}
