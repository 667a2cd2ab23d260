// CKestruneApp: the start-up sequence, the command line, the recent-file list and the document commands.
#include "KestruneApp.h"

#include "AboutDialog.h"
#include "ArchiveOperations.h"
#include "ArchiveTools.h"
#include "BarOperation.h"
#include "CommandIds.h"
#include "ContrastStyle.h"
#include "DroppedFiles.h"
#include "FavouritesDlgHost.h"
#include "KestruneView.h"
#include "MainFrame.h"
#include "SplashSetting.h"
#include "SplashWindow.h"
#include "TreeInfoBar.h"
#include "ZipException.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <exception>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kRecentSection = "Recent File List";
constexpr int kRecentCount = 4;

// File > Open shows every archive Kestrune reads; other formats are told by their content whatever the name,
// and these are the names they usually carry.
const char* const kOpenFilter =
    "Archives|*.zip;*.tar;*.tar.gz;*.tgz;*.tar.bz2;*.tbz2;*.tbz;*.tar.xz;*.txz;*.tar.zst;*.tzst;*.tar.lz;*.tar.lzma;"
    "*.tar.Z;*.7z;*.rar;*.iso;*.cpio;*.ar;*.deb;*.cab;*.lha;*.lzh;*.xar;*.gz;*.bz2;*.xz;*.zst;*.lz;*.lzma;*.Z|"
    "Kestrune Files (*.zip)|*.zip|All Files (*.*)|*|";

// A file the program may not write: no write permission for us, or no write bit at all (which root's
// access() check would overlook).
bool IsReadOnlyFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

} // namespace

CKestruneApp::CKestruneApp()
    : m_doc(std::make_unique<CKestruneDoc>(m_seam)), m_operations(std::make_unique<CArchiveOperations>())
{
}

CKestruneApp::~CKestruneApp()
{
    m_doc->RemoveFileListener(this);
    if (m_favourites)
        m_doc->RemoveFileListener(m_favourites.get());
    // The window goes first: its views are registered with the document.
    m_frame.reset();
}

void CKestruneApp::SetProfileNames()
{
    QCoreApplication::setOrganizationName("Kestrune");
    QCoreApplication::setApplicationName("Kestrune");
}

CKestruneApp::CommandLine CKestruneApp::ParseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    for (const QString& argument : arguments) {
        QString flag = argument;
        if (flag.startsWith('-') || flag.startsWith('/'))
            flag = flag.mid(flag.startsWith("--") ? 2 : 1);
        if (flag == "Embedding" || flag == "Automation") {
            line.showSplash = false;
            continue;
        }
        if (argument.startsWith('-'))
            continue; // switches of the toolkit or unknown ones name no file
        if (line.file.isEmpty())
            line.file = argument;
    }
    return line;
}

bool CKestruneApp::InitInstance(const QStringList& arguments)
{
    // Check boxes and radio buttons that stay visible under a dark palette, in every window.
    CContrastStyle::Install();
    SetProfileNames();
    LoadRecentFiles();

    const CommandLine line = ParseCommandLine(arguments);
    // Embedding or automation never shows one; otherwise the user's View-menu choice decides.
    EnableSplash(line.showSplash && SplashWanted());

    m_frame = std::make_unique<CMainFrame>(*m_doc, this);
    m_seam.SetOwner(m_frame.get());
    m_frame->SetRecentFiles(m_recent);
    // The views gather an operation's parameters; the wizards and the progress dialog run it.
    if (CKestruneView* list = m_frame->ContentsView())
        list->SetOperationsHost(m_operations.get());
    m_frame->TreeInfoBar()->SetOperationsHost(m_operations.get());
    m_tools = std::make_unique<CArchiveTools>(*m_doc);
    m_frame->SetTools(m_tools.get());
    // A favourite opens like File > Open after its dialog (it enters the recent-file list).
    m_favourites = std::make_unique<CFavouritesDlgHost>(
        [this](const std::string& path) { return OpenDocumentFile(QString::fromStdString(path)); });
    m_frame->OperationsBar()->SetFavouritesHost(m_favourites.get());
    // The recent-file list and the favourites follow the archive's file when it is moved, renamed or deleted.
    m_doc->AddFileListener(this);
    m_doc->AddFileListener(m_favourites.get());
    m_operations->Attach(*m_doc);
    m_dropped = std::make_unique<CDroppedFiles>(*m_doc, *m_operations,
                                                [this](const QString& path) { return OpenDocumentFile(path); });
    connect(m_frame.get(), &CMainFrame::filesDropped, this,
            [this](const CFileDrop& drop) { m_dropped->Take(drop, m_frame.get()); });

    if (line.file.isEmpty())
        FileNew();
    else if (!OpenDocumentFile(line.file))
        return false;

    m_frame->showMaximized();
    return true;
}

bool CKestruneApp::OnCommand(int id)
{
    switch (id) {
    case ID_FILE_NEW:
        FileNew();
        return true;
    case ID_FILE_OPEN:
        FileOpen();
        return true;
    case ID_FILE_SAVE:
        FileSave();
        return true;
    case ID_APP_ABOUT:
        ShowAbout();
        return true;
    case ID_APP_EXIT:
        if (m_frame)
            m_frame->close();
        return true;
    default:
        if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE4) {
            const int index = id - ID_FILE_MRU_FILE1;
            if (index < m_recent.size()) {
                const QString path = m_recent[index];
                // An entry that no longer opens leaves the list.
                if (!OpenDocumentFile(path))
                    RemoveFromRecentFiles(path);
            }
            return true;
        }
        return false;
    }
}

bool CKestruneApp::OpenDocumentFile(const QString& path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    if (!m_doc->OnOpenDocument(full.toStdString()))
        return false;
    AddToRecentFiles(full);
    return true;
}

bool CKestruneApp::FileNew()
{
    const bool created = m_doc->OnNewDocument();
    // The chosen name enters the recent-file list when the archive is there (AddToRecentFiles checks).
    if (!m_doc->PathName().empty())
        AddToRecentFiles(QString::fromStdString(m_doc->PathName()));
    return created;
}

bool CKestruneApp::FileOpen()
{
    const std::string path = m_seam.OpenFileDialog("Open", kOpenFilter);
    if (path.empty())
        return false;
    return OpenDocumentFile(QString::fromStdString(path));
}

bool CKestruneApp::FileSave()
{
    const std::string current = m_doc->PathName();
    if (current.empty() || IsReadOnlyFile(current)) {
        const std::string initial =
            current.empty() ? std::string("archive1")
                            : QFileInfo(QString::fromStdString(current)).completeBaseName().toStdString();
        const std::string path =
            m_seam.SaveFileDialog("Save As", "zip", initial, "Kestrune Files (*.zip)|*.zip|");
        if (path.empty())
            return false;
        m_doc->SetPathName(path);
    }
    try {
        const bool saved = m_doc->OnSaveDocument(m_doc->PathName());
        AddToRecentFiles(QString::fromStdString(m_doc->PathName())); // only once a file is there
        return saved;
    } catch (const std::exception& e) {
        m_seam.MessageBox(DescribeException(e), std::string(), CUserSeam::buttonsOk, CUserSeam::iconStop);
        return false;
    }
}

void CKestruneApp::ShowAbout()
{
    CAboutDialog about(m_frame.get());
    about.exec();
}

void CKestruneApp::LoadRecentFiles()
{
    QSettings settings;
    settings.beginGroup(kRecentSection);
    m_recent.clear();
    for (int i = 1; i <= kRecentCount; ++i) {
        const QString path = settings.value(QString("File%1").arg(i)).toString();
        if (!path.isEmpty())
            m_recent << path;
    }
}

void CKestruneApp::SaveRecentFiles() const
{
    QSettings settings;
    settings.remove(kRecentSection);
    settings.beginGroup(kRecentSection);
    for (int i = 0; i < m_recent.size(); ++i)
        settings.setValue(QString("File%1").arg(i + 1), m_recent[i]);
    settings.endGroup();
    settings.sync();
}

void CKestruneApp::AddToRecentFiles(const QString& path)
{
    // A name with no file behind it (a Save without an archive, a New that failed) would only fail later.
    if (!QFileInfo(path).isFile())
        return;
    m_recent.removeAll(path);
    m_recent.prepend(path);
    while (m_recent.size() > kRecentCount)
        m_recent.removeLast();
    RecentFilesChanged();
}

void CKestruneApp::RemoveFromRecentFiles(const QString& path)
{
    m_recent.removeAll(path);
    RecentFilesChanged();
}

void CKestruneApp::RecentFilesChanged()
{
    SaveRecentFiles();
    if (m_frame)
        m_frame->SetRecentFiles(m_recent);
}

void CKestruneApp::OnArchiveFileMoved(const std::string& from, const std::string& to)
{
    const QString oldPath = QString::fromStdString(from);
    const QString newPath = QString::fromStdString(to);
    if (!m_recent.contains(oldPath))
        return;
    // A move may replace a file the list names already: that entry now stands for this archive too.
    m_recent.removeAll(newPath);
    for (QString& path : m_recent)
        if (path == oldPath)
            path = newPath;
    RecentFilesChanged();
}

void CKestruneApp::OnArchiveFileDeleted(const std::string& path)
{
    if (m_recent.contains(QString::fromStdString(path)))
        RemoveFromRecentFiles(QString::fromStdString(path));
}
