// WriteJournal: the way back for in-place writes. Before the first byte of the archive's tail (central
// directory and end records) is overwritten, the tail is saved and synced in a journal file beside the
// archive; once the new directory is written and synced the journal is removed. A journal found on the
// next open means the write was cut short: its tail is written back and the archive is as it was before.
// What makes a journal found beside an archive one to carry out is said in JournalFile.h.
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
    // Returns false, leaving everything as it is, when there is no write journal that is the archive's own
    // (why then says why, when something else has the journal's name).
    static bool Rollback(ArchiveFile& archive, std::string* why = nullptr);
    enum Recovery { noJournal, resolved, writerLive, cannotWrite, refused };
    // Rolls back an interrupted write of the archive at path, or finishes an interrupted in-place move
    // (MoveJournal.h), if a journal exists and no live writer holds the archive (ArchiveLock.h): the
    // exclusive lock is taken for it on a file of its own, so the caller must hold none. cannotWrite: the
    // archive cannot be opened for writing here. refused: the journal is not the archive's own and was left
    // untouched; why says why. Raises on I/O failure.
    static Recovery RecoverIfNeeded(const std::string& archivePath, std::string& why);
    // The tail the journal saved, when the journal beside the archive is a whole write journal that is the
    // archive's own: with the archive's bytes before tailOffset, the archive as it was before the write began.
    static bool ReadSavedTail(const ArchiveFile& archive, uint64_t& tailOffset, std::vector<uint8_t>& tail,
                              std::string* why = nullptr);
};
