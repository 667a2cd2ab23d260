#include "ConvertCommand.h"

#include "ConvertDlg.h"
#include "ExtractDestination.h"
#include "KestruneDoc.h"
#include "OperationDlg.h"

#include <QFileInfo>

void RunConvertToZip(CKestruneDoc& doc, QWidget* frame)
{
    CConvertDlg ask(doc.Seam(), ProposedZipPath(doc.ArchivePath()), frame);
    if (ask.exec() != QDialog::Accepted)
        return;
    const std::string output = ask.Output();
    bool written = false;
    {
        // The dialog's worker has ended once the dialog is gone; the archive is then the document's again.
        COperationDlg run(frame);
        run.SetCaption("Converting ...");
        run.SetRun(doc.Seam(), ConvertRequest{.engine = &doc.EngineToChange(),
                                              .output = output,
                                              .level = ask.Level(),
                                              .password = ask.Password(),
                                              .encryptWithAes = ask.EncryptWithAes()});
        run.exec();
        const RunOutcome& outcome = run.Outcome();
        written = outcome.Clean() && outcome.counts.done == outcome.counts.Total();
    }
    // A run that did not convert everything wrote nothing, and its dialog said why.
    if (!written)
        return;
    const std::string name = QFileInfo(QString::fromStdString(output)).fileName().toStdString();
    if (doc.Seam().MessageBox("'" + name + "' is written.\n\nOpen it now?", "Convert to ZIP",
                              CUserSeam::buttonsYesNo, CUserSeam::iconQuestion) != CUserSeam::answerYes)
        return;
    doc.CloseArchive();
    if (!doc.OpenArchive(output))
        doc.UpdateAllViews(nullptr, hintArchiveChanged);
}
