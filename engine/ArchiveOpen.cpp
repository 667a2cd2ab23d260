// Opening an archive without disturbing a live writer and resolving a dead one's journal (ArchiveOpen.h).
#include "ArchiveOpen.h"

#include "ArchiveFile.h"
#include "ArchiveLock.h"
#include "TempBeside.h"
#include "WriteJournal.h"
#include "ZipException.h"

#include <sys/stat.h>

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

ReadAtFunction FileReader(const ArchiveFile& file)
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
// Adds only write past the tail's offset, so those bytes stay as they were.
std::optional<CentralDirectory> LoadFromJournal(const ArchiveFile& file, const std::string& path,
                                                const DirectoryLoader& load)
{
    uint64_t tailOffset = 0;
    std::vector<uint8_t> tail;
    if (!WriteJournal::ReadSavedTail(path, tailOffset, tail) || file.Size() < tailOffset) return std::nullopt;
    const ReadAtFunction read = [&](uint64_t offset, void* buf, size_t size) -> size_t {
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
        if (auto cd = LoadFromJournal(file, path, load)) return cd;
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

} // namespace

CentralDirectory OpenCommitted(ArchiveFile& file, const std::string& path, int flags, const DirectoryLoader& load)
{
    for (int round = 0;; ++round) {
        if (round > 0) std::this_thread::sleep_for(kRoundPause);
        file.Open(path, flags);
        bool writerLive = !ArchiveLock::TryShared(file);
        if (!writerLive && !ArchiveLock::StillNamed(file)) {
            // Replaced between the open and the lock (a delete's rewrite): the new file is the archive.
            file.Close();
            if (round < kRounds) continue;
            CZipException::Throw(CZipException::archiveChanged, path);
        }
        bool unresolved = false;
        if (!writerLive && WriteJournal::Exists(path)) {
            ArchiveLock::Unlock(file); // the recovery takes the exclusive lock on a file of its own
            const WriteJournal::Recovery done = WriteJournal::RecoverIfNeeded(path);
            if (done != WriteJournal::cannotWrite) {
                file.Close();
                if (round < kRounds) continue;
                CZipException::Throw(CZipException::archiveChanged, path, 0,
                                     "the archive is being changed by another program");
            }
            unresolved = true;
            writerLive = !ArchiveLock::TryShared(file);
        }
        if (!writerLive) {
            // Nobody writes while the shared lock is held: the file is read as it is, and the state before
            // a write that cannot be undone from here is read from its journal.
            std::optional<CentralDirectory> cd;
            try {
                if (unresolved) cd = LoadFromJournal(file, path, load);
                if (!cd) {
                    TempBeside::RemoveLeftovers(RealPath(path));
                    cd = load(FileReader(file), file.Size());
                }
            } catch (...) {
                ArchiveLock::Unlock(file);
                throw;
            }
            ArchiveLock::Unlock(file);
            return std::move(*cd);
        }
        if (auto cd = LoadBesideWriter(file, path, load)) return std::move(*cd);
        file.Close();
        if (round >= kRounds)
            CZipException::Throw(CZipException::archiveChanged, path, 0,
                                 "the archive is being changed by another program");
    }
}
