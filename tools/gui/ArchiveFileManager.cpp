// The archive file commands: the user's choice through the document's seam, the file work in the core.
#include "ArchiveFileManager.h"

#include "ArchiveFileCommands.h"
#include "CommandIds.h"
#include "KestruneDoc.h"
#include "RenameDlg.h"
#include "ZipException.h"

#include <exception>

namespace {

std::string AskTarget(CUserSeam& seam)
{
    return seam.SaveFileDialog("Create New Archive...", "zip", "archive1", "All Files (*.zip)|*.zip|");
}

// How a failure is reported: the box's caption and a first line naming what was to be done, since the
// failed file named below it may be either end of a move.
struct FailureReport {
    std::string caption, headline;
};

// The headline, then the files the operation could not handle, each with its reason.
void ShowErrors(CUserSeam& seam, const FailureReport& report, const ArchiveFileOutcome& outcome)
{
    if (outcome.succeeded || !outcome.ran)
        return;
    std::string text = report.headline;
    for (const FileOpError& error : outcome.errors)
        text += "\n" + error.path + ": " + error.reason;
    seam.MessageBox(text, report.caption, CUserSeam::buttonsOk, CUserSeam::iconStop);
}

ArchiveFileOutcome RunCommand(CKestruneDoc& doc, QWidget* frame, int command, FailureReport& report)
{
    const std::string source = doc.ArchivePath();
    CUserSeam& seam = doc.Seam();
    switch (command) {
    case ID_FILE_COPYARCHIVE: {
        const std::string target = AskTarget(seam);
        if (target.empty())
            return {};
        report = {"Error Copying File", "Cannot copy " + source + " to " + target + "."};
        return CopyArchiveFile(doc, target);
    }
    case ID_FILE_MOVEARCHIVE: {
        const std::string target = AskTarget(seam);
        if (target.empty())
            return {};
        report = {"Error Moving File", "Cannot move " + source + " to " + target + "."};
        return MoveArchiveFile(doc, target);
    }
    case ID_FILE_RENAMEARCHIVE: {
        CRenameDlg dlg(frame);
        dlg.fromName = dlg.toName = ArchiveFileName(doc);
        if (dlg.exec() != QDialog::Accepted || dlg.toName == dlg.fromName)
            return {};
        // An empty name has nothing to quote; the reason below says a name is needed.
        report = {"Error Renaming File",
                  "Cannot rename " + dlg.fromName + (dlg.toName.empty() ? "" : " to " + dlg.toName) + "."};
        return RenameArchiveFile(doc, dlg.toName);
    }
    case ID_FILE_DELETEARCHIVE:
        // Named, and Cancel by default: the file goes for good, not to the wastebasket.
        if (seam.MessageBox("Do you really want to Delete this archive ?\n\n" + source, std::string(),
                            CUserSeam::buttonsOkCancel | CUserSeam::defaultDecline) != CUserSeam::answerOk)
            return {};
        report = {"Error Deleting File", "Cannot delete " + source + "."};
        return DeleteArchiveFileForGood(doc);
    default:
        return {};
    }
}

} // namespace

void RunArchiveFileCommand(CKestruneDoc& doc, QWidget* frame, int command)
{
    if (!doc.Root())
        return;
    FailureReport report;
    try {
        const ArchiveFileOutcome outcome = RunCommand(doc, frame, command, report);
        ShowErrors(doc.Seam(), report, outcome);
    } catch (const std::exception& e) {
        // A copy, move or rename whose pending central directory could not be written first.
        doc.Seam().MessageBox(DescribeException(e), std::string(), CUserSeam::buttonsOk, CUserSeam::iconStop);
    }
}
