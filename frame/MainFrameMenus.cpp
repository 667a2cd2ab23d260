// CMainFrame: menu 128, toolbar 128, the accelerator table and the status bar, made from the command table.
#include "MainFrame.h"

#include "CommandIds.h"
#include "NameEncodingChoice.h"
#include "ThemedIcon.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

// Status-bar prompts: the framework's commands have one, the program's own commands none.
QString Prompt(int id)
{
    switch (id) {
    case ID_FILE_NEW: return "Create a new document";
    case ID_FILE_OPEN: return "Open an existing document";
    case ID_FILE_SAVE: return "Save the active document";
    case ID_APP_EXIT: return "Quit the application";
    case ID_APP_ABOUT: return "Display program information, version number and copyright";
    case ID_VIEW_TOOLBAR: return "Show or hide the toolbar";
    case ID_VIEW_STATUS_BAR: return "Show or hide the status bar";
    case ID_VIEW_SMALLICON: return "Display items by using small icons";
    case ID_VIEW_LARGEICON: return "Display items by using large icons";
    case ID_VIEW_LIST: return "Display items in a list";
    case ID_VIEW_DETAILS: return "Display detailed information about each item in the window";
    case ID_EDIT_UNDO: return "Undo the last action";
    case ID_EDIT_CUT: return "Cut the selection and put it on the Clipboard";
    case ID_EDIT_COPY: return "Copy the selection and put it on the Clipboard";
    case ID_EDIT_PASTE: return "Insert Clipboard contents";
    case ID_NEXT_PANE: return "Switch to the next window pane";
    case ID_PREV_PANE: return "Switch back to the previous window pane";
    default:
        if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE4)
            return "Open this document";
        return {};
    }
}

// Toolbar images by command: the icon theme's name for it, and the image drawn for this program (toolbar 128's
// seven images) where the theme has none.
QIcon ToolbarIcon(int id)
{
    switch (id) {
    case ID_FILE_NEW: return ThemedIcon("document-new", ":/res/icons/frame-new.svg");
    case ID_FILE_OPEN: return ThemedIcon("document-open", ":/res/icons/frame-open.svg");
    case ID_VIEW_LARGEICON: return ThemedIcon("view-list-icons", ":/res/icons/frame-largeicon.svg");
    case ID_VIEW_LIST: return ThemedIcon("view-list-text", ":/res/icons/frame-list.svg");
    case ID_VIEW_SMALLICON: return ThemedIcon("view-list-compact", ":/res/icons/frame-smallicon.svg");
    case ID_VIEW_DETAILS: return ThemedIcon("view-list-details", ":/res/icons/frame-details.svg");
    case ID_APP_ABOUT: return ThemedIcon("help-about", ":/res/icons/frame-about.svg");
    default: return {};
    }
}

// Toolbar tips, the short names of the framework's commands.
QString ToolTip(int id)
{
    switch (id) {
    case ID_FILE_NEW: return "New";
    case ID_FILE_OPEN: return "Open";
    case ID_VIEW_LARGEICON: return "Large Icons";
    case ID_VIEW_LIST: return "List";
    case ID_VIEW_SMALLICON: return "Small Icons";
    case ID_VIEW_DETAILS: return "Details";
    case ID_APP_ABOUT: return "About";
    default: return {};
    }
}

// A path cut to at most maxLength characters for the recent-file list: the file name stays whole, the
// folders between the first one and the last ones give way to "...".
QString AbbreviatePath(const QString& path, int maxLength)
{
    if (path.size() <= maxLength)
        return path;
    const QStringList parts = path.split('/');
    const QString name = parts.last();
    // parts[0..1] stay in front; of the folders between them and the name, as many of the last ones as fit.
    for (int keep = int(parts.size()) - 4; keep >= 0; --keep) {
        QStringList tail = parts.mid(parts.size() - 1 - keep, keep);
        tail << name;
        const QString candidate = parts[0] + "/" + parts[1] + "/.../" + tail.join('/');
        if (candidate.size() <= maxLength)
            return candidate;
    }
    return name;
}

} // namespace

QAction* CMainFrame::MakeAction(int id, const QString& text, const QString& shortcut)
{
    auto* action = new QAction(text, this);
    action->setData(id);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    const QString prompt = Prompt(id);
    action->setStatusTip(prompt);
    const QIcon icon = ToolbarIcon(id);
    if (!icon.isNull()) {
        action->setIcon(icon);
        action->setToolTip(ToolTip(id));
    }
    connect(action, &QAction::triggered, this, [this, id] { Dispatch(id); });
    m_actions.insert(id, action);
    return action;
}

void CMainFrame::CreateActions()
{
    MakeAction(ID_FILE_NEW, "&New\tCtrl+N", "Ctrl+N");
    MakeAction(ID_FILE_CREATE, "Create");
    MakeAction(ID_FILE_OPEN, "&Open...\tCtrl+O", "Ctrl+O");
    MakeAction(ID_FILE_CLOSEARCHIVE, "Close Archive");
    MakeAction(ID_FILE_NAMEENCODING, "Reopen with Encoding...")
        ->setStatusTip("Read the names of the open archive in another character set");
    // Every archive the document opens from now on is read with the character set kept for it.
    CNameEncodingChoice::Install(m_doc);
    MakeAction(ID_FILE_PROPERTIES, "Properties...");
    MakeAction(ID_FILE_CONVERTTOZIP, "Convert to ZIP...");
    MakeAction(ID_FILE_COPYARCHIVE, "Copy Archive...");
    MakeAction(ID_FILE_MOVEARCHIVE, "Move Archive...");
    MakeAction(ID_FILE_RENAMEARCHIVE, "Rename Archive...");
    MakeAction(ID_FILE_DELETEARCHIVE, "Delete Archive...");
    for (int id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE4; ++id)
        MakeAction(id, "Recent File");
    MakeAction(ID_APP_EXIT, "E&xit", "Ctrl+Q");

    MakeAction(ID_VIEW_TOOLBAR, "&Toolbar")->setCheckable(true);
    MakeAction(ID_VIEW_STATUS_BAR, "&Status Bar")->setCheckable(true);
    MakeAction(ID_VIEW_TREEINFOBAR, "TreeInfo bar")->setCheckable(true);
    MakeAction(ID_VIEW_SPLASH, "Show Splash Screen at Start")->setCheckable(true);
    MakeAction(ID_SELECT_ALL, "Select all");
    MakeAction(ID_UNSELECT_ALL, "Unselect all");
    MakeAction(ID_SELECT_INVERSE, "Select inverse");
    MakeAction(ID_VIEW_FIND, "Find...", "Ctrl+F");
    auto* layout = new QActionGroup(this);
    layout->setExclusive(true);
    for (auto [id, text] : {std::pair{ID_VIEW_DETAILS, "Detail"}, std::pair{ID_VIEW_LIST, "List"},
                            std::pair{ID_VIEW_SMALLICON, "Small icon"}, std::pair{ID_VIEW_LARGEICON, "Large icon"}}) {
        QAction* action = MakeAction(id, text);
        action->setCheckable(true);
        layout->addAction(action);
    }

    MakeAction(ID_TOOLS_BACKUPFOLDER, "Backup Folder...");
    MakeAction(ID_EXPORT_HTML, "HTML");
    MakeAction(ID_TOOLS_CREATESFX, "Create sfx");
    MakeAction(ID_TOOLS_DOWNLOADTIME, "Rare ve vez");

    MakeAction(ID_ACTION_ADD, "Add To Archive...");
    MakeAction(ID_ACTION_EXTRACT, "Extract  to...", "Ctrl+E");
    MakeAction(ID_ACTION_QUICKVIEW, "Quick View...");
    MakeAction(ID_ACTION_DELETE, "Delete", "Del");
    MakeAction(ID_ACTION_PROPERTIES, "Properties...", "Alt+Return");
    MakeAction(ID_ACTION_TEST, "Test Archive...", "Ctrl+T");

    MakeAction(ID_HELP_FILE, "Help file", "F1");
    MakeAction(ID_APP_ABOUT, "&About Kestrune...");

    // Accelerator table 128: commands without a menu item of their own, and the alternative keys.
    MakeAction(ID_FILE_SAVE, "Save", "Ctrl+S");
    MakeAction(ID_EDIT_UNDO, "Undo")->setShortcuts({QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")});
    MakeAction(ID_EDIT_CUT, "Cut")->setShortcuts({QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")});
    MakeAction(ID_EDIT_COPY, "Copy")->setShortcuts({QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")});
    MakeAction(ID_EDIT_PASTE, "Paste")->setShortcuts({QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")});
    MakeAction(ID_NEXT_PANE, "Next Pane", "F6");
    MakeAction(ID_PREV_PANE, "Previous Pane", "Shift+F6");
    MakeAction(ID_VIEW_PARENTFOLDER, "Parent Folder")->setShortcuts({QKeySequence("Backspace"), QKeySequence("Alt+Up")});
    for (int id : {ID_FILE_SAVE, ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_NEXT_PANE, ID_PREV_PANE,
                   ID_VIEW_PARENTFOLDER})
        addAction(m_actions.value(id));
}

void CMainFrame::CreateMenus()
{
    QMenuBar* bar = menuBar();
    auto add = [this](QMenu* menu, int id) { menu->addAction(m_actions.value(id)); };

    m_fileMenu = bar->addMenu("&File");
    for (int id : {ID_FILE_NEW, ID_FILE_CREATE, ID_FILE_OPEN, ID_FILE_CLOSEARCHIVE, ID_FILE_NAMEENCODING})
        add(m_fileMenu, id);
    m_fileMenu->addSeparator();
    add(m_fileMenu, ID_FILE_PROPERTIES);
    m_fileMenu->addSeparator();
    for (int id : {ID_FILE_CONVERTTOZIP, ID_FILE_COPYARCHIVE, ID_FILE_MOVEARCHIVE, ID_FILE_RENAMEARCHIVE,
                   ID_FILE_DELETEARCHIVE})
        add(m_fileMenu, id);
    m_fileMenu->addSeparator();
    for (int id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE4; ++id)
        add(m_fileMenu, id);
    m_fileMenu->addSeparator();
    add(m_fileMenu, ID_APP_EXIT);

    QMenu* view = bar->addMenu("&View");
    for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_TREEINFOBAR, ID_VIEW_SPLASH})
        add(view, id);
    view->addSeparator();
    QMenu* selection = view->addMenu("Selection");
    for (int id : {ID_SELECT_ALL, ID_UNSELECT_ALL, ID_SELECT_INVERSE})
        add(selection, id);
    QMenu* layout = view->addMenu("Layout");
    for (int id : {ID_VIEW_DETAILS, ID_VIEW_LIST, ID_VIEW_SMALLICON, ID_VIEW_LARGEICON})
        add(layout, id);
    view->addSeparator();
    add(view, ID_VIEW_FIND);

    QMenu* tools = bar->addMenu("&Tools");
    add(tools, ID_TOOLS_BACKUPFOLDER);
    add(tools->addMenu("Export File list as"), ID_EXPORT_HTML);
    add(tools, ID_TOOLS_CREATESFX);
    add(tools, ID_TOOLS_DOWNLOADTIME);

    QMenu* action = bar->addMenu("&Action");
    for (int id : {ID_ACTION_ADD, ID_ACTION_EXTRACT, ID_ACTION_QUICKVIEW, ID_ACTION_DELETE, ID_ACTION_PROPERTIES})
        add(action, id);
    action->addSeparator();
    add(action, ID_ACTION_TEST);

    QMenu* help = bar->addMenu("&Help");
    add(help, ID_HELP_FILE);
    help->addSeparator();
    add(help, ID_APP_ABOUT);

    // Every menu asks for the commands' state as it opens.
    for (QMenu* menu : bar->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    SetRecentFiles({});
}

void CMainFrame::SetRecentFiles(const QStringList& paths)
{
    m_recentFiles = paths.mid(0, ID_FILE_MRU_FILE4 - ID_FILE_MRU_FILE1 + 1);
    for (int i = 0; i <= ID_FILE_MRU_FILE4 - ID_FILE_MRU_FILE1; ++i) {
        QAction* action = m_actions.value(ID_FILE_MRU_FILE1 + i);
        if (i < m_recentFiles.size()) {
            QString shown = AbbreviatePath(QDir::toNativeSeparators(m_recentFiles[i]), 30);
            shown.replace("&", "&&");
            action->setText(QString("&%1 %2").arg(i + 1).arg(shown));
            action->setVisible(true);
        } else {
            // An empty list keeps the "Recent File" item, disabled.
            action->setText("Recent File");
            action->setVisible(i == 0 && m_recentFiles.isEmpty());
        }
    }
    UpdateCommandUI();
}

void CMainFrame::CreateToolBar()
{
    m_toolBar = addToolBar("Toolbar");
    m_toolBar->setObjectName("Toolbar");
    m_toolBar->setIconSize(QSize(16, 15));
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    for (int id : {ID_FILE_NEW, ID_FILE_OPEN, 0, ID_VIEW_LARGEICON, ID_VIEW_LIST, ID_VIEW_SMALLICON,
                   ID_VIEW_DETAILS, 0, ID_APP_ABOUT}) {
        if (id == 0)
            m_toolBar->addSeparator();
        else
            m_toolBar->addAction(m_actions.value(id));
    }
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    // Which archive this window shows, first; then the message pane, which a highlighted menu item's
    // prompt covers for a while.
    m_archivePane = new QLabel(bar);
    m_archivePane->setObjectName("ArchivePane");
    m_archivePane->setFrameShape(QFrame::Panel);
    m_archivePane->setFrameShadow(QFrame::Sunken);
    m_archivePane->setMargin(1);
    bar->addWidget(m_archivePane);
    m_messagePane = new QLabel("Ready", bar);
    bar->addWidget(m_messagePane, 1);
    const char* names[3] = {"CAP", "NUM", "SCRL"};
    for (int i = 0; i < 3; ++i) {
        m_indicators[i] = new QLabel(names[i], bar);
        m_indicators[i]->setObjectName(names[i]);
        m_indicators[i]->setFrameShape(QFrame::Panel);
        m_indicators[i]->setFrameShadow(QFrame::Sunken);
        m_indicators[i]->setAlignment(Qt::AlignCenter);
        m_indicators[i]->setMinimumWidth(m_indicators[i]->sizeHint().width() + 6);
        bar->addPermanentWidget(m_indicators[i]);
    }
    UpdateKeyIndicators();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CMainFrame::UpdateKeyIndicators);
    timer->start(500);
}

// The lock keys' states as the kernel's keyboard LEDs show them; an indicator stays blank while its key
// is off or when the keyboard exposes no LED (a virtual display, for one).
void CMainFrame::UpdateKeyIndicators()
{
    const char* leds[3] = {"capslock", "numlock", "scrolllock"};
    const char* names[3] = {"CAP", "NUM", "SCRL"};
    const QDir dir("/sys/class/leds");
    for (int i = 0; i < 3; ++i) {
        bool on = false;
        for (const QString& led : dir.entryList({QString("*::") + leds[i]}, QDir::Dirs | QDir::System)) {
            QFile brightness(dir.filePath(led + "/brightness"));
            if (brightness.open(QIODevice::ReadOnly) && brightness.readAll().trimmed() != "0") {
                on = true;
                break;
            }
        }
        m_indicators[i]->setText(on ? names[i] : QString());
    }
}
