#include "DesktopActions.h"

#include "ExtractDestination.h"
#include "ItemRequests.h"
#include "FolderPicker.h"
#include "GuiSeam.h"
#include "KestruneDoc.h"
#include "OperationDlg.h"

#include <QDir>
#include <QFileInfo>

#include <numeric>

namespace {

std::string Absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath().toStdString();
}

// Runs one request in the progress window; true when it ended clean on a sound archive. A run that did
// everything closes without a word (a file manager shows the result itself); questions, skips, failures and
// the damage found are still shown.
bool RunInProgressWindow(CUserSeam& seam, RunRequest request, const char* caption)
{
    COperationDlg dlg;
    dlg.SetCaption(caption);
    dlg.SetQuietWhenClean(true);
    dlg.SetRun(seam, std::move(request));
    dlg.exec();
    return dlg.Outcome().Clean() && dlg.Outcome().warnings.empty();
}

bool ExtractArchive(CGuiSeam& seam, const std::string& archive, const std::string& folder)
{
    CKestruneDoc doc(seam);
    if (!doc.OpenArchive(archive))
        return false; // the document has said why
    CZipEngine& engine = doc.EngineToChange();
    std::vector<uint32_t> all(engine.GetEntryCount());
    std::iota(all.begin(), all.end(), 0u);
    const std::string destination = ProposedDestination(engine, archive, folder);
    const bool clean = RunInProgressWindow(
        seam, ExtractRequest{.engine = &engine, .indexes = std::move(all), .destination = destination, .withFolders = true},
        "Extracting Files/folders");
    doc.CloseArchive();
    return clean;
}

bool AddToArchive(CGuiSeam& seam, const std::string& archive, const QStringList& items)
{
    CZipEngine engine;
    try {
        engine.Open(archive, QFileInfo::exists(QString::fromStdString(archive)) ? CZipEngine::zipOpen
                                                                                 : CZipEngine::zipCreate);
    } catch (const std::exception& e) {
        seam.MessageBox(archive + "\n" + e.what(), {}, CUserSeam::buttonsOk, CUserSeam::iconStop);
        return false;
    }
    std::vector<std::string> paths;
    for (const QString& item : items)
        paths.push_back(Absolute(item));
    bool clean = true;
    for (AddRequest& request : RequestsForItems(&engine, paths))
        clean = RunInProgressWindow(seam, std::move(request), "Adding Files/folders ...") && clean;
    try {
        engine.Close();
    } catch (const std::exception& e) {
        seam.MessageBox(archive + "\n" + e.what(), {}, CUserSeam::buttonsOk, CUserSeam::iconStop);
        return false;
    }
    return clean;
}

} // namespace

std::optional<int> RunDesktopAction(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return std::nullopt;
    const QString action = arguments.front();
    QStringList rest = arguments.mid(1);
    CGuiSeam seam;
    const auto usage = [&seam](const std::string& text) {
        seam.MessageBox(text, {}, CUserSeam::buttonsOk, CUserSeam::iconStop);
        return 2;
    };
    bool clean = true;
    if (action == "--extract-here" || action == "--extract-to" || action == "--extract-ask") {
        std::string folder;
        if (action == "--extract-to") {
            if (rest.isEmpty())
                return usage("--extract-to needs a folder and at least one archive");
            folder = Absolute(rest.takeFirst());
        } else if (action == "--extract-ask") {
            const std::string start = rest.isEmpty() ? std::string() : QFileInfo(rest.front()).absolutePath().toStdString();
            if (!CFolderPicker("Choose the destinatio folder", start).Pick(nullptr, folder))
                return 1;
        }
        if (rest.isEmpty())
            return usage("No archive to extract was named");
        for (const QString& archive : rest)
            clean = ExtractArchive(seam, Absolute(archive), folder) && clean;
    } else if (action == "--add-to" || action == "--compress") {
        if (action == "--add-to" && rest.size() < 2)
            return usage("--add-to needs an archive and at least one file");
        if (rest.isEmpty())
            return usage("No file to compress was named");
        std::string archive;
        if (action == "--add-to")
            archive = Absolute(rest.takeFirst());
        else
            archive = ProposedArchiveName(QFileInfo(rest.front()).absolutePath().toStdString(), Absolute(rest.front()),
                                          rest.size() == 1);
        clean = AddToArchive(seam, archive, rest);
    } else {
        return std::nullopt;
    }
    return clean ? 0 : 1;
}
