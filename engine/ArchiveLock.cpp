// Advisory locks between Kestrune processes on one archive (see ArchiveLock.h).
#include "ArchiveLock.h"

#include "ArchiveFile.h"
#include "FileUtil.h"
#include "OpenArchive.h"
#include "ZipException.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// Wraps non-blocking flock calls on the archive's descriptor and builds a writer's hold on the
// archive from them. HoldForWrite takes the exclusive lock, remembers it in writeLocked, and then
// compares the file with its marked state. ReleaseAfterWrite gives the lock back once no journal
// is active.
bool TryLock(const ArchiveFile& file, int how)
{
    while (::flock(file.Fd(), how | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        // A file system without flock: there is nothing to share with, so nobody holds it.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return true;
        CFileException::ThrowErrno(errno, file.Path());
    }
    return true;
}

} // namespace

namespace ArchiveLock {

bool TryShared(const ArchiveFile& file) { return TryLock(file, LOCK_SH); }
bool TryExclusive(const ArchiveFile& file) { return TryLock(file, LOCK_EX); }

void WaitExclusive(const ArchiveFile& file)
{
    using namespace std::chrono;
    const auto giveUp = steady_clock::now() + seconds(5);
    while (!TryExclusive(file)) {
        // Checked only after a failed try, so a free lock is taken at once and a busy one is
        // polled every 10 ms for about five seconds.
        if (steady_clock::now() > giveUp)
            CZipException::Throw(CZipException::archiveChanged, file.Path(), 0, ZipDetail::archiveBusy);
        std::this_thread::sleep_for(milliseconds(10));
    }
}

void Unlock(const ArchiveFile& file)
{
    if (file.IsOpen()) ::flock(file.Fd(), LOCK_UN); // fails only on a bad descriptor, which has no lock
}

bool StillNamed(const ArchiveFile& file)
{
    // Device and inode together identify the file; a failed stat, as when the name is gone, counts
    // as no longer named.
    struct stat open, named;
    return ::fstat(file.Fd(), &open) == 0 && ::stat(file.Path().c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace ArchiveLock

void HoldForWrite(OpenArchive& s)
{
    if (!s.writeLocked) {
        ArchiveLock::WaitExclusive(s.file);
        s.writeLocked = true;
    }
    // Compared after the lock is held, since another writer may have finished during the wait; a
    // repeated call skips the locking but still compares.
    if (!s.file.Unchanged()) {
        ReleaseAfterWrite(s);
        CZipException::Throw(CZipException::archiveChanged, s.file.Path());
    }
}

ErrorDetail ReadOnlyDetail(const OpenArchive& s)
{
    if (!s.journalNotice.empty()) return ErrorDetail(ZipDetail::journalNotApplied);
    if (!ReadOnlyReason(s.file.Path()).empty()) return ErrorDetail(ZipDetail::fileSystemReadOnly);
    return {};
}

void ReleaseAfterWrite(OpenArchive& s)
{
    // With a journal active this does nothing, so the lock stays until a later call finds
    // journalActive cleared.
    if (!s.writeLocked || s.journalActive) return;
    ArchiveLock::Unlock(s.file);
    s.writeLocked = false;
}
