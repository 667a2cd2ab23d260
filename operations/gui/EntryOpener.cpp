#include "EntryOpener.h"

#include "ArchiveScratch.h"
#include "DocumentRefresh.h"
#include "GuiSeam.h"
#include "KestruneDoc.h"
#include "OperationDlg.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTimer>
#include <QUrl>

namespace {

QByteArray Digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

} // namespace

CEntryOpener::CEntryOpener(CArchiveScratch& scratch) : m_scratch(scratch), m_pause(std::make_unique<QTimer>())
{
    m_scratch.SetOnRemoved([this] { Forget(); });
    // Editors write a file in several steps: the question waits until the writing has stopped.
    m_pause->setSingleShot(true);
    m_pause->setInterval(700);
    connect(m_pause.get(), &QTimer::timeout, this, &CEntryOpener::CheckChangesNow);
}

CEntryOpener::~CEntryOpener() = default;

CEntryOpener::Hook& CEntryOpener::TestHook()
{
    static Hook hook;
    return hook;
}

void CEntryOpener::Forget()
{
    // The copies are gone with their folder: nothing is left to watch.
    m_opened.clear();
    m_watcher.reset();
    m_doc = nullptr;
}

bool CEntryOpener::Open(CKestruneDoc& doc, QWidget* parent, uint32_t index, const QString& program)
{
    EntryInfo info;
    if (!doc.Engine().GetEntryInfo(index, info) || info.isFolder)
        return false;
    const QString copies = m_scratch.NewFolder(doc);
    if (copies.isEmpty()) {
        doc.Seam().MessageBox("No temporary folder could be made to open '" + info.fileName + "'");
        return false;
    }
    if (!m_watcher) {
        m_watcher = std::make_unique<QFileSystemWatcher>();
        connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this, &CEntryOpener::OnChanged);
    }
    m_doc = &doc;
    m_parent = parent;
    const std::string folder = copies.toStdString();
    COperationDlg extract(parent);
    extract.SetCaption("Extracting Files/folders");
    extract.SetQuietWhenClean(true);
    extract.SetRun(doc.Seam(), ExtractRequest{.engine = &doc.EngineToChange(),
                                                 .indexes = {index},
                                                 .destination = folder,
                                                 .withFolders = true,
                                                 .overwriteExisting = true});
    extract.exec();
    if (!extract.Outcome().AllDone())
        return false; // skipped (no password) or failed: the dialog has said so

    const QString path = QString::fromStdString(doc.Engine().GetExtractPath(info.fileName, folder, true));
    // An archive that is only read takes no changes back: the copy opens read-only, so that its program
    // says so before any work is typed into it, and it is not watched.
    const bool takesBack = doc.CanChange();
    if (!takesBack && !info.isSymlink)
        QFile::setPermissions(path, QFile::permissions(path) &
                                        ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther));
    bool started = false;
    if (TestHook())
        started = TestHook()(path, program);
    else if (program.isEmpty())
        started = CGuiSeam::OpenUrl(QUrl::fromLocalFile(path));
    else {
        // "code --wait" names a program and its own arguments; no shell reads any of it.
        QStringList words = QProcess::splitCommand(program);
        const QString executable = words.isEmpty() ? program : words.takeFirst();
        started = QProcess::startDetached(executable, words << path);
    }
    if (!started) {
        doc.Seam().MessageBox("No application could open '" + info.fileName + "'");
        return false;
    }
    if (takesBack) {
        m_opened[path] = Opened{info.fileName, copies, Digest(path)};
        m_watcher->addPath(path);
    }
    return true;
}

void CEntryOpener::OnChanged(const QString& path)
{
    // A save by rename ends the watch on the old file: watch the new one under the same name.
    if (m_watcher && !m_watcher->files().contains(path) && QFile::exists(path))
        m_watcher->addPath(path);
    m_pause->start();
}

void CEntryOpener::CheckChangesNow()
{
    if (m_asking || !m_doc || !m_doc->Root())
        return;
    m_asking = true;
    for (auto& [path, opened] : m_opened) {
        const QByteArray now = Digest(path);
        if (now.isEmpty() || now == opened.digest)
            continue;
        opened.digest = now; // asked once per change, whatever the answer
        const int answer = m_doc->Seam().MessageBox("Update '" + opened.entryName + "' in the archive?", {},
                                                    CUserSeam::buttonsYesNo, CUserSeam::iconQuestion);
        if (answer != CUserSeam::answerYes)
            continue;
        AddRequest request{.engine = &m_doc->EngineToChange(),
                           .paths = {path.toStdString()},
                           .baseFolder = opened.folder.toStdString(),
                           .level = 6,
                           .replaceWithoutAsking = true}; // the question above was it
        COperationDlg add(m_parent);
        add.SetCaption("Adding Files/folders ...");
        add.SetQuietWhenClean(true);
        add.SetRun(m_doc->Seam(), std::move(request));
        add.exec();
        ReopenArchive(*m_doc);
    }
    m_asking = false;
}
