// The frame's tool commands over the headless tools and the progress dialog.
#include "ArchiveTools.h"

#include "ArchiveFileManager.h"
#include "FolderBackupCommand.h"
#include "HtmlFileList.h"
#include "KestruneDoc.h"
#include "OperationDlg.h"
#include "SfxBuilder.h"
#include "TimeToGetDialog.h"
#include "ZipException.h"

#include <exception>

namespace {

// File errors show the standard file-error text; anything else its own message.
void ShowFailure(CUserSeam& seam, const std::exception& e)
{
    seam.MessageBox(DescribeException(e), std::string(), CUserSeam::buttonsOk, CUserSeam::iconStop);
}

} // namespace

void CArchiveTools::TestArchive(QWidget* frame)
{
    COperationDlg dlg(frame);
    dlg.SetCaption("Testing ...");
    // The request carries a pointer to the document's own engine, not a copy, so that engine must
    // stay alive until exec() below returns.
    dlg.SetRun(m_doc.Seam(), TestRequest{.engine = &m_doc.EngineToChange()});
    dlg.exec();
}

void CArchiveTools::ExportHtmlList(QWidget* /*frame*/)
{
    const std::string path =
        m_doc.Seam().SaveFileDialog("Save Files List...", "htm", "fileslist", "All Files (*.htm)|*.htm|");
    // An empty path ends the command before anything is written.
    if (path.empty()) return;
    // Failures are shown here because an exception must not escape from a handler into Qt's event
    // loop.
    try {
        WriteHtmlFileList(m_doc, path);
    } catch (const std::exception& e) {
        ShowFailure(m_doc.Seam(), e);
    }
}

void CArchiveTools::CreateSfx(QWidget* /*frame*/)
{
    // The proposed name is derived from the open archive's path, unlike the fixed "fileslist" of
    // the HTML list.
    const std::string path = m_doc.Seam().SaveFileDialog("Where do you want to save output...", std::string(),
                                                         SfxProposedPath(m_doc.ArchivePath()), "All Files (*)|*|");
    if (path.empty()) return;
    // The leading :: is needed: inside this method a bare CreateSfx would find the member, whose
    // parameters don't fit, and not the builder function.
    try {
        ::CreateSfx(m_doc, path);
    } catch (const std::exception& e) {
        ShowFailure(m_doc.Seam(), e);
    }
}

void CArchiveTools::BackupFolder(QWidget* frame)
{
    RunFolderBackupCommand(m_doc, frame);
}

void CArchiveTools::DownloadTimeCalculator(QWidget* frame)
{
    // The dialog lives on the stack, which works because exec() returns only after it is closed.
    CTimeToGetDialog dlg(m_doc.Seam(), frame);
    dlg.exec();
}

void CArchiveTools::ManageArchiveFile(QWidget* frame, int command)
{
    // The command id is passed on unchanged; choosing between copy, move, rename and delete is
    // left to the called function.
    RunArchiveFileCommand(m_doc, frame, command);
}
