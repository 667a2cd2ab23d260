// ArchiveLock: how Kestrune processes share one archive. A writer holds an exclusive flock on the archive
// file from before its journal is made until the journal is gone; an open holds a shared one while it
// reads the directory. flock belongs to the open file and ends with it, so a killed writer leaves no lock,
// and a journal whose archive nobody holds exclusively is one a dead writer left.
#pragma once

class ArchiveFile;

namespace ArchiveLock {

// False when another open file holds the lock in a way that excludes this one.
bool TryShared(const ArchiveFile& file);
bool TryExclusive(const ArchiveFile& file);
// Waits a short while for the exclusive lock (opens hold the shared one for a moment only); raises
// CZipException archiveChanged when another writer keeps it.
void WaitExclusive(const ArchiveFile& file);
void Unlock(const ArchiveFile& file);
// True when the file's path still names the open file (a delete that rewrites replaces it by rename).
bool StillNamed(const ArchiveFile& file);

} // namespace ArchiveLock
