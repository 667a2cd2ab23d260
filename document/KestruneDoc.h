// CKestruneDoc: the open archive (engine, path, folder tree) and the only way the rest reaches it: Engine() to
// ask, EngineToChange() to change.
#pragma once

#include "ArchiveFileListener.h"
#include "FolderNode.h"
#include "UserSeam.h"
#include "ZipEngine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// View-update hints sent by UpdateAllViews.
enum ViewHint {
    hintArchiveChanged = 0,
    hintFolderEntered = 1,
    hintShowFolder = 2,
    hintDelete = 3,
    hintProperties = 4,
    hintExtract = 5,
    hintQuickView = 6,
    hintAdd = 7,
    // Show the folder named by the hint object (a const std::vector<std::string>*, names from the top).
    hintShowPath = 8,
};

// A view registered with the document; the window's views implement it.
class CDocView {
public:
    virtual ~CDocView() = default;
    virtual void OnUpdate(CDocView* sender, int hint, const void* hintObject) = 0;
};

class CKestruneDoc {
public:
    explicit CKestruneDoc(CUserSeam& seam);
    ~CKestruneDoc();

    // Framework-level entry points.
    bool OnNewDocument();
    bool OnOpenDocument(const std::string& path);
    bool OnSaveDocument(const std::string& path);
    bool SaveModified();
    void DeleteContents();
    void OnCloseDocument();

    // withTree false leaves the folder tree unbuilt (Root() null) until BuildFolderTree: for callers that
    // go by entry index alone, such as listing or testing a whole archive from the command line.
    bool OpenArchive(const std::string& path, bool withTree = true);
    // Whether path opens as an archive, read-only and without a word to the user; else why not. otherFormat
    // (may be null) gets the format's name when it is not a ZIP archive, else "".
    static bool ReadsAsArchive(const std::string& path, std::string& reason, std::string* otherFormat = nullptr);
    void CloseArchive();
    bool OpenZip(CZipEngine& engine, const std::string& path, int mode, uint64_t volumeSize = 0);
    // Why the last open or create failed, in the error list's words; empty after one that succeeded.
    const std::string& OpenFailure() const { return m_openFailure; }
    // The window shows a failed open in its "FAILED" box; a terminal prints the reason in one line of
    // its own instead, so it turns the box off.
    void SetOpenFailureBox(bool show) { m_openFailureBox = show; }
    // What the last open has to tell about the archive it opened, a line each (a journal beside it that was
    // not carried out, the damage it found); empty
    // for a sound archive and when none is open. OpenCount tells one open from the next, so the window says
    // them once per open.
    const std::vector<std::string>& OpenNotices() const { return m_openNotices; }
    unsigned OpenCount() const { return m_openCount; }
    void CloseZip(CZipEngine& engine);

    void BuildFolderTree();
    // False when a file of that name was in its folder already (its record now names index).
    bool AddToFolderTree(const std::string& path, bool isFolder, int index);
    void CollectFolderIndexes(std::vector<uint32_t>& indexes, const CFolderNode* folder) const;
    bool DeleteArchiveFile(const std::string& path);

    void AddView(CDocView* view);
    void RemoveView(CDocView* view);
    void UpdateAllViews(CDocView* sender, int hint, const void* hintObject = nullptr);

    // Who hears that the archive's file moved or was deleted; not owned.
    void AddFileListener(CArchiveFileListener* listener);
    void RemoveFileListener(CArchiveFileListener* listener);
    // The file commands report here once the file work succeeded.
    void NotifyArchiveFileMoved(const std::string& from, const std::string& to);
    void NotifyArchiveFileDeleted(const std::string& path);

    // The archive's engine. Read-only (the const overload) for whatever only asks: entry info, counts, names,
    // the comments, where an entry would be extracted. Code that only reads holds a const document (or a
    // const engine), so the compiler keeps it to these questions.
    const CZipEngine& Engine() const { return m_engine; }
    // The engine to change the archive, or how it is read, with. Only these take it:
    // - the archive runs (test, extract, delete, add), through the engine of their request (RunRequest.h),
    //   which the window's operations, drops and desktop actions, the tools and kestrune-cli's commands build;
    // - the comments of the archive and its entries (the TreeInfo bar, Properties, kestrune-cli comment),
    //   written straight through the engine, which keeps the archive sound as every change does;
    // - the passwords and progress callback set around a read: the quick view's load of one entry into memory,
    //   and kestrune-cli test before its run;
    // - the character set the names are read with (the window's Reopen with Encoding, kestrune-cli --encoding);
    // - opening, flushing and closing: the document itself (OpenZip, CloseZip) and kestrune-cli's session.
    CZipEngine& EngineToChange() { return m_engine; }
    CFolderNode* Root() const { return m_root.get(); }
    // An archive is open and its entries and comments may be changed: false for an archive of another
    // format than ZIP, which is opened only to be read. A ZIP file without write permission still counts:
    // a change tried on it fails with its own message, and Save offers another name.
    bool CanChange() const { return m_root && !m_engine.IsOtherFormat(); }
    CFolderNode* CurrentFolder() const { return m_current; }
    void SetCurrentFolder(CFolderNode* folder) { m_current = folder; }
    // The names of the folders from the root down to folder ({} for the root or a folder not in the tree).
    std::vector<std::string> FolderPath(const CFolderNode* folder) const;
    const std::string& ArchivePath() const { return m_archivePath; }
    const std::string& PathName() const { return m_pathName; } // the document's path name (title, recent list)
    // Save As: the chosen name becomes the path name only; the archive stays where it is.
    void SetPathName(const std::string& path) { m_pathName = path; }
    CUserSeam& Seam() { return m_seam; }

private:
    // An archive that lists only with its password: the seam is asked and the answer set on the engine; false
    // when none (or the one just tried) is given. tried: the password tried last, replaced by the new one.
    bool AskOpenPassword(CZipEngine& engine, const std::string& path, std::string& tried);

    CUserSeam& m_seam;
    CZipEngine m_engine;
    std::unique_ptr<CFolderNode> m_root;
    CFolderNode* m_current = nullptr;
    bool m_started = false;
    std::string m_archivePath;
    std::string m_pathName;
    std::string m_openFailure;
    bool m_openFailureBox = true;
    std::vector<std::string> m_openNotices;
    unsigned m_openCount = 0;
    std::vector<CDocView*> m_views;
    std::vector<CArchiveFileListener*> m_fileListeners;
};
