// Folder backup: a whole folder packed into a new archive by its own engine, the document's archive untouched.
#include "FolderBackup.h"

#include "FileUtil.h"
#include "KestruneDoc.h"
#include "OutputGuard.h"
#include "ZipEngine.h"


namespace {

// The document's open archive must not be replaced under it: the backup then fails to create its
// archive, as it would on a file held open by another program.
bool IsTheOpenArchive(CKestruneDoc& doc, const std::string& path)
{
    return !doc.Engine().IsClosed(true) && SameFile(doc.ArchivePath(), path);
}

} // namespace

bool CreateBackupArchive(CKestruneDoc& doc, CZipEngine& engine, const std::string& archivePath)
{
    if (IsTheOpenArchive(doc, archivePath)) {
        doc.Seam().MessageBox("CANN'T OPEN FILE", "FAILED", CUserSeam::buttonsOk, CUserSeam::iconStop);
        return false;
    }
    // The engine creates only new files; replacing was agreed to in the save dialog, as for New.
    if (FileExists(archivePath) == 1)
        doc.DeleteArchiveFile(archivePath);
    return doc.OpenZip(engine, archivePath, CZipEngine::zipCreate, 0);
}

AddRequest BackupRequest(CZipEngine& engine, const std::string& folder)
{
    return AddRequest{.engine = &engine, .paths = {folder}, .baseFolder = folder, .storeFullPaths = true, .level = 9};
}

BackupOutcome RunFolderBackup(CKestruneDoc& doc, const std::string& folder, const std::string& archivePath,
                              RunObserver& observer, CancelEvent& cancel)
{
    BackupOutcome outcome;
    CZipEngine engine;
    if (!CreateBackupArchive(doc, engine, archivePath))
        return outcome;
    outcome.created = true;
    try {
        outcome.run = ExecuteRun(BackupRequest(engine, folder), observer, cancel);
    } catch (...) {
        doc.CloseZip(engine);
        throw;
    }
    doc.CloseZip(engine);
    return outcome;
}
