// Main frame: the command table in the menus, the enabling rule from every source, routing to the active
// view, the layout and selection commands, the TreeInfo bar toggle, layout persistence and help.
#include "AppFixture.h"

#include "BarOperation.h"
#include "CommandIds.h"
#include "CommandTarget.h"
#include "ContentsModel.h"
#include "FolderTreeView.h"
#include "FrameTools.h"
#include "KestruneView.h"
#include "MainFrame.h"
#include "TreeInfoBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// The application's end of the routing: records what reaches it.
struct RecordingApp : CCommandTarget {
    std::vector<int> ids;
    bool OnCommand(int id) override
    {
        ids.push_back(id);
        return true;
    }
};

struct RecordingTools : CFrameTools {
    std::vector<int> ids;
    void TestArchive(QWidget*) override { ids.push_back(ID_ACTION_TEST); }
    void ExportHtmlList(QWidget*) override { ids.push_back(ID_EXPORT_HTML); }
    void CreateSfx(QWidget*) override { ids.push_back(ID_TOOLS_CREATESFX); }
    void BackupFolder(QWidget*) override { ids.push_back(ID_TOOLS_BACKUPFOLDER); }
    void DownloadTimeCalculator(QWidget*) override { ids.push_back(ID_TOOLS_DOWNLOADTIME); }
    void ManageArchiveFile(QWidget*, int command) override { ids.push_back(command); }
};

// A view of the window that takes commands: it handles what `handles` lists and can veto a command.
class ProbeView : public QLabel, public CCommandTarget {
public:
    using QLabel::QLabel;
    std::vector<int> received;
    std::vector<int> handles;
    int disables = 0;
    bool OnCommand(int id) override
    {
        received.push_back(id);
        return std::find(handles.begin(), handles.end(), id) != handles.end();
    }
    bool OnUpdateCommand(int id, bool& enabled, bool&) override
    {
        if (id != disables)
            return false;
        enabled = false;
        return true;
    }
};

const std::vector<int> kAlwaysEnabled = {
    ID_FILE_NEW,          ID_FILE_OPEN,          ID_TOOLS_BACKUPFOLDER, ID_TOOLS_DOWNLOADTIME, ID_VIEW_TREEINFOBAR,
    ID_SELECT_ALL,        ID_UNSELECT_ALL,       ID_SELECT_INVERSE,     ID_VIEW_DETAILS,       ID_VIEW_LIST,
    ID_VIEW_SMALLICON,    ID_VIEW_LARGEICON,     ID_HELP_FILE,          ID_APP_ABOUT,          ID_APP_EXIT,
    ID_VIEW_TOOLBAR,      ID_VIEW_STATUS_BAR,
};

void CollectMenuActions(QMenu* menu, QList<QAction*>& out)
{
    for (QAction* action : menu->actions()) {
        if (action->menu())
            CollectMenuActions(action->menu(), out);
        else if (!action->isSeparator())
            out << action;
    }
}

} // namespace

class FrameTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_archive;
    std::unique_ptr<RecordedUser> m_user;
    std::unique_ptr<CGuiSeam> m_seam;
    std::unique_ptr<CKestruneDoc> m_doc;
    RecordingApp m_app;
    RecordingTools m_tools;
    std::unique_ptr<CMainFrame> m_frame;

    void MakeFrame()
    {
        m_frame = std::make_unique<CMainFrame>(*m_doc, &m_app);
        m_frame->SetTools(&m_tools);
        m_frame->show();
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    }
    void OpenArchive() { QVERIFY(m_doc->OnOpenDocument(m_archive.toStdString())); }
    QAbstractItemView* ListView() const { return m_frame->ContentsView()->CurrentView(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        UseTemporaryProfile(m_dir);
        EnableSplash(false);
        m_archive = m_dir.filePath("frame.zip");
        QVERIFY(MakeSampleArchive(m_archive));
    }
    void init()
    {
        QSettings().clear();
        m_user = std::make_unique<RecordedUser>();
        m_seam = std::make_unique<CGuiSeam>();
        m_doc = std::make_unique<CKestruneDoc>(*m_seam);
        m_app = RecordingApp();
        m_tools = RecordingTools();
        MakeFrame();
    }
    void cleanup()
    {
        m_frame.reset();
        m_doc.reset();
        m_user.reset();
    }

    void menuCarriesTheCommandTable_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortcut");
        const std::vector<std::tuple<int, const char*, const char*>> table = {
            {ID_FILE_NEW, "&New\tCtrl+N", "Ctrl+N"},
            {ID_FILE_CREATE, "Create", ""},
            {ID_FILE_OPEN, "&Open...\tCtrl+O", "Ctrl+O"},
            {ID_FILE_CLOSEARCHIVE, "Close Archive", ""},
            {ID_FILE_PROPERTIES, "Properties...", ""},
            {ID_FILE_COPYARCHIVE, "Copy Archive...", ""},
            {ID_FILE_MOVEARCHIVE, "Move Archive...", ""},
            {ID_FILE_RENAMEARCHIVE, "Rename Archive...", ""},
            {ID_FILE_DELETEARCHIVE, "Delete Archive...", ""},
            {ID_APP_EXIT, "E&xit", "Ctrl+Q"},
            {ID_FILE_MRU_FILE1, "Recent File", ""},
            {ID_VIEW_TOOLBAR, "&Toolbar", ""},
            {ID_VIEW_STATUS_BAR, "&Status Bar", ""},
            {ID_VIEW_TREEINFOBAR, "TreeInfo bar", ""},
            {ID_VIEW_SPLASH, "Show Splash Screen at Start", ""},
            {ID_SELECT_ALL, "Select all", ""},
            {ID_UNSELECT_ALL, "Unselect all", ""},
            {ID_SELECT_INVERSE, "Select inverse", ""},
            {ID_VIEW_DETAILS, "Detail", ""},
            {ID_VIEW_LIST, "List", ""},
            {ID_VIEW_SMALLICON, "Small icon", ""},
            {ID_VIEW_LARGEICON, "Large icon", ""},
            {ID_VIEW_FIND, "Find...", "Ctrl+F"},
            {ID_TOOLS_BACKUPFOLDER, "Backup Folder...", ""},
            {ID_EXPORT_HTML, "HTML", ""},
            {ID_TOOLS_CREATESFX, "Create sfx", ""},
            {ID_TOOLS_DOWNLOADTIME, "Rare ve vez", ""},
            {ID_ACTION_ADD, "Add To Archive...", ""},
            {ID_ACTION_EXTRACT, "Extract  to...", "Ctrl+E"},
            {ID_ACTION_QUICKVIEW, "Quick View...", ""},
            {ID_ACTION_DELETE, "Delete", "Del"},
            {ID_ACTION_PROPERTIES, "Properties...", "Alt+Return"},
            {ID_ACTION_TEST, "Test Archive...", "Ctrl+T"},
            {ID_HELP_FILE, "Help file", "F1"},
            {ID_APP_ABOUT, "&About Kestrune...", ""},
        };
        for (const auto& [id, text, shortcut] : table)
            QTest::addRow("%d", id) << id << QString(text) << QString(shortcut);
    }
    void menuCarriesTheCommandTable()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        QFETCH(QString, shortcut);
        QList<QAction*> inMenus;
        for (QAction* top : m_frame->menuBar()->actions())
            CollectMenuActions(top->menu(), inMenus);
        QAction* action = m_frame->Action(id);
        QVERIFY(action);
        QVERIFY(inMenus.contains(action));
        QCOMPARE(action->text(), text);
        QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    }

    void acceleratorTable()
    {
        const std::vector<std::pair<const char*, int>> keys = {
            {"Ctrl+N", ID_FILE_NEW},       {"Ctrl+O", ID_FILE_OPEN},     {"Ctrl+S", ID_FILE_SAVE},
            {"Ctrl+Z", ID_EDIT_UNDO},      {"Ctrl+X", ID_EDIT_CUT},      {"Ctrl+C", ID_EDIT_COPY},
            {"Ctrl+V", ID_EDIT_PASTE},     {"Alt+Backspace", ID_EDIT_UNDO}, {"Shift+Del", ID_EDIT_CUT},
            {"Ctrl+Ins", ID_EDIT_COPY},    {"Shift+Ins", ID_EDIT_PASTE}, {"F6", ID_NEXT_PANE},
            {"Shift+F6", ID_PREV_PANE},
        };
        for (const auto& [key, id] : keys)
            QVERIFY2(m_frame->Action(id)->shortcuts().contains(QKeySequence(key)), key);
    }

    void toolbarHoldsSevenImagesInOrder()
    {
        QList<int> ids;
        for (QAction* action : m_frame->ToolBar()->actions())
            ids << (action->isSeparator() ? 0 : action->data().toInt());
        QCOMPARE(ids, (QList<int>{ID_FILE_NEW, ID_FILE_OPEN, 0, ID_VIEW_LARGEICON, ID_VIEW_LIST, ID_VIEW_SMALLICON,
                                  ID_VIEW_DETAILS, 0, ID_APP_ABOUT}));
        for (QAction* action : m_frame->ToolBar()->actions())
            QVERIFY(action->isSeparator() || !action->icon().pixmap(16, 15).isNull());
    }

    void archiveCommandsFollowTheDocument()
    {
        for (bool open : {false, true}) {
            if (open)
                OpenArchive();
            for (int id : kArchiveCommandIds)
                QVERIFY2(m_frame->Action(id)->isEnabled() == open, qPrintable(QString::number(id)));
            for (int id : kAlwaysEnabled)
                QVERIFY2(m_frame->Action(id)->isEnabled(), qPrintable(QString::number(id)));
            QVERIFY(!m_frame->Action(ID_FILE_CREATE)->isEnabled());
            QVERIFY(!m_frame->Action(ID_FILE_PROPERTIES)->isEnabled());
        }
        m_frame->Dispatch(ID_FILE_CLOSEARCHIVE);
        QVERIFY(!m_doc->Root());
        for (int id : kArchiveCommandIds)
            QVERIFY(!m_frame->Action(id)->isEnabled());
    }

    // Menu item, operations bar button and a direct dispatch: all dropped without an archive, all run with one.
    void disabledArchiveCommandsAreDroppedFromEverySource()
    {
        auto fromEverySource = [this](int id) {
            m_frame->Action(id)->trigger();
            emit m_frame->OperationsBar()->commandRequested(id);
            m_frame->Dispatch(id);
        };
        for (int id : {ID_ACTION_TEST, ID_TOOLS_CREATESFX, ID_FILE_DELETEARCHIVE, ID_EXPORT_HTML})
            fromEverySource(id);
        QVERIFY(m_tools.ids.empty());
        QVERIFY(m_user->boxes.empty());

        OpenArchive();
        fromEverySource(ID_ACTION_TEST);
        fromEverySource(ID_FILE_DELETEARCHIVE);
        QCOMPARE(m_tools.ids, (std::vector<int>{ID_ACTION_TEST, ID_ACTION_TEST, ID_ACTION_TEST, ID_FILE_DELETEARCHIVE,
                                                ID_FILE_DELETEARCHIVE, ID_FILE_DELETEARCHIVE}));
    }

    // The same rule for the keyboard and the toolbar: a command its view disables never arrives.
    void disabledCommandsAreDroppedFromShortcutAndToolbar()
    {
        auto* probe = new ProbeView("probe", m_frame->statusBar());
        m_frame->statusBar()->addWidget(probe);
        probe->show();
        probe->disables = ID_FILE_NEW;
        QTest::mouseClick(probe, Qt::LeftButton);
        QCOMPARE(m_frame->ActiveView(), static_cast<CCommandTarget*>(probe));
        QVERIFY(!m_frame->Action(ID_FILE_NEW)->isEnabled());

        QWidget* newButton = m_frame->ToolBar()->widgetForAction(m_frame->Action(ID_FILE_NEW));
        QTest::keyClick(m_frame.get(), Qt::Key_N, Qt::ControlModifier);
        QTest::mouseClick(newButton, Qt::LeftButton);
        QVERIFY(m_app.ids.empty());
        QVERIFY(probe->received.empty());

        probe->disables = 0;
        m_frame->UpdateCommandUI();
        QTest::keyClick(m_frame.get(), Qt::Key_N, Qt::ControlModifier);
        QTest::mouseClick(newButton, Qt::LeftButton);
        QCOMPARE(m_app.ids, (std::vector<int>{ID_FILE_NEW, ID_FILE_NEW}));
        QCOMPARE(probe->received, (std::vector<int>{ID_FILE_NEW, ID_FILE_NEW}));
    }

    void commandsGoToTheActiveViewFirst()
    {
        OpenArchive();
        auto* probe = new ProbeView("probe", m_frame->statusBar());
        m_frame->statusBar()->addWidget(probe);
        probe->show();
        probe->handles = {ID_ACTION_DELETE};

        QTest::mouseClick(probe, Qt::LeftButton);
        QCOMPARE(m_frame->ActiveView(), static_cast<CCommandTarget*>(probe));

        // Handled by the view: nobody after it sees the command.
        m_frame->Action(ID_ACTION_DELETE)->trigger();
        QCOMPARE(probe->received, std::vector<int>{ID_ACTION_DELETE});
        QVERIFY(m_user->boxes.empty()); // the contents list would have asked before deleting
        QVERIFY(m_app.ids.empty());

        // Not handled by the view: the frame runs it (Close Archive), the application never sees it.
        m_frame->Action(ID_FILE_CLOSEARCHIVE)->trigger();
        QCOMPARE(probe->received, (std::vector<int>{ID_ACTION_DELETE, ID_FILE_CLOSEARCHIVE}));
        QVERIFY(!m_doc->Root());
        QVERIFY(m_app.ids.empty());

        // Not handled by view nor frame: the application's turn.
        m_frame->Action(ID_APP_ABOUT)->trigger();
        QCOMPARE(m_app.ids, std::vector<int>{ID_APP_ABOUT});

        // A click into the contents list makes it the active view again; so does the operations bar.
        QTest::mouseClick(ListView()->viewport(), Qt::LeftButton);
        QCOMPARE(m_frame->ActiveView(), static_cast<CCommandTarget*>(m_frame->ContentsView()));
        QTest::mouseClick(m_frame->OperationsBar(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(m_frame->ActiveView(), static_cast<CCommandTarget*>(m_frame->OperationsBar()));
    }

    void layoutCommandsCarryOneRadioMark()
    {
        const std::vector<int> layouts = {ID_VIEW_SMALLICON, ID_VIEW_LARGEICON, ID_VIEW_LIST, ID_VIEW_DETAILS};
        for (int chosen : layouts) {
            m_frame->Dispatch(chosen);
            QCOMPARE(m_frame->ContentsView()->DisplayMode(), chosen);
            for (int id : layouts) {
                QAction* action = m_frame->Action(id);
                QCOMPARE(action->isChecked(), id == chosen);
                auto* button = qobject_cast<QToolButton*>(m_frame->ToolBar()->widgetForAction(action));
                QVERIFY(button);
                QCOMPARE(button->isChecked(), id == chosen);
            }
        }
        // Chosen from the toolbar: the same.
        QTest::mouseClick(m_frame->ToolBar()->widgetForAction(m_frame->Action(ID_VIEW_LIST)), Qt::LeftButton);
        QCOMPARE(m_frame->ContentsView()->DisplayMode(), ID_VIEW_LIST);
        QVERIFY(m_frame->Action(ID_VIEW_LIST)->isChecked());
        QVERIFY(!m_frame->Action(ID_VIEW_DETAILS)->isChecked());
    }

    void selectionCommandsActOnTheContentsList()
    {
        OpenArchive();
        QAbstractItemView* view = ListView();
        const int rows = view->model()->rowCount();
        QCOMPARE(rows, 3); // docs, one.txt, two.txt
        auto selected = [view] { return view->selectionModel()->selectedRows().size(); };

        m_frame->Dispatch(ID_SELECT_ALL);
        QCOMPARE(selected(), rows);
        m_frame->Dispatch(ID_UNSELECT_ALL);
        QCOMPARE(selected(), 0);
        view->selectionModel()->select(view->model()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_frame->Dispatch(ID_SELECT_INVERSE);
        QCOMPARE(selected(), 2);
        QVERIFY(!view->selectionModel()->isRowSelected(1, {}));
        m_frame->Dispatch(ID_SELECT_INVERSE);
        QCOMPARE(selected(), 1);
        QVERIFY(view->selectionModel()->isRowSelected(1, {}));
    }

    void treeInfoBarToggleCarriesCheckMark()
    {
        CTreeInfoBar* bar = m_frame->TreeInfoBar();
        QCOMPARE(bar->windowTitle(), QString("Explorer"));
        QCOMPARE(m_frame->dockWidgetArea(bar), Qt::LeftDockWidgetArea);
        QVERIFY(bar->isVisible());
        QVERIFY(m_frame->Action(ID_VIEW_TREEINFOBAR)->isChecked());

        m_frame->Action(ID_VIEW_TREEINFOBAR)->trigger();
        QVERIFY(!bar->isVisible());
        QVERIFY(!m_frame->Action(ID_VIEW_TREEINFOBAR)->isChecked());

        m_frame->Action(ID_VIEW_TREEINFOBAR)->trigger();
        QVERIFY(bar->isVisible());
        QVERIFY(m_frame->Action(ID_VIEW_TREEINFOBAR)->isChecked());
    }

    void toolbarAndStatusBarToggles()
    {
        for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
            QWidget* bar = id == ID_VIEW_TOOLBAR ? static_cast<QWidget*>(m_frame->ToolBar()) : m_frame->statusBar();
            QVERIFY(bar->isVisible() && m_frame->Action(id)->isChecked());
            m_frame->Action(id)->trigger();
            QVERIFY(!bar->isVisible() && !m_frame->Action(id)->isChecked());
            m_frame->Action(id)->trigger();
            QVERIFY(bar->isVisible() && m_frame->Action(id)->isChecked());
        }
    }

    void layoutPersistsBetweenRuns()
    {
        // Nothing saved: two thirds of the screen, at least 1000 x 700 where the screen has it, centred.
        const QRect screen = m_frame->screen()->availableGeometry();
        const QSize first = QSize(std::max(1000, screen.width() * 2 / 3), std::max(700, screen.height() * 2 / 3))
                                .boundedTo(screen.size());
        QCOMPARE(m_frame->size(), first);
        const QPoint off = m_frame->geometry().center() - screen.center();
        QVERIFY2(off.manhattanLength() <= 4, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));

        m_frame->Dispatch(ID_VIEW_TREEINFOBAR);
        m_frame->Dispatch(ID_VIEW_STATUS_BAR);
        m_frame->move(40, 50);
        m_frame->resize(700, 500);
        m_frame->close(); // saves
        QSettings settings;
        QCOMPARE(settings.value("GuiCool-Main/left").toInt(), 40);
        QCOMPARE(settings.value("GuiCool-Main/top").toInt(), 50);
        QCOMPARE(settings.value("GuiCool-Main/right").toInt(), 740);
        QCOMPARE(settings.value("GuiCool-Main/bottom").toInt(), 550);

        MakeFrame();
        QVERIFY(!m_frame->TreeInfoBar()->isVisible());
        QVERIFY(!m_frame->Action(ID_VIEW_TREEINFOBAR)->isChecked());
        QVERIFY(!m_frame->statusBar()->isVisible());
        QCOMPARE(m_frame->pos(), QPoint(40, 50));
        QCOMPARE(m_frame->size(), QSize(700, 500));
    }

    void windowComesBackWhereItWasAcrossMaximisedStarts()
    {
        // The program starts maximised; whether the window is closed maximised or after going back to normal,
        // every later start must find the numbers the first one saved. The offscreen frame has a margin
        // around the client area, so the client's corner differs from the frame's.
        const auto saved = [] {
            QSettings settings;
            return QList<int>{settings.value("GuiCool-Main/left").toInt(), settings.value("GuiCool-Main/top").toInt(),
                              settings.value("GuiCool-Main/right").toInt(),
                              settings.value("GuiCool-Main/bottom").toInt()};
        };
        m_frame->move(40, 80);
        m_frame->resize(700, 500);
        m_frame->close();
        const QList<int> first = saved();
        QCOMPARE(first, QList<int>({40, 80, 740, 580}));

        enum How { maximisedAtStart, maximisedLater, maximisedAndBack };
        for (const How how : {maximisedAtStart, maximisedLater, maximisedAndBack, maximisedLater, maximisedAtStart}) {
            m_frame = std::make_unique<CMainFrame>(*m_doc, &m_app);
            if (how != maximisedAtStart) {
                m_frame->show();
                QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
                QCOMPARE(m_frame->pos(), QPoint(40, 80));
                QCOMPARE(m_frame->size(), QSize(700, 500));
            }
            m_frame->showMaximized();
            QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
            QTRY_VERIFY(m_frame->isMaximized());
            if (how == maximisedAndBack) {
                m_frame->showNormal();
                QTRY_VERIFY(!m_frame->isMaximized());
                QCOMPARE(m_frame->pos(), QPoint(40, 80));
            }
            m_frame->close();
            QCOMPARE(saved(), first);
        }
    }

    void savedLayoutNamingAMissingBarIsIgnored()
    {
        m_frame->Dispatch(ID_VIEW_TREEINFOBAR);
        m_frame->SaveLayout();
        m_frame.reset();
        QSettings settings;
        QStringList bars = settings.value("GuiCool/Bars").toStringList();
        QVERIFY(bars.contains("Toolbar"));
        settings.setValue("GuiCool/Bars", bars << "RetiredBar");
        settings.sync();

        MakeFrame();
        QVERIFY(m_frame->TreeInfoBar()->isVisible());
        QVERIFY(m_frame->Action(ID_VIEW_TREEINFOBAR)->isChecked());
    }

    void titleNamesTheOpenArchive()
    {
        QCOMPARE(m_frame->windowTitle(), QString("Kestrune"));
        OpenArchive();
        QTRY_COMPARE(m_frame->windowTitle(), QString("frame.zip - Kestrune"));
        QCOMPARE(ListView()->model()->rowCount(), 3);
        m_frame->Dispatch(ID_FILE_CLOSEARCHIVE);
        QVERIFY(!m_doc->Root());
        QCOMPARE(ListView()->model()->rowCount(), 0);
        QTRY_COMPARE(m_frame->windowTitle(), QString("Kestrune"));
    }

    void titleSaysWhenTheArchiveIsReadOnly()
    {
        // Modes do not stop root: a read-only file system does.
        QTemporaryDir dir;
        const QString disk = dir.filePath("disk");
        QVERIFY(QDir().mkpath(disk));
        const QString archive = disk + "/locked.zip";
        const bool root = ::geteuid() == 0;
        if (root && ::mount("tmpfs", disk.toLocal8Bit().constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("cannot mount a file system here");
        const auto unmount = qScopeGuard([&] {
            m_doc->CloseArchive();
            if (root)
                ::umount2(disk.toLocal8Bit().constData(), MNT_DETACH);
        });
        QVERIFY(QFile::copy(m_archive, archive));
        if (root)
            QCOMPARE(::mount(nullptr, disk.toLocal8Bit().constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        else
            QVERIFY(QFile::setPermissions(archive, QFileDevice::ReadOwner));
        QVERIFY(m_doc->OnOpenDocument(archive.toStdString()));
        QVERIFY(m_doc->Engine().IsReadOnly());
        QTRY_COMPARE(m_frame->windowTitle(), QString("locked.zip [read-only] - Kestrune"));
    }

    void helpFileBesideTheProgram()
    {
        QTemporaryDir without, with;
        QVERIFY(!CMainFrame::OpenHelpFile(without.path()));
        QVERIFY(m_user->opened.empty());

        QFile help(with.filePath("Kestrune Help.html"));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        QVERIFY(CMainFrame::OpenHelpFile(with.path()));
        QCOMPARE(m_user->opened, std::vector<QUrl>{QUrl::fromLocalFile(with.filePath("Kestrune Help.html"))});

        // From the menu: no message of the program's own either way.
        m_frame->Action(ID_HELP_FILE)->trigger();
        QVERIFY(m_user->boxes.empty());
    }

    void statusBarPanes()
    {
        QCOMPARE(m_frame->MessagePane()->text(), QString("Ready"));
        for (const char* name : {"CAP", "NUM", "SCRL"})
            QVERIFY(m_frame->statusBar()->findChild<QLabel*>(name));
        QCOMPARE(m_frame->Action(ID_FILE_OPEN)->statusTip(), QString("Open an existing document"));
        QVERIFY(m_frame->Action(ID_ACTION_TEST)->statusTip().isEmpty()); // the program's own commands: none
    }

    void recentFilesInTheFileMenu()
    {
        QAction* first = m_frame->Action(ID_FILE_MRU_FILE1);
        QVERIFY(first->isVisible() && !first->isEnabled());
        m_frame->SetRecentFiles({"/tmp/a.zip", "/home/someone/with/a/rather/long/path/to/archive.zip"});
        QCOMPARE(first->text(), QString("&1 /tmp/a.zip"));
        QVERIFY(first->isEnabled());
        const QString second = m_frame->Action(ID_FILE_MRU_FILE1 + 1)->text();
        QVERIFY2(second.startsWith("&2 ") && second.endsWith("archive.zip") && second.size() - 3 <= 30,
                 qPrintable(second));
        QVERIFY(!m_frame->Action(ID_FILE_MRU_FILE1 + 2)->isVisible());
        m_frame->Action(ID_FILE_MRU_FILE1 + 1)->trigger();
        QCOMPARE(m_app.ids, std::vector<int>{ID_FILE_MRU_FILE1 + 1});
    }

    void backspaceAndThePathBarMoveBetweenFolders()
    {
        OpenArchive();
        CKestruneView* list = m_frame->ContentsView();
        CFolderTreeView* tree = m_frame->TreeInfoBar()->TreeView();
        QCOMPARE(list->PathBar()->text(), QStringLiteral("/"));
        QCOMPARE(m_frame->Action(ID_VIEW_PARENTFOLDER)->shortcuts(),
                 QList<QKeySequence>({QKeySequence("Backspace"), QKeySequence("Alt+Up")}));
        QVERIFY(!m_frame->Action(ID_VIEW_PARENTFOLDER)->isEnabled()); // nothing above the top

        // A typed path is gone to, the tree follows; an unknown one puts the shown path back.
        list->PathBar()->setText(QStringLiteral("docs/deep"));
        QTest::keyClick(list->PathBar(), Qt::Key_Return);
        QCOMPARE(QString::fromStdString(m_doc->CurrentFolder()->Name()), QStringLiteral("deep"));
        QCOMPARE(tree->CurrentFolderItem()->text(0), QStringLiteral("deep"));
        QCOMPARE(list->PathBar()->text(), QStringLiteral("/docs/deep"));
        list->PathBar()->setText(QStringLiteral("/docs/nowhere"));
        QTest::keyClick(list->PathBar(), Qt::Key_Return);
        QCOMPARE(list->PathBar()->text(), QStringLiteral("/docs/deep"));

        // Backspace in the list goes up one folder at a time, the tree and the path with it.
        list->CurrentView()->setFocus();
        QTest::keyClick(list->CurrentView(), Qt::Key_Backspace);
        QCOMPARE(QString::fromStdString(m_doc->CurrentFolder()->Name()), QStringLiteral("docs"));
        QCOMPARE(tree->CurrentFolderItem()->text(0), QStringLiteral("docs"));
        QCOMPARE(list->PathBar()->text(), QStringLiteral("/docs"));
        QTest::keyClick(list->CurrentView(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(m_doc->CurrentFolder(), m_doc->Root());
    }

    void f6ReachesTheTreeToo()
    {
        OpenArchive();
        CFolderTreeView* tree = m_frame->TreeInfoBar()->TreeView();
        QWidget* panes[] = {tree, m_frame->OperationsBar(), m_frame->ContentsView()};
        m_frame->ContentsView()->CurrentView()->setFocus();
        for (QWidget* expected : panes) {
            m_frame->Dispatch(ID_NEXT_PANE);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus == expected || expected->isAncestorOf(focus), focus ? focus->metaObject()->className() : "none");
        }
    }

    void theStatusBarNamesTheArchiveItsEntriesAndTheSelection()
    {
        QCoreApplication::processEvents();
        QVERIFY(m_frame->ArchivePane()->isHidden()); // no archive: nothing to name
        OpenArchive();
        QCoreApplication::processEvents();
        QCOMPARE(m_frame->ArchivePane()->text(), QStringLiteral("frame.zip: 4 entries"));
        QCOMPARE(m_frame->statusBar()->findChildren<QLabel*>().value(0), m_frame->ArchivePane()); // the first field

        // A folder row counts once and weighs what is below it (5 + 4 bytes), a file its own size.
        CKestruneView* list = m_frame->ContentsView();
        for (int r = 0; r < list->Model()->RowCount(); ++r) {
            const std::string& name = list->Model()->RowAt(r).name;
            if (name == "docs" || name == "two.txt")
                list->DetailsView()->selectionModel()->select(list->Model()->index(r, 0),
                                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        QCoreApplication::processEvents();
        QCOMPARE(m_frame->ArchivePane()->text(), QStringLiteral("frame.zip: 4 entries; 2 selected (11 bytes)"));
        list->SelectAll(false);
        QCoreApplication::processEvents();
        QCOMPARE(m_frame->ArchivePane()->text(), QStringLiteral("frame.zip: 4 entries"));
    }

    void iconsComeFromTheIconThemeWhereItHasThem()
    {
        // A theme with a few of the names: those are used, the rest keep the program's own art. "document"
        // is there too, and must not stand in for the missing "document-new".
        QTemporaryDir themes;
        QVERIFY(themes.isValid());
        QDir(themes.path()).mkpath(QStringLiteral("probe/scalable"));
        auto write = [&](const QString& name, const QByteArray& data) {
            QFile file(themes.filePath(QStringLiteral("probe/") + name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(data);
        };
        write(QStringLiteral("index.theme"), "[Icon Theme]\nName=probe\nDirectories=scalable,16x16\n\n"
                                             "[scalable]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n\n"
                                             "[16x16]\nSize=16\nType=Fixed\n");
        // edit-copy only at 16 pixels: too small for the operations bar's 32, which keeps its own.
        QDir(themes.path()).mkpath(QStringLiteral("probe/16x16"));
        QImage small(16, 16, QImage::Format_ARGB32);
        small.fill(Qt::green);
        QVERIFY(small.save(themes.filePath(QStringLiteral("probe/16x16/edit-copy.png"))));
        auto square = [](const char* colour) {
            return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' "
                              "height='16' fill='") + colour + "'/></svg>";
        };
        for (const char* name : {"document-open", "document", "edit-delete", "document-save"})
            write(QStringLiteral("scalable/%1.svg").arg(QLatin1String(name)), square("#00ff00"));
        write(QStringLiteral("scalable/folder.svg"), square("#ff0000"));
        write(QStringLiteral("scalable/folder-open.svg"), square("#0000ff"));
        const QStringList savedPaths = QIcon::themeSearchPaths();
        const QString savedTheme = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("probe"));
        const auto restore = qScopeGuard([&] {
            m_frame.reset();
            QIcon::setThemeSearchPaths(savedPaths);
            QIcon::setThemeName(savedTheme);
        });
        m_frame.reset();
        MakeFrame();
        OpenArchive();

        QCOMPARE(m_frame->Action(ID_FILE_OPEN)->icon().name(), QStringLiteral("document-open"));
        const QIcon ownNew = m_frame->Action(ID_FILE_NEW)->icon();
        QVERIFY(!ownNew.isNull());
        QCOMPARE(ownNew.name(), QString());
        auto barIcon = [&](int command) {
            for (QToolButton* button : m_frame->OperationsBar()->findChildren<QToolButton*>())
                if (button->property("commandId").toInt() == command)
                    return button->icon();
            return QIcon();
        };
        QCOMPARE(barIcon(ID_ACTION_DELETE).name(), QStringLiteral("edit-delete"));
        QCOMPARE(barIcon(ID_FILE_DELETEARCHIVE).name(), QStringLiteral("edit-delete"));
        QCOMPARE(barIcon(ID_FILE_COPYARCHIVE).name(), QString());
        QVERIFY(!barIcon(ID_ACTION_TEST).isNull());
        QCOMPARE(barIcon(ID_ACTION_TEST).name(), QString());
        auto* tabs = m_frame->TreeInfoBar()->findChild<QTabWidget*>(QStringLiteral("TreeInfoTabs"));
        QVERIFY(tabs);
        QCOMPARE(tabs->tabIcon(0).name(), QStringLiteral("folder"));
        // The tree's folders: the theme's closed folder, its open one while selected.
        QTreeWidgetItem* root = m_frame->TreeInfoBar()->TreeView()->topLevelItem(0);
        QVERIFY(root);
        const QIcon folder = root->icon(0);
        QCOMPARE(folder.pixmap(16, QIcon::Normal).toImage().pixelColor(8, 8), QColor(Qt::red));
        QCOMPARE(folder.pixmap(16, QIcon::Selected).toImage().pixelColor(8, 8), QColor(Qt::blue));
    }

    void filesDroppedOnTheWindowAreReported()
    {
        std::vector<CFileDrop> dropped;
        connect(m_frame.get(), &CMainFrame::filesDropped, this, [&dropped](const CFileDrop& d) { dropped.push_back(d); });
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/tmp/one.zip"), QUrl("https://example.org/x.zip"),
                      QUrl::fromLocalFile("/tmp/two.zip")});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(m_frame.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(m_frame.get(), &drop);
        QVERIFY(dropped.empty()); // reported once the drag's own handling is over
        QCoreApplication::processEvents();
        QCOMPARE(dropped.size(), size_t(1));
        QCOMPARE(dropped[0].paths, (QStringList{"/tmp/one.zip", "/tmp/two.zip"})); // local files only
        QCOMPARE(dropped[0].modifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));
        QCOMPARE(dropped[0].intoFolder, std::string());

        // Rows dragged from this program's own window offer nothing to drop back.
        QVERIFY(CFileDropFilter::OfferedPaths(m_frame.get(), &data).isEmpty());
        QCOMPARE(CFileDropFilter::OfferedPaths(nullptr, &data).size(), 2);
    }
};

static RegisterViewTest<FrameTest> registered;

#include "FrameTest.moc"
