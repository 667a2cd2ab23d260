// CMainFrame: the main window: menu, toolbar, status bar, the TreeInfo bar, the splitter with the operations
// bar and the contents list, and the routing and enabling of every command.
#pragma once

#include "FileDrop.h"
#include "KestruneDoc.h"
#include "OpenNotice.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

class CBarOperation;
class CCommandTarget;
class CFrameTools;
class CKestruneView;
class CTreeInfoBar;
class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;

class CMainFrame : public QMainWindow, public CDocView {
    Q_OBJECT
public:
    // app receives the commands that nothing before it handled (New, Open, recent files, About, Exit).
    explicit CMainFrame(CKestruneDoc& doc, CCommandTarget* app = nullptr, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Runs a command from any source: dropped silently when disabled, else offered to the active view,
    // the document, the frame and the application in turn. True when one of them handled it.
    bool Dispatch(int id);
    // The command's state as the routing decides it.
    void UpdateCommand(int id, bool& enabled, bool& checked) const;
    // Brings every action's enabled and checked state up to date.
    void UpdateCommandUI();

    // The status bar's field naming the archive, its entries and the selection.
    QLabel* ArchivePane() const { return m_archivePane; }
    QAction* Action(int id) const { return m_actions.value(id); }
    // The view that gets commands first: the command-taking view clicked or focused last.
    CCommandTarget* ActiveView() const;
    void SetActiveView(QWidget* view);

    CKestruneView* ContentsView() const;
    CBarOperation* OperationsBar() const { return m_operations; }
    CTreeInfoBar* TreeInfoBar() const { return m_treeInfo; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QLabel* MessagePane() const { return m_messagePane; }

    void SetTools(CFrameTools* tools) { m_tools = tools; }
    // The recent-file list as the File menu shows it (newest first).
    void SetRecentFiles(const QStringList& paths);

    // The window rectangle and the bar layout in the profile ("GuiCool-Main", "GuiCool").
    void RestoreLayout();
    void SaveLayout();

    // Opens "Kestrune Help.html" of programFolder with the desktop; a missing file does nothing.
    static bool OpenHelpFile(const QString& programFolder);

    void OnUpdate(CDocView* sender, int hint, const void* hintObject) override;

signals:
    // Local files and folders dropped from outside on the window, the list or the tree.
    void filesDropped(const CFileDrop& drop);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateClient();
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateTreeInfoBar();
    // The frame, the list and the tree take dropped files; the tree for the folder under the mouse.
    void CreateDropTargets();
    void UpdateKeyIndicators();
    // The archive field of the status bar, brought up to date once the current events are handled.
    void UpdateArchivePane();
    QAction* MakeAction(int id, const QString& text, const QString& shortcut = {});
    bool OnFrameCommand(int id);
    void MovePane(int step);
    QStringList BarNames() const;
    bool InNormalState() const;
    void NoteNormalPlacement();

    CKestruneDoc& m_doc;
    CCommandTarget* m_app;
    CFrameTools* m_tools = nullptr;
    QSplitter* m_splitter = nullptr;
    CBarOperation* m_operations = nullptr;
    CKestruneView* m_contents = nullptr;
    CTreeInfoBar* m_treeInfo = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_archivePane = nullptr;
    bool m_archivePanePending = false;
    QLabel* m_messagePane = nullptr;
    COpenNotice m_openNotice;
    QLabel* m_indicators[3] = {};
    QMenu* m_fileMenu = nullptr;
    QAction* m_recentAnchor = nullptr;
    QHash<int, QAction*> m_actions;
    QStringList m_recentFiles;
    QPointer<QWidget> m_activeView;
    // Where the window stands when neither maximised nor full screen, in move()'s and resize()'s terms:
    // the frame's outer corner and the client area's size.
    QPoint m_normalPos;
    QSize m_normalSize;
};
