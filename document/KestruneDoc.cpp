// CKestruneDoc: creating, opening and closing the archive, its open policy and its folder tree.
#include "KestruneDoc.h"

#include "FileUtil.h"
#include "OpenFailureText.h"
#include "ZipException.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kRetryText = "The central directory was not found in the archive. If you're trying to open a "
                               "multi-disk archive, make sure you have inserted the last disk. Retry?";

bool IsJar(const std::string& path)
{
    return EqualsNoCase(SplitPath(path).extension, "jar");
}

// The readability check before an open: the file must open for reading and must not be a folder.
// Returns 0 when readable, else the errno that says why not.
int CheckReadable(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno ? errno : EACCES;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    ::close(fd);
    return err;
}

} // namespace

CKestruneDoc::CKestruneDoc(CUserSeam& seam) : m_seam(seam) {}

CKestruneDoc::~CKestruneDoc()
{
    // Closing writes the central directory; nothing may escape a destructor.
    try {
        CloseArchive();
    } catch (...) {
    }
}

bool CKestruneDoc::OnNewDocument()
{
    const bool hadArchive = m_root != nullptr;
    DeleteContents();
    m_pathName.clear();

    if (!m_started) {
        m_started = true;
        return true;
    }

    const std::string path =
        m_seam.SaveFileDialog("Create New Archive...", "zip", "archive1", "All Files (*.zip)|*.zip|");
    if (path.empty()) {
        // The archive that was open is gone; the views must drop what they hold of it.
        if (hadArchive)
            UpdateAllViews(nullptr, hintArchiveChanged);
        return false;
    }
    m_pathName = path; // recorded even when creating the archive then fails

    if (FileExists(path) == 1)
        DeleteArchiveFile(path);

    if (!OpenZip(m_engine, path, CZipEngine::zipCreate, 0)) {
        if (hadArchive)
            UpdateAllViews(nullptr, hintArchiveChanged);
        return false;
    }
    BuildFolderTree();
    m_archivePath = path;
    UpdateAllViews(nullptr, hintArchiveChanged);
    return true;
}

bool CKestruneDoc::OnOpenDocument(const std::string& path)
{
    if (int err = CheckReadable(path)) {
        CFileException e(CFileException::CauseFromErrno(err), err, path);
        m_openFailure = e.GetErrorMessage();
        m_seam.MessageBox(m_openFailure);
        return false;
    }
    const bool hadArchive = m_root != nullptr;
    DeleteContents();
    if (OpenArchive(path)) {
        m_pathName = path;
        return true;
    }
    if (hadArchive)
        UpdateAllViews(nullptr, hintArchiveChanged);
    return false;
}

bool CKestruneDoc::OnSaveDocument(const std::string& /*path*/)
{
    if (!m_engine.IsClosed(true))
        m_engine.Flush();
    return true;
}

bool CKestruneDoc::SaveModified()
{
    return OnSaveDocument({});
}

void CKestruneDoc::DeleteContents()
{
    CloseArchive();
}

void CKestruneDoc::OnCloseDocument()
{
    CloseArchive();
}

bool CKestruneDoc::OpenArchive(const std::string& path, bool withTree)
{
    // Open does nothing on an engine that is still open; an archive left open would be shown under
    // the new path, so close it first.
    if (!m_engine.IsClosed(true) || m_root)
        CloseArchive();

    m_started = true;
    m_archivePath = path;
    m_openNotices.clear();
    if (!OpenZip(m_engine, path, CZipEngine::zipOpen, 0))
        return false;
    // A journal left alone comes first: what stands may be a change cut short, which explains the damage.
    const std::string journal = m_engine.GetJournalNotice();
    if (!journal.empty())
        m_openNotices.push_back(journal);
    const std::string damage = CZipEngine::DamageLine(m_engine.GetOpenWarnings());
    if (!damage.empty())
        m_openNotices.push_back(damage);
    ++m_openCount;
    if (withTree)
        BuildFolderTree();
    UpdateAllViews(nullptr, hintArchiveChanged);
    return true;
}

bool CKestruneDoc::ReadsAsArchive(const std::string& path, std::string& reason, std::string* otherFormat)
{
    if (int err = CheckReadable(path)) {
        reason = CFileException(CFileException::CauseFromErrno(err), err, path).GetErrorMessage();
        return false;
    }
    CZipEngine engine;
    try {
        engine.Open(path, CZipEngine::zipOpenReadOnly, 0);
        if (otherFormat)
            *otherFormat = engine.IsOtherFormat() ? engine.GetFormatName() : std::string();
        engine.Close(CZipEngine::afterAbandon);
        return true;
    } catch (const std::exception& e) {
        // An archive whose names are encrypted is one all the same: opening it asks for its password.
        const auto* zip = dynamic_cast<const CZipException*>(&e);
        if (zip && zip->m_iCause == CZipException::badPassword)
            return true;
        reason = DescribeException(e);
        return false;
    }
}

void CKestruneDoc::CloseArchive()
{
    // A failed flush is not final: Close(0) below writes the central directory again and
    // CloseZip reports it when that fails too.
    try {
        SaveModified();
    } catch (const std::exception&) {
    }
    CloseZip(m_engine);
    m_current = nullptr;
    m_root.reset();
    m_openNotices.clear();
}

bool CKestruneDoc::OpenZip(CZipEngine& engine, const std::string& path, int mode, uint64_t volumeSize)
{
    engine.m_openFlag = 1;
    bool reportFailure = true;
    m_openFailure.clear();
    std::string triedPassword;
    struct Wipe {
        std::string& text;
        ~Wipe() { explicit_bzero(text.data(), text.size()); }
    } wipe{triedPassword};
    // A long listing is shown while it lasts, and the showing ends with the open, however it ends.
    engine.SetOpenProgress([this, &path](uint64_t done, uint64_t total) { return m_seam.OpenProgress(path, done, total); });
    struct EndProgress {
        CZipEngine& engine;
        CUserSeam& seam;
        const std::string& path;
        ~EndProgress()
        {
            engine.SetOpenProgress(nullptr);
            seam.OpenProgress(path, 0, 0);
        }
    } endProgress{engine, m_seam, path};
    for (;;) {
        try {
            engine.SetBufferSizes(1500000, 16384, 32768);
            engine.Open(path, mode, volumeSize);
            // Set on every open so a later archive on the same engine gets its CRC checks back.
            engine.SetIgnoreCrc(IsJar(path));
            m_openFailure.clear();
            return true;
        } catch (const CFileException& e) {
            m_openFailure = e.GetErrorMessage();
            // Read-only or write-locked archives open read-only.
            if (mode == CZipEngine::zipOpen &&
                (e.m_cause == CFileException::accessDenied || e.m_cause == CFileException::readOnlyFileSystem ||
                 e.m_sysError == EROFS)) {
                mode = CZipEngine::zipOpenReadOnly;
                continue;
            }
        } catch (const CZipException& e) {
            m_openFailure = e.GetErrorMessage();
            if (e.m_iCause == CZipException::abortedAction) reportFailure = false; // the user's own cancel
            if (e.m_iCause == CZipException::badPassword && mode != CZipEngine::zipCreate &&
                AskOpenPassword(engine, path, triedPassword))
                continue;
            if (mode == CZipEngine::zipOpen && e.m_iCause == CZipException::cdirNotFound && IsRemovableDrive(path)) {
                if (m_seam.MessageBox(kRetryText, {}, CUserSeam::buttonsYesNo, CUserSeam::iconWarning) ==
                    CUserSeam::answerYes) {
                    try {
                        engine.Close(CZipEngine::afterAbandon);
                    } catch (const std::exception&) {
                    }
                    continue;
                }
                reportFailure = false;
            }
        } catch (const std::exception& e) {
            m_openFailure = DescribeException(e);
        }
        break;
    }
    engine.m_openFlag = 0;
    if (reportFailure && m_openFailureBox)
        m_seam.MessageBox(OpenFailureText(path, m_openFailure), "FAILED", CUserSeam::buttonsOk,
                          CUserSeam::iconStop);
    return false;
}

bool CKestruneDoc::AskOpenPassword(CZipEngine& engine, const std::string& path, std::string& tried)
{
    // Asked again only after a password was tried; the same answer twice (standard input has only one) stops.
    std::string password;
    const bool afterWrong = !tried.empty();
    if (!m_seam.AskArchivePassword(path, afterWrong, password) || password.empty() || password == tried) {
        explicit_bzero(password.data(), password.size());
        return false;
    }
    const bool taken = engine.SetPassword(password.c_str());
    tried.swap(password);
    explicit_bzero(password.data(), password.size());
    if (!taken) m_openFailure = "the password holds characters outside ASCII, which this program cannot use";
    return taken;
}

void CKestruneDoc::CloseZip(CZipEngine& engine)
{
    if (!engine.m_openFlag)
        return;
    try {
        engine.Close(CZipEngine::afterNormal);
    } catch (const std::exception& e) {
        // The central directory could not be written: the archive is abandoned, and the user is told
        // so rather than losing the changes unseen.
        try {
            engine.Close(CZipEngine::afterAbandon);
        } catch (const std::exception&) {
        }
        m_seam.MessageBox(DescribeException(e), {}, CUserSeam::buttonsOk, CUserSeam::iconStop);
    }
}

void CKestruneDoc::BuildFolderTree()
{
    m_current = nullptr;
    const uint32_t count = m_engine.GetEntryCount();
    EntryInfo info;
    // A file name held more than once lists each later copy as "a (2).txt", ...: none hides another. The
    // numbers are looked for only once the tree has met a name twice, so other archives open as fast as ever.
    const auto fill = [&](const std::vector<CZipEngine::RepeatedName>& repeated) {
        m_root = std::make_unique<CFolderNode>();
        bool allNew = true;
        auto next = repeated.begin();
        for (uint32_t i = 0; i < count; ++i) {
            if (!m_engine.GetEntryInfo(i, info))
                continue;
            if (next != repeated.end() && next->index == i)
                info.fileName = CZipEngine::NumberedName(info.fileName, (next++)->number);
            allNew = AddToFolderTree(info.fileName, info.isFolder, static_cast<int>(i)) && allNew;
        }
        return allNew;
    };
    if (!fill({}))
        fill(m_engine.GetRepeatedNames());
    // The old tree is gone; the current folder must not point into it.
    m_current = m_root.get();
}

bool CKestruneDoc::AddToFolderTree(const std::string& path, bool isFolder, int index)
{
    if (!m_root)
        m_root = std::make_unique<CFolderNode>();
    // Every part followed by '/' is a folder, and so is the last part of a folder's own entry (with or
    // without its '/'). The name is walked in place: a million entries make no copy of theirs.
    CFolderNode* node = m_root.get();
    std::string_view rest(path);
    for (;;) {
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos && !isFolder)
            break;
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (!part.empty()) { // "a//b" and a leading '/' name no folder of their own
            CFolderNode* child = node->FindChildNoCase(part);
            node = child ? child : node->AddChild(part);
        }
        if (slash == std::string_view::npos)
            break;
    }

    if (!isFolder)
        return node->Files().Set(std::string(rest), index);
    node->SetEntryIndex(index);
    return true;
}

void CKestruneDoc::CollectFolderIndexes(std::vector<uint32_t>& indexes, const CFolderNode* folder) const
{
    if (!folder)
        return;
    if (folder->EntryIndex() != -1)
        indexes.push_back(static_cast<uint32_t>(folder->EntryIndex()));
    folder->Files().ForEach([&](const CFileRecord& r) { indexes.push_back(static_cast<uint32_t>(r.index)); });
    for (const auto& child : folder->Children())
        CollectFolderIndexes(indexes, child.get());
}

bool CKestruneDoc::DeleteArchiveFile(const std::string& path)
{
    if (path.empty())
        return false;
    try {
        return RemoveFile(path, true);
    } catch (const std::exception&) {
        return false;
    }
}

void CKestruneDoc::AddView(CDocView* view)
{
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CKestruneDoc::RemoveView(CDocView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CKestruneDoc::UpdateAllViews(CDocView* sender, int hint, const void* hintObject)
{
    // A copy: a view may add or remove views while it handles the hint.
    const std::vector<CDocView*> views = m_views;
    for (CDocView* view : views)
        if (view != sender)
            view->OnUpdate(sender, hint, hintObject);
}

void CKestruneDoc::AddFileListener(CArchiveFileListener* listener)
{
    if (listener && std::find(m_fileListeners.begin(), m_fileListeners.end(), listener) == m_fileListeners.end())
        m_fileListeners.push_back(listener);
}

void CKestruneDoc::RemoveFileListener(CArchiveFileListener* listener)
{
    m_fileListeners.erase(std::remove(m_fileListeners.begin(), m_fileListeners.end(), listener),
                          m_fileListeners.end());
}

void CKestruneDoc::NotifyArchiveFileMoved(const std::string& from, const std::string& to)
{
    const std::vector<CArchiveFileListener*> listeners = m_fileListeners;
    for (CArchiveFileListener* listener : listeners)
        listener->OnArchiveFileMoved(from, to);
}

void CKestruneDoc::NotifyArchiveFileDeleted(const std::string& path)
{
    const std::vector<CArchiveFileListener*> listeners = m_fileListeners;
    for (CArchiveFileListener* listener : listeners)
        listener->OnArchiveFileDeleted(path);
}

namespace {

bool FindPath(const CFolderNode& node, const CFolderNode* target, std::vector<std::string>& path)
{
    if (&node == target)
        return true;
    for (const auto& child : node.Children()) {
        path.push_back(child->Name());
        if (FindPath(*child, target, path))
            return true;
        path.pop_back();
    }
    return false;
}

} // namespace

std::vector<std::string> CKestruneDoc::FolderPath(const CFolderNode* folder) const
{
    std::vector<std::string> path;
    if (!m_root || !folder || !FindPath(*m_root, folder, path))
        path.clear();
    return path;
}
