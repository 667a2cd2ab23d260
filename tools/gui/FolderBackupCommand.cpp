// Folder backup from the window: folder picker, save dialog, then the add run in the progress dialog.
#include "FolderBackupCommand.h"

#include "FolderBackup.h"
#include "FolderPicker.h"
#include "KestruneDoc.h"
#include "OperationDlg.h"
#include "ZipEngine.h"

void RunFolderBackupCommand(CKestruneDoc& doc, QWidget* frame)
{
    std::string folder;
    if (!CFolderPicker("Choose a folder to backup", std::string()).Pick(frame, folder))
        return;
    const std::string archive = doc.Seam().SaveFileDialog("Where do you want to save output...", "zip", "backup1",
                                                          "All Files (*.zip)|*.zip|");
    if (archive.empty())
        return;

    CZipEngine engine;
    if (!CreateBackupArchive(doc, engine, archive))
        return; // the open policy said why; no run starts
    {
        // The dialog's worker has ended once the dialog is gone, so closing below is the engine's only user.
        COperationDlg dlg(frame);
        dlg.SetCaption("Backup Archive ...");
        dlg.SetRun(doc.Seam(), BackupRequest(engine, folder));
        dlg.exec();
    }
    doc.CloseZip(engine);
}
