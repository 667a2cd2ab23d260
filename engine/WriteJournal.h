// WriteJournal: the way back for in-place writes. Before the first byte of the archive's tail (central
// directory and end records) is overwritten, the tail is saved and synced in a journal file beside the
// archive; once the new directory is written and synced the journal is removed. A journal found on the
// next open means the write was cut short: its tail is written back and the archive is as it was before.
#pragma once

#include "JournalFile.h"

#include <cstdint>
#include <string>
#include <vector>

class ArchiveFile;

// Where the journal lives, and removing it (Commit), come from JournalFile.
class WriteJournal : public JournalFile {
public:
    // Saves [tailOffset, end of file) of the archive into the journal and syncs it.
    static void Begin(const ArchiveFile& archive, uint64_t tailOffset);
    // Writes the saved tail back and truncates the archive to its old size, then removes the journal.
    // Returns false when there was no valid journal (a torn journal is removed: the archive was untouched).
    static bool Rollback(ArchiveFile& archive);
    enum Recovery { noJournal, resolved, writerLive, cannotWrite };
    // Rolls back an interrupted write of the archive at path, or finishes an interrupted in-place move
    // (MoveJournal.h), if a journal exists and no live writer holds the archive (ArchiveLock.h): the
    // exclusive lock is taken for it on a file of its own, so the caller must hold none. cannotWrite: the
    // archive cannot be opened for writing here. Raises on I/O failure.
    static Recovery RecoverIfNeeded(const std::string& archivePath);
    // The tail the journal saved, when the journal beside the archive is a whole write journal: with the
    // archive's bytes before tailOffset, the archive as it was before the write began.
    static bool ReadSavedTail(const std::string& archivePath, uint64_t& tailOffset, std::vector<uint8_t>& tail);
};
