// CKestruneApp: start-up of the desktop program, its profile, the recent-file list, New, Open and About.
#pragma once

#include "CommandTarget.h"
#include "GuiSeam.h"
#include "KestruneDoc.h"

#include <QObject>
#include <QStringList>

#include <memory>

class CArchiveOperations;
class CDroppedFiles;
class CArchiveTools;
class CFavouritesDlgHost;
class CMainFrame;

class CKestruneApp : public QObject, public CCommandTarget, public CArchiveFileListener {
    Q_OBJECT
public:
    CKestruneApp();
    ~CKestruneApp() override;

    // The start-up sequence over the command line (arguments without the program name). False ends the
    // program: an archive named on the command line could not be opened.
    bool InitInstance(const QStringList& arguments);

    // Application-level commands: New, Open, the recent files, About, Exit.
    bool OnCommand(int id) override;

    // Opens path as the document's archive; a success enters the recent-file list.
    bool OpenDocumentFile(const QString& path);
    // New: the first call after start-up creates nothing.
    bool FileNew();
    // Open: asks for an existing file, then opens it.
    bool FileOpen();
    // Save: flushes the archive; without a path name or for a read-only file a "Save As" name is asked
    // for first and becomes the document's path name (nothing is written to it).
    bool FileSave();
    void ShowAbout();

    CKestruneDoc& Document() { return *m_doc; }
    CMainFrame* MainFrame() const { return m_frame.get(); }
    CGuiSeam& Seam() { return m_seam; }
    QStringList RecentFiles() const { return m_recent; }

    // The archive's file moved or was deleted: its recent-file entry takes the new path in its place, or goes.
    void OnArchiveFileMoved(const std::string& from, const std::string& to) override;
    void OnArchiveFileDeleted(const std::string& path) override;

    // What the command line asks for: the archive to open and whether a splash may show.
    struct CommandLine {
        QString file;
        bool showSplash = true;
    };
    static CommandLine ParseCommandLine(const QStringList& arguments);

    // Sets the profile's names ("Kestrune", "Kestrune"): the settings live in ~/.config/Kestrune/Kestrune.conf.
    static void SetProfileNames();

private:
    void LoadRecentFiles();
    void SaveRecentFiles() const;
    void AddToRecentFiles(const QString& path);
    void RemoveFromRecentFiles(const QString& path);
    void RecentFilesChanged();

    CGuiSeam m_seam;
    std::unique_ptr<CKestruneDoc> m_doc;
    std::unique_ptr<CArchiveOperations> m_operations;
    std::unique_ptr<CDroppedFiles> m_dropped;
    std::unique_ptr<CArchiveTools> m_tools;
    std::unique_ptr<CFavouritesDlgHost> m_favourites;
    std::unique_ptr<CMainFrame> m_frame;
    QStringList m_recent;
};
