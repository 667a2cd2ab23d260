// Folder backup: a whole folder packed into a new archive by its own engine, the document's archive untouched.
#pragma once

#include "OperationRun.h"

#include <string>

class CKestruneDoc;
class CZipEngine;

struct BackupOutcome {
    bool created = false; // false: the archive could not be created (the open policy said so); no run
    RunOutcome run;       // how the add run ended (cancel, failed items)
};

// Creates archivePath (replacing a file there) with the document's open policy on an engine of its
// own, adds folder with everything beneath it under full paths at level 9 without passwords, and closes
// the archive, also after a cancel or a failure. Progress (bytes) goes to observer. The document's own
// archive, tree and views are not touched; choosing that archive's own file as the target fails like an
// archive that cannot be created.
// The two halves of RunFolderBackup for a caller that runs the add run itself (the window's progress
// dialog). CreateBackupArchive: creates archivePath on engine with the document's open policy; false when
// that failed (the user was told) or when the path is the document's own open archive.
bool CreateBackupArchive(CKestruneDoc& doc, CZipEngine& engine, const std::string& archivePath);
// The add run of a backup: the folder with everything beneath it into engine, names from the folder on,
// full paths, level 9, no passwords.
AddRequest BackupRequest(CZipEngine& engine, const std::string& folder);

BackupOutcome RunFolderBackup(CKestruneDoc& doc, const std::string& folder, const std::string& archivePath,
                              RunObserver& observer, CancelEvent& cancel);
