// CArchiveOperations: what each operation asks before its run, and the run in the progress dialog.
#include "ArchiveOperations.h"

#include "AddChoicePage.h"
#include "AddFilesPage.h"
#include "AddFolderPage.h"
#include "AddOptionsPage.h"
#include "AddPasswordDlg.h"
#include "ArchiveScratch.h"
#include "EntryOpener.h"
#include "ExtractDestination.h"
#include "ExtractPage.h"
#include "ItemRequests.h"
#include "GuiSeam.h"
#include "KestruneDoc.h"
#include "OperationDlg.h"
#include "PropertiesDialog.h"
#include "PropertiesText.h"
#include "QuickViewDialog.h"
#include "RecentDestinations.h"
#include "WizardHost.h"

#include "ByteSizeText.h"
#include "EntryTimeText.h"
#include "FileIcons.h"

#include <QApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>

#include <exception>

namespace {

// Counts the entries of the current folder's child of that exact name, as a selected folder row stands for.
void CountChildFolder(const CKestruneDoc& doc, const std::string& name, CPropertiesCounts& counts)
{
    const CFolderNode* current = doc.CurrentFolder();
    if (!current)
        return;
    for (const auto& child : current->Children()) {
        if (child->Name() != name)
            continue;
        std::vector<uint32_t> indexes;
        doc.CollectFolderIndexes(indexes, child.get());
        counts.AddIndexes(doc.Engine(), indexes);
        return;
    }
}

} // namespace

void CArchiveOperations::RunExtract(CKestruneDoc& doc, QWidget* parent, const std::vector<uint32_t>& indexes)
{
    CExtractPage page;
    // Proposed: with the stored folders, beside the archive in a new folder named after it unless everything
    // lies under one top folder; either way what comes out lands in one folder and nothing is written over.
    page.fullPath = 1;
    page.proposedWithPaths = ProposedDestination(doc.Engine(), doc.ArchivePath());
    page.proposedFlat = ProposedDestination(doc.Engine(), doc.ArchivePath(), {}, false);
    page.destination = page.proposedWithPaths;
    page.recent = RecentDestinations();
    {
        CDynDialogEx wizard(doc.Seam(), parent);
        wizard.AddPage(&page, CExtractPage::kId);
        if (wizard.exec() != CDynDialogEx::resultFinish)
            return;
    }
    COperationDlg dlg(parent);
    dlg.SetCaption("Extracting Files/folders");
    RememberDestination(page.destination);
    dlg.SetRun(doc.Seam(), ExtractRequest{.engine = &doc.EngineToChange(),
                                          .indexes = indexes,
                                          .destination = page.destination,
                                          .withFolders = page.fullPath != 0,
                                          .overwriteExisting = page.overwrite != 0});
    dlg.exec();
    // A run that wrote nothing leaves no folder to open.
    const QString folder = QString::fromStdString(page.destination);
    if (page.openWhenDone != 0 && !dlg.Outcome().cancelled && !dlg.Outcome().stopped && QFileInfo(folder).isDir())
        CGuiSeam::OpenUrl(QUrl::fromLocalFile(folder));
}

void CArchiveOperations::RunDelete(CKestruneDoc& doc, QWidget* parent, const std::string& caption,
                                   const std::vector<uint32_t>& indexes)
{
    COperationDlg dlg(parent);
    dlg.SetCaption(caption);
    dlg.SetRun(doc.Seam(), DeleteRequest{.engine = &doc.EngineToChange(), .indexes = indexes});
    dlg.exec();
}

bool CArchiveOperations::RunAdd(CKestruneDoc& doc, QWidget* parent)
{
    // Every Add starts from the pages' initial values.
    CAddChoicePage choicePage;
    CAddFilesPage filesPage;
    CAddFolderPage folderPage;
    CAddOptionsPage optionsPage;
    // Into the folder shown: the items land where the user is looking, and the last page says so.
    for (const std::string& name : doc.FolderPath(doc.CurrentFolder()))
        optionsPage.intoFolder += name + "/";
    {
        CDynDialogEx wizard(doc.Seam(), parent);
        wizard.AddPage(&choicePage, CAddChoicePage::kId);
        wizard.AddPage(&filesPage, CAddFilesPage::kId);
        wizard.AddPage(&folderPage, CAddFolderPage::kId);
        wizard.AddPage(&optionsPage, CAddOptionsPage::kId);
        if (wizard.exec() != CDynDialogEx::resultFinish)
            return false;
    }
    // One password for the whole run, typed twice; the question per file only when chosen in it.
    std::string password;
    bool askEach = false;
    if (optionsPage.usePassword != 0 && !CAddPasswordDlg::Ask(parent, password, askEach))
        return false;
    COperationDlg dlg(parent);
    dlg.SetCaption("Adding Files/folders ...");
    const bool folderChosen = choicePage.choice != 0;
    dlg.SetRun(doc.Seam(),
               AddRequest{.engine = &doc.EngineToChange(),
                          .paths = folderChosen ? std::vector<std::string>{folderPage.folder} : filesPage.paths,
                          .baseFolder = folderChosen ? folderPage.folder : std::string(),
                          .intoFolder = optionsPage.intoFolder,
                          .storeFullPaths = optionsPage.fullPath != 0,
                          .level = optionsPage.level,
                          .password = std::move(password),
                          .askPasswordPerItem = optionsPage.usePassword != 0 && askEach,
                          .encryptWithAes = optionsPage.usePassword != 0 && optionsPage.aesEncryption != 0});
    dlg.exec();
    return true;
}

void CArchiveOperations::RunProperties(CKestruneDoc& doc, QWidget* parent, const std::vector<CSelectedRow>& rows)
{
    if (rows.empty())
        return;
    CPropertiesCounts counts;
    std::string shownName;
    bool isFolder = false;
    uint32_t shownIndex = 0;
    for (const CSelectedRow& row : rows) {
        EntryInfo info;
        if (row.entryIndex >= 0 && doc.Engine().GetEntryInfo(uint32_t(row.entryIndex), info) && !info.isFolder) {
            shownName = row.name;
            shownIndex = uint32_t(row.entryIndex);
            isFolder = false;
            counts.Add(info);
            continue;
        }
        // A folder row, with or without an entry of its own, counts everything beneath it.
        isFolder = true;
        shownName = row.name;
        if (row.entryIndex >= 0)
            shownIndex = uint32_t(row.entryIndex);
        CountChildFolder(doc, row.name, counts);
    }

    CPropertiesDialog dlg(parent);
    // What another format does not record is left blank rather than shown as 0.
    dlg.compressedSize = counts.compressedKnown ? ByteSizeText(counts.compressed) : std::string();
    dlg.commentReadOnly = !doc.CanChange();
    dlg.uncompressedSize = ByteSizeText(counts.uncompressed);
    dlg.contains = ContainsText(counts);
    dlg.encrypted = EncryptedText(counts);
    if (rows.size() > 1) {
        dlg.caption += " - Multiple selected";
        dlg.name = "Multiple selected";
        dlg.type = "Multiple Types";
        // The program's icon, as its main window carries it.
        dlg.icon = parent && !parent->window()->windowIcon().isNull() ? parent->window()->windowIcon()
                                                                       : QApplication::windowIcon();
        dlg.folderLayout = true;
        dlg.exec();
        return;
    }
    CFileIcons& icons = CFileIcons::Instance();
    const QString name = QString::fromStdString(shownName);
    dlg.type = (isFolder ? icons.FolderType() : icons.FileType(name)).toStdString();
    dlg.icon = isFolder ? icons.FolderIcon() : icons.FileIcon(name);
    dlg.folderLayout = isFolder;
    dlg.name = shownName;
    dlg.caption += " - " + shownName;
    if (counts.compressedKnown)
        dlg.ratio = RatioText(counts.compressed, counts.uncompressed);
    EntryInfo info;
    if (doc.Engine().GetEntryInfo(shownIndex, info)) {
        dlg.modificationDate = EntryTimeText(info.modTime).toStdString();
        if (info.zipRecord)
            dlg.crc = CrcText(info.crc);
        dlg.externalAttributes = ExternalAttributesText(info);
        dlg.comment = info.comment;
    }
    if (dlg.exec() != QDialog::Accepted || isFolder || !doc.CanChange())
        return;
    // The comment is written back on every OK, and the central directory at once.
    try {
        doc.EngineToChange().SetEntryComment(shownIndex, dlg.comment);
        doc.OnSaveDocument(doc.ArchivePath());
    } catch (const std::exception& e) {
        doc.Seam().MessageBox(e.what());
    }
}

void CArchiveOperations::RunFolderProperties(CKestruneDoc& doc, QWidget* parent, CFolderNode* folder)
{
    if (!folder)
        return;
    std::vector<uint32_t> indexes;
    doc.CollectFolderIndexes(indexes, folder);
    CPropertiesCounts counts;
    counts.AddIndexes(doc.Engine(), indexes);
    CPropertiesDialog dlg(parent);
    dlg.folderLayout = true;
    dlg.type = CFileIcons::Instance().FolderType().toStdString();
    dlg.icon = CFileIcons::Instance().FolderIcon();
    dlg.contains = ContainsText(counts);
    dlg.encrypted = EncryptedText(counts);
    dlg.name = folder->Name();
    dlg.caption += " - " + folder->Name();
    dlg.compressedSize = counts.compressedKnown ? ByteSizeText(counts.compressed) : std::string();
    dlg.uncompressedSize = ByteSizeText(counts.uncompressed);
    dlg.exec();
}

CArchiveOperations::CArchiveOperations()
    : m_scratch(std::make_unique<CArchiveScratch>()), m_opener(std::make_unique<CEntryOpener>(*m_scratch))
{
}

void CArchiveOperations::Attach(CKestruneDoc& doc)
{
    m_scratch->Attach(doc);
}

std::vector<std::string> CArchiveOperations::ExtractForDrag(CKestruneDoc& doc, QWidget* parent,
                                                            const std::vector<uint32_t>& indexes,
                                                            const std::vector<std::string>& rowPaths)
{
    if (indexes.empty())
        return {};
    const QString folder = m_scratch->NewFolder(doc);
    if (folder.isEmpty()) {
        doc.Seam().MessageBox("No temporary folder could be made for the dragged files");
        return {};
    }
    COperationDlg dlg(parent);
    dlg.SetCaption("Extracting Files/folders");
    dlg.SetQuietWhenClean(true);
    dlg.SetRun(doc.Seam(), ExtractRequest{.engine = &doc.EngineToChange(),
                                          .indexes = indexes,
                                          .destination = folder.toStdString(),
                                          .withFolders = true,
                                          .overwriteExisting = true});
    dlg.exec();
    if (dlg.Outcome().cancelled)
        return {};
    // The rows lie where their full paths put them; what was not written is not offered.
    std::vector<std::string> paths;
    for (const std::string& rowPath : rowPaths) {
        const QString path = folder + '/' + QString::fromStdString(rowPath);
        if (QFileInfo::exists(path))
            paths.push_back(path.toStdString());
    }
    return paths;
}

bool CArchiveOperations::AddDropped(CKestruneDoc& doc, QWidget* parent, const std::vector<std::string>& paths,
                                    const std::string& intoFolder)
{
    std::vector<AddRequest> requests = RequestsForItems(&doc.EngineToChange(), paths, intoFolder);
    for (AddRequest& request : requests) {
        COperationDlg dlg(parent);
        dlg.SetCaption("Adding Files/folders ...");
        dlg.SetRun(doc.Seam(), std::move(request));
        dlg.exec();
        if (dlg.Outcome().cancelled)
            break;
    }
    return !requests.empty();
}

CArchiveOperations::~CArchiveOperations() = default;

void CArchiveOperations::RunOpenEntry(CKestruneDoc& doc, QWidget* parent, uint32_t index, bool chooseProgram)
{
    QString program;
    if (chooseProgram) {
        // The program's name or path (with arguments of its own if wanted), run with the copy's path as its
        // last argument; no shell in between.
        bool ok = false;
        program = QInputDialog::getText(parent, QStringLiteral("Open With"),
                                        QStringLiteral("Program to open the file with:"), QLineEdit::Normal,
                                        QString(), &ok)
                      .trimmed();
        if (!ok || program.isEmpty())
            return;
    }
    m_opener->Open(doc, parent, index, program);
}

void CArchiveOperations::RunQuickView(CKestruneDoc& doc, QWidget* parent, uint32_t index)
{
    EntryInfo info;
    if (!doc.Engine().GetEntryInfo(index, info))
        return;
    if (info.isFolder) {
        doc.Seam().MessageBox("Please select a file");
        return;
    }
    CQuickViewDialog dlg(parent);
    if (dlg.LoadAsking(doc.EngineToChange(), index, doc.Seam()))
        dlg.exec();
}
