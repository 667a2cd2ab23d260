// Folder backup: a whole folder packed into a new archive by its own engine, the document's archive untouched.
#include "FolderBackup.h"

#include "FileUtil.h"
#include "KestruneDoc.h"
#include "ZipEngine.h"

BackupOutcome RunFolderBackup(CKestruneDoc& doc, const std::string& folder, const std::string& archivePath,
                              RunObserver& observer, CancelEvent& cancel)
{
    BackupOutcome outcome;
    CZipEngine engine;
    // The engine creates only new files; replacing was agreed to in the save dialog, as for New.
    if (FileExists(archivePath) == 1)
        doc.DeleteArchiveFile(archivePath);
    if (!doc.OpenZip(engine, archivePath, CZipEngine::zipCreate, 0))
        return outcome;
    outcome.created = true;

    OperationParams params;
    params.kind = 'a';
    params.document = &doc;
    params.engine = &engine;
    params.paths = {folder, folder};
    params.option1 = 1;
    params.option2 = 9;
    params.option3 = 0;
    try {
        outcome.run = ExecuteRun(params, observer, cancel);
    } catch (...) {
        doc.CloseZip(engine);
        throw;
    }
    doc.CloseZip(engine);
    return outcome;
}
