// kestrune_screenshot: starts the desktop program on an archive and saves pictures of its windows.
// Usage: kestrune_screenshot ARCHIVE OUTPUT.png                  the main window only
//        kestrune_screenshot --all ARCHIVE ENCRYPTED.zip FOLDER   every window, menu and dialog, one PNG each
// The profile is a throw-away folder, never the user's. A dialog is shot by starting its command and
// handling each modal window that comes up in turn: a step grabs it and answers it (usually Cancel).
#include "OtherFormats.h"
#include "BarOperation.h"
#include "CommandIds.h"
#include "DarkPalette.h"
#include "EntryOpener.h"
#include "FolderTreeView.h"
#include "KestruneApp.h"
#include "KestruneView.h"
#include "MainFrame.h"
#include "TreeInfoBar.h"
#include "WizardHost.h"
#include "WizardPage.h"
#include "AddFilesPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Runs the event loop for a while so that windows lay themselves out and paint.
void Settle(int milliseconds = 500)
{
    QDeadlineTimer settle(milliseconds);
    while (!settle.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(15);
    }
}

// The button of a window whose text (without mnemonic marks) is text; null when there is none.
QAbstractButton* FindButton(QWidget* root, const QString& text)
{
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->text().remove('&') == text && button->isVisible())
            return button;
    return nullptr;
}

// Closes a modal window the way Esc does, from the event loop (never inside the caller's stack).
void Dismiss(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window))
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
}

class CShooter {
public:
    using Step = std::function<void(QWidget* modal)>;

    CShooter(CKestruneApp& app, const QString& folder) : m_app(app), m_folder(folder) {}

    CMainFrame* Frame() const { return m_app.MainFrame(); }
    CKestruneApp& App() { return m_app; }
    int Failures() const { return m_failures; }

    // Saves a picture of widget as FOLDER/name.png.
    void Save(QWidget* widget, const QString& name)
    {
        const QString path = QDir(m_folder).filePath(name + ".png");
        if (!widget->grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++m_failures;
            return;
        }
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
    }

    // Starts trigger and hands each modal window that appears to the next step; a modal window without a
    // step left is shot as name-extraN and dismissed. A window still open after 20 s is dismissed.
    // mayMiss: how many steps may find no window (one that is not always seen, such as a progress dialog
    // whose first question comes up at once).
    void Shoot(const QString& name, const std::function<void()>& trigger, std::vector<Step> steps, size_t mayMiss = 0)
    {
        m_name = name;
        m_steps = std::move(steps);
        m_next = 0;
        m_extra = 0;
        m_handled.clear();
        m_pending.clear();
        m_deadline = QDeadlineTimer(20000);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [this] { Poll(); });
        poll.start(50);
        trigger();
        // A command that shows its window without blocking (or a queued one) still gets its steps.
        QDeadlineTimer wait(3000);
        while (m_next < m_steps.size() && !wait.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(15);
        }
        while (QApplication::activeModalWidget() && !m_deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        poll.stop();
        if (m_next + mayMiss < m_steps.size()) {
            std::fprintf(stderr, "%s: %zu of %zu windows did not appear\n", qPrintable(name),
                         m_steps.size() - m_next, m_steps.size());
            ++m_failures;
        }
    }

    // A step that shoots the modal window as name and dismisses it.
    Step ShotAndClose(const QString& name)
    {
        return [this, name](QWidget* modal) {
            Save(modal, name);
            Dismiss(modal);
        };
    }

    // A step that shoots the modal window as name and presses its button labelled answer (Esc without one).
    Step ShotAndAnswer(const QString& name, const QString& answer)
    {
        return [this, name, answer](QWidget* modal) {
            Save(modal, name);
            if (QAbstractButton* button = FindButton(modal, answer))
                QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
            else
                Dismiss(modal);
        };
    }

    // A popup menu, shown at the main window's centre, shot and closed.
    void ShootMenu(QMenu* menu, const QString& name, const QPoint& at = {})
    {
        if (!menu)
            return;
        menu->popup(at.isNull() ? Frame()->mapToGlobal(QPoint(200, 60)) : at);
        Settle(300);
        Save(menu, name);
        menu->hide();
        Settle(100);
    }

private:
    // Runs from a timer and never waits itself: a step may open a window of its own, whose modal loop
    // then runs inside the step, and a window that comes up over another one must still be seen.
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && !Seen(modal)) {
            m_handled.emplace_back(modal);
            m_pending.push_back({QPointer<QWidget>(modal), QDeadlineTimer(500)});
        }
        if (m_busy)
            return;
        if (m_deadline.hasExpired() && modal) {
            std::fprintf(stderr, "%s: a window stayed open, closing it\n", qPrintable(m_name));
            ++m_failures;
            m_deadline = QDeadlineTimer(2000);
            Dismiss(modal);
            return;
        }
        if (m_pending.empty() || !m_pending.front().settled.hasExpired())
            return;
        QPointer<QWidget> window = m_pending.front().window;
        m_pending.erase(m_pending.begin());
        if (!window || !window->isVisible())
            return;
        m_busy = true;
        if (m_next < m_steps.size()) {
            m_steps[m_next++](window);
        } else {
            Save(window, QStringLiteral("%1-extra%2").arg(m_name).arg(++m_extra));
            Dismiss(window);
        }
        m_busy = false;
    }

    bool Seen(QWidget* window) const
    {
        for (const QPointer<QWidget>& seen : m_handled)
            if (seen == window)
                return true;
        return false;
    }

    struct Pending {
        QPointer<QWidget> window;
        QDeadlineTimer settled;
    };

    CKestruneApp& m_app;
    QString m_folder;
    QString m_name;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_extra = 0;
    std::vector<QPointer<QWidget>> m_handled;
    std::vector<Pending> m_pending;
    QDeadlineTimer m_deadline;
    bool m_busy = false;
    int m_failures = 0;
};

// Makes the rows of the contents list whose names are given the selection, the list the active view.
void SelectRows(CMainFrame* frame, const QStringList& names)
{
    CKestruneView* view = frame->ContentsView();
    QAbstractItemView* items = view->CurrentView();
    QAbstractItemModel* model = items->model();
    items->clearSelection();
    for (int row = 0; row < model->rowCount(); ++row)
        if (names.contains(model->index(row, 0).data().toString()))
            items->selectionModel()->select(model->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    items->setFocus();
    frame->SetActiveView(view);
    Settle(200);
}

// The main window with the folder tree's first sub-folder open.
// The Detail layout's every column, as wide as first measured: the list alone, wide enough for all.
void ShootColumns(CShooter& shots, const QString& name)
{
    CKestruneView* view = shots.Frame()->ContentsView();
    QTreeView* list = view->DetailsView();
    const QSize before = view->size();
    view->resize(list->header()->length() + 2 * list->frameWidth() + 4, before.height());
    Settle(200);
    shots.Save(view, name);
    view->resize(before);
    Settle(100);
}

void ShootMainWindow(CShooter& shots)
{
    CMainFrame* frame = shots.Frame();
    shots.Save(frame, "main-window");

    // The three groups of the operations bar.
    if (QToolBox* box = frame->OperationsBar()) {
        const char* names[] = {"operations-folders", "operations-files", "operations-archive"};
        for (int page = 0; page < box->count() && page < 3; ++page) {
            box->setCurrentIndex(page);
            Settle(200);
            shots.Save(frame->OperationsBar(), names[page]);
        }
        box->setCurrentIndex(2); // as it starts
    }
    CTreeInfoBar* bar = frame->TreeInfoBar();
    bar->Tabs()->setCurrentIndex(1);
    Settle(200);
    shots.Save(bar, "treeinfo-comments");
    bar->Tabs()->setCurrentIndex(0);
    Settle(200);
    shots.Save(bar, "treeinfo-explorer");
    shots.Save(frame->ToolBar(), "toolbar");

    // The four layouts of the contents list.
    const std::pair<int, const char*> layouts[] = {{ID_VIEW_LARGEICON, "layout-large-icons"},
                                                   {ID_VIEW_SMALLICON, "layout-small-icons"},
                                                   {ID_VIEW_LIST, "layout-list"}};
    for (const auto& [id, name] : layouts) {
        frame->Dispatch(id);
        Settle(300);
        shots.Save(frame->ContentsView(), name);
    }
    frame->Dispatch(ID_VIEW_DETAILS);
    Settle(300);
    ShootColumns(shots, "list-columns");
}

void ShootMenus(CShooter& shots)
{
    CMainFrame* frame = shots.Frame();
    for (QAction* action : frame->menuBar()->actions()) {
        QMenu* menu = action->menu();
        if (!menu)
            continue;
        const QString name = "menu-" + action->text().remove('&').toLower();
        const QRect at = frame->menuBar()->actionGeometry(action);
        shots.ShootMenu(menu, name, frame->menuBar()->mapToGlobal(at.bottomLeft()));
    }
    SelectRows(frame, {"notes.txt"});
    std::unique_ptr<QMenu> list = frame->ContentsView()->MakeContextMenu();
    shots.ShootMenu(list.get(), "context-list");
    CFolderTreeView* tree = frame->TreeInfoBar()->TreeView();
    std::unique_ptr<QMenu> folder = tree->MakeContextMenu(tree->topLevelItem(0));
    shots.ShootMenu(folder.get(), "context-tree");
}

// The Add wizard, page by page: the choice, the files page with two files listed, the options, then
// back to the choice and on to the folder page.
void ShootAddWizard(CShooter& shots, const QString& sampleFolder)
{
    CMainFrame* frame = shots.Frame();
    SelectRows(frame, {});
    shots.Shoot("add", [frame] { frame->Dispatch(ID_ACTION_ADD); },
                {[&shots, sampleFolder](QWidget* modal) {
                    auto* wizard = qobject_cast<CDynDialogEx*>(modal);
                    if (!wizard) {
                        shots.Save(modal, "add-unexpected");
                        Dismiss(modal);
                        return;
                    }
                    shots.Save(wizard, "add-choice");
                    if (QAbstractButton* files = FindButton(wizard, "Files"))
                        files->click();
                    wizard->OnNext();
                    Settle(300);
                    if (auto* page = dynamic_cast<CAddFilesPage*>(wizard->CurrentPage()))
                        page->AddPaths({QDir(sampleFolder).filePath("report.txt"),
                                        QDir(sampleFolder).filePath("photo.jpg")});
                    Settle(300);
                    shots.Save(wizard, "add-files");
                    wizard->OnNext();
                    Settle(300);
                    shots.Save(wizard, "add-options");
                    wizard->OnBack();
                    Settle(200);
                    wizard->OnBack();
                    Settle(200);
                    if (QAbstractButton* folder = FindButton(wizard, "One folder"))
                        folder->click();
                    wizard->OnNext();
                    Settle(400);
                    shots.Save(wizard, "add-folder");
                    Dismiss(wizard);
                }});
}

void ShootEntryDialogs(CShooter& shots)
{
    CMainFrame* frame = shots.Frame();
    SelectRows(frame, {"notes.txt"});
    shots.Shoot("extract", [frame] { frame->Dispatch(ID_ACTION_EXTRACT); }, {shots.ShotAndClose("extract")});
    shots.Shoot("properties-file", [frame] { frame->Dispatch(ID_ACTION_PROPERTIES); },
                {shots.ShotAndClose("properties-file")});
    SelectRows(frame, {"docs"});
    shots.Shoot("properties-folder", [frame] { frame->Dispatch(ID_ACTION_PROPERTIES); },
                {shots.ShotAndClose("properties-folder")});
    SelectRows(frame, {"notes.txt", "data.bin", "src"});
    shots.Shoot("properties-multiple", [frame] { frame->Dispatch(ID_ACTION_PROPERTIES); },
                {shots.ShotAndClose("properties-multiple")});
    SelectRows(frame, {"data.bin"});
    shots.Shoot("quick-view", [frame] { frame->Dispatch(ID_ACTION_QUICKVIEW); }, {shots.ShotAndClose("quick-view")});
    SelectRows(frame, {"notes.txt"});
    shots.Shoot("delete", [frame] { frame->Dispatch(ID_ACTION_DELETE); }, {shots.ShotAndClose("delete-confirm")});
}

// Extracting an encrypted entry: the progress dialog waits while the password is asked, then reports.
// Testing the sample archive shows the report of a run without errors.
void ShootRuns(CShooter& shots, const QString& encrypted, const QString& sample, const QString& destination)
{
    CMainFrame* frame = shots.Frame();
    shots.App().OpenDocumentFile(encrypted);
    Settle(300);
    SelectRows(frame, {"ledger.txt"});
    // The progress dialog may be seen before its password question or not at all (the question comes up
    // at once), so each window after the wizard is told by what it is.
    const auto runWindow = [&shots](QWidget* modal) {
        if (qobject_cast<QMessageBox*>(modal)) {
            shots.Save(modal, "operation-done");
            Dismiss(modal);
        } else if (auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("password"))) {
            shots.Save(modal, "password");
            edit->setText("secret");
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else {
            shots.Save(modal, "progress");
        }
    };
    shots.Shoot("extract-run", [frame] { frame->Dispatch(ID_ACTION_EXTRACT); },
                {[destination](QWidget* wizard) {
                     if (auto* edit = wizard->findChild<QLineEdit*>("destination"))
                         edit->setText(destination);
                     if (auto* host = qobject_cast<CDynDialogEx*>(wizard))
                         QMetaObject::invokeMethod(host, [host] { host->OnFinish(); }, Qt::QueuedConnection);
                 },
                 runWindow, runWindow, runWindow},
                1);
    shots.App().OpenDocumentFile(sample);
    Settle(300);
    // The progress dialog stays up under its report, and may not be seen before it.
    const auto testWindow = [&shots](QWidget* modal) {
        if (qobject_cast<QMessageBox*>(modal))
            shots.ShotAndClose("test-done")(modal);
    };
    shots.Shoot("test", [frame] { frame->Dispatch(ID_ACTION_TEST); },
                {testWindow, testWindow}, 1);
}

// Adding a file the encrypted archive already holds, with a password: the password typed twice, the
// question whether to replace the entry (Yes), and the end message.
void ShootAddRun(CShooter& shots, const QString& encrypted, const QString& sampleFolder)
{
    CMainFrame* frame = shots.Frame();
    shots.App().OpenDocumentFile(encrypted);
    Settle(300);
    ShootColumns(shots, "list-encrypted");
    SelectRows(frame, {});
    // The progress dialog may be seen before its first question or not at all (the question comes up
    // at once), so each later window is told by what it is.
    const auto answer = [&shots](QWidget* modal) {
        if (FindButton(modal, "Yes to All")) {
            shots.Save(modal, "add-replace");
            QMetaObject::invokeMethod(FindButton(modal, "Yes"), "click", Qt::QueuedConnection);
        } else if (FindButton(modal, "OK")) {
            shots.Save(modal, "add-done");
            Dismiss(modal);
        }
    };
    shots.Shoot("add-run", [frame] { frame->Dispatch(ID_ACTION_ADD); },
                {[sampleFolder](QWidget* modal) {
                     auto* wizard = qobject_cast<CDynDialogEx*>(modal);
                     if (!wizard) {
                         Dismiss(modal);
                         return;
                     }
                     if (QAbstractButton* files = FindButton(wizard, "Files"))
                         files->click();
                     wizard->OnNext();
                     Settle(200);
                     if (auto* page = dynamic_cast<CAddFilesPage*>(wizard->CurrentPage()))
                         page->AddPaths({QDir(sampleFolder).filePath("ledger.txt")});
                     wizard->OnNext();
                     Settle(200);
                     if (auto* password = wizard->findChild<QAbstractButton*>(QStringLiteral("usePassword")))
                         password->click();
                     QMetaObject::invokeMethod(wizard, [wizard] { wizard->OnFinish(); }, Qt::QueuedConnection);
                 },
                 [&shots](QWidget* password) {
                     // A typo first: the line saying why OK was refused.
                     if (auto* dialog = qobject_cast<QDialog*>(password)) {
                         if (auto* edit = password->findChild<QLineEdit*>(QStringLiteral("password")))
                             edit->setText(QStringLiteral("secret"));
                         dialog->accept();
                         Settle(200);
                         shots.Save(password, "add-password-refused");
                     }
                     for (const char* name : {"password", "confirm"})
                         if (auto* edit = password->findChild<QLineEdit*>(QString::fromLatin1(name)))
                             edit->setText(QStringLiteral("secret"));
                     shots.Save(password, "add-password");
                     if (auto* dialog = qobject_cast<QDialog*>(password))
                         QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                 },
                 answer, answer, answer},
                1);
}

// An opened entry changed by its application: the question whether the archive takes the change. The
// copy is "edited" here instead of by an application.
void ShootOpenEntry(CShooter& shots)
{
    CMainFrame* frame = shots.Frame();
    SelectRows(frame, {"notes.txt"});
    CEntryOpener::TestHook() = [](const QString& path, const QString&) {
        QTimer::singleShot(300, [path] {
            QFile copy(path);
            if (copy.open(QIODevice::Append))
                copy.write("edited\n");
        });
        return true;
    };
    // The extract's progress dialog may flash by before the question: each window is told by its buttons.
    const auto answer = [&shots](QWidget* modal) {
        if (FindButton(modal, "No")) {
            shots.Save(modal, "open-update");
            QMetaObject::invokeMethod(FindButton(modal, "No"), "click", Qt::QueuedConnection);
        }
    };
    shots.Shoot("open-update", [frame] { frame->ContentsView()->OnCommand(ID_ACTION_OPEN); }, {answer, answer}, 1);
    CEntryOpener::TestHook() = nullptr;
}

// The tools and the archive file commands: each command's first window, answered with Cancel. Tools
// that ask more than once get further steps here.
void ShootTools(CShooter& shots)
{
    CMainFrame* frame = shots.Frame();
    const std::pair<int, const char*> tools[] = {
        {ID_EXPORT_HTML, "tool-html-list"},       {ID_TOOLS_CREATESFX, "tool-sfx"},
        {ID_TOOLS_DOWNLOADTIME, "tool-download-time"}, {ID_TOOLS_BACKUPFOLDER, "tool-backup"},
        {ID_FAVORITES, "tool-favourites"},         {ID_FILE_COPYARCHIVE, "archive-copy"},
        {ID_FILE_MOVEARCHIVE, "archive-move"},     {ID_FILE_RENAMEARCHIVE, "archive-rename"},
        {ID_FILE_DELETEARCHIVE, "archive-delete"},
    };
    // The open archive goes on the favourites list first, so that the list shows it.
    frame->SetActiveView(frame->OperationsBar());
    shots.Shoot("favourite-add", [frame] { frame->Dispatch(ID_ADD_TO_FAVORITES); },
                {shots.ShotAndAnswer("favourite-add", "OK")});
    for (const auto& [id, name] : tools) {
        frame->SetActiveView(frame->OperationsBar());
        shots.Shoot(name, [frame, id = id] { frame->Dispatch(id); }, {shots.ShotAndClose(name)});
    }
    shots.Shoot("about", [&shots] { shots.App().ShowAbout(); }, {shots.ShotAndClose("about")});
    shots.Shoot("open", [frame] { frame->Dispatch(ID_FILE_OPEN); }, {shots.ShotAndClose("file-open")});
}

} // namespace

int main(int argc, char* argv[])
{
    // The window's pictures may show an archive of another format, as the program opens them.
    UseOtherFormats();
    QApplication application(argc, argv);
    // KESTRUNE_SHOT_DARK=1: Fusion with a dark palette, as a dark desktop scheme hands the program.
    if (qEnvironmentVariableIntValue("KESTRUNE_SHOT_DARK") == 1) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DarkPalette());
    }
    const QStringList args = QApplication::arguments();
    const bool all = args.size() == 5 && args[1] == "--all";
    if (args.size() != 3 && !all) {
        std::fprintf(stderr, "usage: kestrune_screenshot ARCHIVE OUTPUT.png\n"
                             "       kestrune_screenshot --all ARCHIVE ENCRYPTED.zip FOLDER\n");
        return 2;
    }
    QTemporaryDir profile;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile.path());
    const QString archive = all ? args[2] : args[1];

    CKestruneApp app;
    if (!app.InitInstance({"-Embedding", archive}))
        return 1;
    CMainFrame* frame = app.MainFrame();
    frame->showNormal();
    frame->resize(960, 600);
    Settle(800);
    if (!all) {
        if (!frame->grab().save(args[2])) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
            return 1;
        }
        return 0;
    }

    const QString folder = args[4];
    QDir().mkpath(folder);
    CShooter shots(app, folder);
    // Files for the Add wizard's list: they need to exist only, beside the sample archive.
    const QString sampleFolder = QFileInfo(archive).absolutePath();
    for (const char* name : {"report.txt", "photo.jpg", "ledger.txt"}) {
        QFile file(QDir(sampleFolder).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write("sample\n");
    }
    ShootMainWindow(shots);
    ShootMenus(shots);
    ShootAddWizard(shots, sampleFolder);
    ShootEntryDialogs(shots);
    ShootRuns(shots, args[3], archive, QDir(sampleFolder).filePath("extracted"));
    ShootTools(shots);
    ShootOpenEntry(shots);
    ShootAddRun(shots, args[3], sampleFolder);
    return shots.Failures() == 0 ? 0 : 1;
}
