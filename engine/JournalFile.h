// JournalFile: the file beside an archive that the write journal (WriteJournal.h) and the move journal
// (MoveJournal.h) keep at one path; one of them at a time. Both journals build on this, neither on the other.
#pragma once

#include <string>

class ArchiveFile;

class JournalFile {
public:
    static std::string PathFor(const std::string& archivePath);
    static bool Exists(const std::string& archivePath);
    // Removes the journal once the archive is consistent again.
    static void Commit(const std::string& archivePath);
    // Opens the journal beside the archive; false when there is none.
    static bool OpenBeside(const ArchiveFile& archive, ArchiveFile& journal, int flags);
    // Removes a journal torn while being written (the archive was not touched before it was synced).
    static void DiscardTorn(const std::string& journalPath);
};
