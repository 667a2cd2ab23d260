// CMainFrame: creation of the window and its panes, the active view, and the routing and enabling of commands.
#include "MainFrame.h"

#include "BarOperation.h"
#include "CommandIds.h"
#include "CommandTarget.h"
#include "ContentsModel.h"
#include "ConvertCommand.h"
#include "FolderTreeView.h"
#include "FrameTools.h"
#include "GuiSeam.h"
#include "KestruneView.h"
#include "NameEncodingChoice.h"
#include "SplashSetting.h"
#include "SplashWindow.h"
#include "TreeInfoBar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSplitter>
#include <QListView>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

CMainFrame::CMainFrame(CKestruneDoc& doc, CCommandTarget* app, QWidget* parent)
    : QMainWindow(parent), m_doc(doc), m_app(app)
{
    setObjectName("MainFrame");
    // The title names the open archive, so that windows can be told apart.
    setWindowTitle("Kestrune");
    setWindowIcon(QIcon(":/res/icons/frame-app128.svg"));

    CreateClient();
    ShowSplash(SPLASH_DURATION_MS, IDB_SPLASH, this);
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreateTreeInfoBar();
    CreateDropTargets();
    RestoreLayout();

    // The splash and the choice of the active view see every event of the application first.
    qApp->installEventFilter(this);
    m_doc.AddView(this);
    UpdateCommandUI();
    UpdateArchivePane();
    if (CKestruneView* list = ContentsView()) {
        connect(list->DetailsView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &CMainFrame::UpdateArchivePane);
        connect(list->Model(), &QAbstractItemModel::modelReset, this, &CMainFrame::UpdateArchivePane);
    }
}

CMainFrame::~CMainFrame()
{
    // The bars outlive this body and report their hiding; the actions they would update are gone by then.
    if (m_treeInfo)
        m_treeInfo->disconnect(this);
    qApp->removeEventFilter(this);
    m_doc.RemoveView(this);
}

void CMainFrame::CreateClient()
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName("Splitter");
    m_operations = new CBarOperation(m_doc, m_splitter);
    m_contents = new CKestruneView(m_doc, m_splitter);
    m_splitter->addWidget(m_operations);
    m_splitter->addWidget(m_contents);
    m_splitter->setStretchFactor(1, 1);
    // 90 pixels wide at least, and wide enough for the bar's captions in this platform's font.
    m_splitter->setSizes({std::max(90, m_operations->sizeHint().width()), 200});
    setCentralWidget(m_splitter);
    // The bar's buttons are commands like any other: they pass the enabling rule and the routing.
    connect(m_operations, &CBarOperation::commandRequested, this, &CMainFrame::Dispatch);
    m_activeView = m_contents;
}

void CMainFrame::CreateTreeInfoBar()
{
    m_treeInfo = new CTreeInfoBar(m_doc, this);
    m_treeInfo->setWindowTitle("Explorer");
    if (m_treeInfo->objectName().isEmpty())
        m_treeInfo->setObjectName("TreeInfoBar");
    m_treeInfo->setAllowedAreas(Qt::AllDockWidgetAreas);
    addDockWidget(Qt::LeftDockWidgetArea, m_treeInfo);
    connect(m_treeInfo, &QDockWidget::visibilityChanged, this, [this] { UpdateCommandUI(); });
    // Its tool-bar buttons (818, 819) come back through the routing, which passes them on to the bar.
    connect(m_treeInfo, &CTreeInfoBar::commandRequested, this, &CMainFrame::Dispatch);
}

CKestruneView* CMainFrame::ContentsView() const
{
    // The selection and layout commands act on whatever the right pane holds, when it is a contents list.
    return m_splitter && m_splitter->count() > 1 ? qobject_cast<CKestruneView*>(m_splitter->widget(1)) : nullptr;
}

CCommandTarget* CMainFrame::ActiveView() const
{
    return m_activeView ? dynamic_cast<CCommandTarget*>(m_activeView.data()) : nullptr;
}

void CMainFrame::SetActiveView(QWidget* view)
{
    if (m_activeView == view)
        return;
    m_activeView = view;
    UpdateCommandUI();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (SplashPreTranslate(watched, event))
        return true;
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::FocusIn) {
        // The nearest command-taking widget at or above the receiver becomes the active view, when it is ours.
        for (auto* w = qobject_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            if (w == this)
                break;
            if (dynamic_cast<CCommandTarget*>(w)) {
                QWidget* up = w;
                while (up && up != this)
                    up = up->parentWidget();
                if (up == this)
                    SetActiveView(w);
                break;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::UpdateCommand(int id, bool& enabled, bool& checked) const
{
    enabled = true;
    checked = false;
    if (CCommandTarget* view = ActiveView(); view && view->OnUpdateCommand(id, enabled, checked))
        return;

    if (ChangesArchive(id)) {
        enabled = m_doc.CanChange();
        return;
    }
    if (IsArchiveCommand(id)) {
        enabled = m_doc.Root() != nullptr;
        return;
    }
    switch (id) {
    case ID_FILE_NAMEENCODING:
        // The character set is the ZIP reader's: other formats' names come decoded from their own reader.
        enabled = m_doc.Root() && !m_doc.Engine().IsOtherFormat();
        return;
    case ID_FILE_SAVE:
    case ID_SAVE_COMMENTS:
        // Without an archive both still answer, with the words they always had.
        enabled = !m_doc.Root() || m_doc.CanChange();
        return;
    case ID_VIEW_PARENTFOLDER:
        enabled = m_doc.Root() && m_doc.CurrentFolder() && m_doc.CurrentFolder() != m_doc.Root();
        return;
    case ID_VIEW_FIND:
        enabled = m_doc.Root() != nullptr;
        return;
    case ID_FILE_CREATE:
    case ID_FILE_PROPERTIES:
        enabled = false; // in the menu, with no handler anywhere
        return;
    case ID_VIEW_TOOLBAR:
        checked = m_toolBar && !m_toolBar->isHidden();
        return;
    case ID_VIEW_STATUS_BAR:
        checked = !statusBar()->isHidden();
        return;
    case ID_VIEW_TREEINFOBAR:
        checked = m_treeInfo && !m_treeInfo->isHidden();
        return;
    case ID_VIEW_SPLASH:
        checked = SplashWanted();
        return;
    case ID_VIEW_SMALLICON:
    case ID_VIEW_LARGEICON:
    case ID_VIEW_LIST:
    case ID_VIEW_DETAILS: {
        CKestruneView* list = ContentsView();
        enabled = list != nullptr;
        checked = list && list->DisplayMode() == id;
        return;
    }
    default:
        if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE4)
            enabled = id - ID_FILE_MRU_FILE1 < m_recentFiles.size();
        return;
    }
}

void CMainFrame::UpdateCommandUI()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        bool enabled = true, checked = false;
        UpdateCommand(it.key(), enabled, checked);
        it.value()->setEnabled(enabled);
        if (it.value()->isCheckable())
            it.value()->setChecked(checked);
    }
    // The TreeInfo bar's Save Comments follows the same rule as the menu's items.
    if (m_treeInfo) {
        bool enabled = true, checked = false;
        UpdateCommand(ID_SAVE_COMMENTS, enabled, checked);
        m_treeInfo->SaveButton()->setEnabled(enabled);
    }
}

bool CMainFrame::Dispatch(int id)
{
    bool enabled = true, checked = false;
    UpdateCommand(id, enabled, checked);
    if (!enabled)
        return false; // a disabled command is dropped without a word

    bool handled = false;
    if (CCommandTarget* view = ActiveView())
        handled = view->OnCommand(id);
    if (!handled)
        handled = OnFrameCommand(id);
    if (!handled && m_app)
        handled = m_app->OnCommand(id);
    UpdateCommandUI();
    return handled;
}

bool CMainFrame::OnFrameCommand(int id)
{
    switch (id) {
    case ID_FILE_CLOSEARCHIVE:
        m_doc.CloseArchive();
        m_doc.UpdateAllViews(nullptr, hintArchiveChanged);
        return true;
    case ID_FILE_NAMEENCODING:
        CNameEncodingChoice::Reopen(m_doc, this);
        return true;
    case ID_FILE_CONVERTTOZIP:
        RunConvertToZip(m_doc, this);
        return true;
    case ID_VIEW_TREEINFOBAR:
        m_treeInfo->setVisible(m_treeInfo->isHidden());
        return true;
    case ID_VIEW_TOOLBAR:
        m_toolBar->setVisible(m_toolBar->isHidden());
        return true;
    case ID_VIEW_STATUS_BAR:
        statusBar()->setVisible(statusBar()->isHidden());
        return true;
    case ID_VIEW_SPLASH:
        // Takes effect at the next start; the splash of this one is already gone or going.
        if (const QString error = SetSplashWanted(!SplashWanted()); !error.isEmpty())
            m_doc.Seam().MessageBox(error.toStdString(), std::string(), CUserSeam::buttonsOk, CUserSeam::iconStop);
        return true;
    case ID_SELECT_ALL:
    case ID_UNSELECT_ALL:
    case ID_SELECT_INVERSE:
        if (CKestruneView* list = ContentsView()) {
            if (id == ID_SELECT_INVERSE)
                list->InvertSelection();
            else
                list->SelectAll(id == ID_SELECT_ALL);
        }
        return true;
    case ID_VIEW_SMALLICON:
    case ID_VIEW_LARGEICON:
    case ID_VIEW_LIST:
    case ID_VIEW_DETAILS:
        if (CKestruneView* list = ContentsView())
            list->SetDisplayMode(id);
        return true;
    case ID_HELP_FILE:
        // Beside the program in a build folder; under share/kestrune once installed.
        if (!OpenHelpFile(QCoreApplication::applicationDirPath()))
            OpenHelpFile(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../share/kestrune"));
        return true;
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
        MovePane(id == ID_NEXT_PANE ? 1 : -1);
        return true;
    case ID_VIEW_PARENTFOLDER:
        m_treeInfo->TreeView()->ShowParentFolder();
        return true;
    case ID_VIEW_FIND:
        if (CKestruneView* list = ContentsView())
            list->ShowFilter();
        return true;
    case ID_FOLDER_PROPERTIES:
    case ID_SAVE_COMMENTS:
        return dynamic_cast<CCommandTarget*>(m_treeInfo) &&
               dynamic_cast<CCommandTarget*>(m_treeInfo)->OnCommand(id);
    case ID_ACTION_TEST:
    case ID_EXPORT_HTML:
    case ID_TOOLS_CREATESFX:
    case ID_TOOLS_BACKUPFOLDER:
    case ID_TOOLS_DOWNLOADTIME:
    case ID_FILE_COPYARCHIVE:
    case ID_FILE_MOVEARCHIVE:
    case ID_FILE_RENAMEARCHIVE:
    case ID_FILE_DELETEARCHIVE:
        if (m_tools) {
            if (id == ID_ACTION_TEST)
                m_tools->TestArchive(this);
            else if (id == ID_EXPORT_HTML)
                m_tools->ExportHtmlList(this);
            else if (id == ID_TOOLS_CREATESFX)
                m_tools->CreateSfx(this);
            else if (id == ID_TOOLS_BACKUPFOLDER)
                m_tools->BackupFolder(this);
            else if (id == ID_TOOLS_DOWNLOADTIME)
                m_tools->DownloadTimeCalculator(this);
            else
                m_tools->ManageArchiveFile(this, id);
        }
        return true;
    default:
        return false;
    }
}

// F6 and Shift+F6: the keyboard focus moves between the folder tree (while its bar is shown) and the two
// panes of the splitter.
void CMainFrame::MovePane(int step)
{
    std::vector<QWidget*> panes;
    if (m_treeInfo && !m_treeInfo->isHidden())
        panes.push_back(m_treeInfo->TreeView());
    for (int i = 0; i < m_splitter->count(); ++i)
        panes.push_back(m_splitter->widget(i));
    const int count = int(panes.size());
    int current = int(panes.size()) - 1; // from nowhere, F6 starts at the first pane
    for (int i = 0; i < count; ++i)
        if (panes[size_t(i)]->isAncestorOf(focusWidget()) || panes[size_t(i)] == focusWidget())
            current = i;
    QWidget* next = panes[size_t(((current + step) % count + count) % count)];
    next->setFocus(Qt::ShortcutFocusReason);
    SetActiveView(next);
}

bool CMainFrame::OpenHelpFile(const QString& programFolder)
{
    const QString path = QDir(programFolder).filePath("Kestrune Help.html");
    if (!QFileInfo::exists(path))
        return false;
    CGuiSeam::OpenUrl(QUrl::fromLocalFile(path));
    return true;
}

void CMainFrame::OnUpdate(CDocView*, int hint, const void*)
{
    if (hint == hintArchiveChanged) {
        UpdateCommandUI();
        UpdateArchivePane();
        m_openNotice.Show(m_doc, m_messagePane, this);
    } else if (hint == hintShowFolder || hint == hintFolderEntered) {
        UpdateCommandUI(); // Parent Folder is there only below the top
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    SaveLayout();
    QMainWindow::closeEvent(event);
}

void CMainFrame::UpdateArchivePane()
{
    if (m_archivePanePending)
        return;
    // Selections change row by row during a drag or Select All: one count after the last change.
    m_archivePanePending = true;
    QTimer::singleShot(0, this, [this] {
        m_archivePanePending = false;
        const CKestruneDoc& doc = m_doc; // only asks
        const bool open = doc.Root() != nullptr;
        CKestruneView* list = ContentsView();
        // ZIP archives keep their plain title; another format is named, and said to be only read.
        const std::string format = open && doc.Engine().IsOtherFormat() ? doc.Engine().GetFormatName() : std::string();
        setWindowTitle(QString::fromStdString(
            WindowTitleText(open ? doc.ArchivePath() : std::string(), open && doc.Engine().IsReadOnly(), format)));
        const std::string text = ArchiveStatusText(open ? doc.ArchivePath() : std::string(),
                                                   open ? doc.Engine().GetEntryCount() : 0,
                                                   open && list ? list->SelectionTotals() : CSelectionTotals(), format);
        m_archivePane->setText(QString::fromStdString(text));
        m_archivePane->setVisible(!text.empty());
    });
}

void CMainFrame::CreateDropTargets()
{
    const auto shown = [this](const QPoint&) { return JoinFolderPath(m_doc.FolderPath(m_doc.CurrentFolder())); };
    const auto dropped = [this](const CFileDrop& drop) { emit filesDropped(drop); };
    new CFileDropFilter(this, shown, dropped);
    if (CKestruneView* list = ContentsView()) {
        new CFileDropFilter(list->DetailsView()->viewport(), shown, dropped);
        new CFileDropFilter(list->IconView()->viewport(), shown, dropped);
    }
    CFolderTreeView* tree = m_treeInfo->TreeView();
    new CFileDropFilter(tree->viewport(), [this, tree](const QPoint& pos) {
        const CFolderNode* folder = tree->itemAt(pos) ? tree->FindFolderNode(tree->itemAt(pos)) : nullptr;
        return JoinFolderPath(m_doc.FolderPath(folder ? folder : m_doc.CurrentFolder()));
    }, dropped);
}
