// The window on archives of other formats (tar.gz, 7z, ISO, a single .gz), made here by tar, 7zz, xorriso and
// Python: opened read-only, with the writing commands greyed everywhere they are offered, the reading ones at
// work, the format in the title and the status bar, and the fields that only a ZIP record has left blank.
#include "AppFixture.h"

#include "ArchiveOperations.h"
#include "ByteSizeText.h"
#include "BarOperation.h"
#include "CommandIds.h"
#include "CommentView.h"
#include "DesktopActions.h"
#include "ContentsModel.h"
#include "ArchiveScratch.h"
#include "EntryOpener.h"
#include "FolderTreeView.h"
#include "HtmlFileList.h"
#include "KestruneView.h"
#include "MainFrame.h"
#include "OpFixture.h"
#include "PropertiesDialog.h"
#include "PreviewPane.h"
#include "QuickViewDialog.h"
#include "TreeInfoBar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>

#include <map>
#include <numeric>

namespace {

// Runs a program to its end and succeeds only for a normal exit with code 0 within 60 seconds. A
// program that cannot be started also gives false. An empty folder leaves the working directory as
// it is.
bool Run(const QString& program, const QStringList& arguments, const QString& folder = {})
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // waitForFinished() has to come first, because the exit status and code mean nothing until the
    // process has ended.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return false;
    }
    return true;
}

} // namespace

// The sources and the ZIP are made once in initTestCase(), and Make() adds the other archives on
// demand in the same folder, where later tests use them again. A test that needs a file under
// another name or place takes a copy, so the shared ones stay as they were made.
class OtherFormatWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_source; // docs/n.txt (3 893 bytes), run.sh (mode 0755)
    QString m_zip;
    // Renewed by init() and dropped by cleanup(), so the boxes and paths recorded in one test are
    // not counted in the next.
    std::unique_ptr<RecordedUser> m_user;

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // The archive of that kind made from m_source; "" (and the test skipped) when its maker is not installed.
    QString Make(const QString& kind)
    {
        // A kind that is not named here falls through to the single .gz, both for the file name
        // and for the branch that makes it.
        const QString path = Path(kind == "tar.gz" ? "backup.tar.gz"
                                  : kind == "7z"   ? "photos.7z"
                                  : kind == "iso"  ? "disc.iso"
                                                   : "notes.txt.gz");
        // An archive made by an earlier call is returned at once. This makes it cheap to call
        // Make() twice for the same kind within one test.
        if (QFile::exists(path))
            return path;
        // tar is run inside m_source with relative names, so the entries are called docs/n.txt and
        // run.sh, without the temporary folder's path. The 7z branch does the same.
        if (kind == "tar.gz") {
            if (!Run("tar", {"-czf", path, "docs", "run.sh"}, m_source))
                return {};
        } else if (kind == "7z") {
            // Looking for the program first makes a missing one an ordinary empty result, without
            // starting a process that is bound to fail.
            if (QStandardPaths::findExecutable("7zz").isEmpty())
                return {};
            if (!Run("7zz", {"a", "-bd", path, "docs", "run.sh"}, m_source))
                return {};
        } else if (kind == "iso") {
            if (QStandardPaths::findExecutable("xorriso").isEmpty())
                return {};
            // Here the source folder itself is the argument, and its contents become the root of
            // the disc, so no working directory is needed. -R and -J add Rock Ridge and Joliet,
            // which carry the long names.
            if (!Run("xorriso", {"-as", "mkisofs", "-R", "-J", "-quiet", "-o", path, m_source}))
                return {};
        } else if (!MakeArchiveWithPython(path, QStringLiteral("import sys, gzip\n"
                                                               "with gzip.open(sys.argv[1], 'wb') as f:\n"
                                                               "    f.write(b'line\\n' * 400)\n"))) {
            return {};
        }
        return path;
    }

    static QString StatusText(CMainFrame* frame) { return frame->findChild<QLabel*>("ArchivePane")->text(); }

    // Searches the three groups of the operations bar for the button with this command id. It
    // returns null when there is none, and the callers use the result directly, so they must ask
    // for commands that are on the bar.
    static QToolButton* BarButton(CMainFrame* frame, int command)
    {
        for (int group = 0; group < 3; ++group)
            for (QToolButton* button : frame->OperationsBar()->Buttons(group))
                if (button->property("commandId").toInt() == command)
                    return button;
        return nullptr;
    }

    // The enabled state of each command of a context menu, by its id.
    static std::map<int, bool> MenuStates(QMenu& menu)
    {
        // Separators are skipped because they have no command id and would be stored under 0.
        // Callers read with at(), which throws if the menu lacks the command, so a missing item is
        // not mistaken for a greyed one.
        std::map<int, bool> states;
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                states[action->data().toInt()] = action->isEnabled();
        return states;
    }

    // Looks in the rows now listed, not in the whole archive, and gives -1 when the name is not
    // among them. At the top level, docs and run.sh can be found but n.txt cannot.
    static int RowNamed(const CContentsModel& model, const QString& name)
    {
        for (int r = 0; r < model.RowCount(); ++r)
            if (QString::fromStdString(model.RowAt(r).name) == name)
                return r;
        return -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        UseTemporaryProfile(m_dir);
        m_source = Path("source");
        QVERIFY(QDir().mkpath(m_source + "/docs"));
        QByteArray numbers;
        // Gives the 3,893 bytes: 9 numbers of one digit, 90 of two, 900 of three and one of four,
        // each with a line end, so 18 + 270 + 3,600 + 5.
        for (int i = 1; i <= 1000; ++i)
            numbers += QByteArray::number(i) + '\n';
        QVERIFY(WriteFile(m_source + "/docs/n.txt", numbers));
        QVERIFY(WriteFile(m_source + "/run.sh", "#!/bin/sh\necho hi\n"));
        // Sets mode 0755, which the later checks expect to find again as -rwxr-xr-x in the list
        // and as an executable file after extraction.
        QVERIFY(QFile::setPermissions(m_source + "/run.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                                 QFile::ReadGroup | QFile::ExeGroup |
                                                                 QFile::ReadOther | QFile::ExeOther));
        m_zip = Path("plain.zip");
        QVERIFY(MakeSampleArchive(m_zip));
    }
    void init()
    {
        // Cleared before each test, so settings stored by an earlier one do not affect the window
        // opened next.
        QSettings().clear();
        m_user = std::make_unique<RecordedUser>();
        EnableSplash(false);
    }
    void cleanup() { m_user.reset(); }

    void openReadOnlyWithTheFormatNamedAndWritingGreyed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("entries");
        // The three entries are the folder docs, docs/n.txt and run.sh; the folder counts as an
        // entry of its own. A .gz holds a single compressed file, hence 1 in the last row.
        QTest::newRow("tar.gz") << "tar.gz" << "tar (gzip)" << 3;
        QTest::newRow("7z") << "7z" << "7-Zip" << 3;
        QTest::newRow("iso") << "iso" << "ISO 9660" << 3;
        QTest::newRow("gz") << "gz" << "gzip" << 1;
    }
    // Opens one archive of the given kind and checks the title, status pane, menu actions, bar
    // buttons and comment box. It then opens a ZIP in the same window to show that none of the
    // restrictions stay behind.
    void openReadOnlyWithTheFormatNamedAndWritingGreyed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, format);
        QFETCH(int, entries);
        const QString archive = Make(kind);
        if (archive.isEmpty())
            QSKIP("the program that makes this kind of archive is not installed");
        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding", archive}));
        CMainFrame* frame = app.MainFrame();
        QVERIFY(app.Document().Root());
        QCoreApplication::processEvents(); // the title and the status pane follow on the next turn
        const QString name = QFileInfo(archive).fileName();
        QCOMPARE(frame->windowTitle(), name + " [read-only, " + format + "] - Kestrune");
        // For the tar this gives "backup.tar.gz: tar (gzip), read-only, 3 entries", and the .gz
        // ends in "1 entry". Name and format go in through one arg() call, so a percent sign in
        // the name could not be taken for a place marker.
        QCOMPARE(StatusText(frame), QString("%1: %2, read-only, %3 %4")
                                        .arg(name, format)
                                        .arg(entries)
                                        .arg(entries == 1 ? "entry" : "entries"));

        // Brings the enabled states up to date with the open archive before they are read; the
        // same call is needed again after the ZIP is opened.
        frame->UpdateCommandUI();
        for (int id : {ID_ACTION_ADD, ID_ACTION_DELETE, ID_TOOLS_CREATESFX, ID_FILE_SAVE, ID_FILE_NAMEENCODING})
            QVERIFY2(!frame->Action(id)->isEnabled(), qPrintable(QString::number(id)));
        // Closing, copying and renaming the archive stay available along with the reading
        // commands, although its contents cannot be changed.
        for (int id : {ID_ACTION_EXTRACT, ID_ACTION_TEST, ID_ACTION_QUICKVIEW, ID_ACTION_PROPERTIES, ID_EXPORT_HTML,
                       ID_FILE_CLOSEARCHIVE, ID_FILE_COPYARCHIVE, ID_FILE_RENAMEARCHIVE, ID_VIEW_FIND})
            QVERIFY2(frame->Action(id)->isEnabled(), qPrintable(QString::number(id)));
        for (int id : {ID_ACTION_ADD, ID_ACTION_DELETE, ID_TOOLS_CREATESFX})
            QVERIFY(!BarButton(frame, id)->isEnabled());
        for (int id : {ID_ACTION_EXTRACT, ID_ACTION_TEST, ID_ACTION_QUICKVIEW, ID_ACTION_PROPERTIES})
            QVERIFY(BarButton(frame, id)->isEnabled());
        // The comment is neither typed into nor saved.
        QVERIFY(!frame->TreeInfoBar()->SaveButton()->isEnabled());
        QVERIFY(frame->TreeInfoBar()->CommentEditor()->isReadOnly());
        // A greyed command pressed anyway (its key) does nothing.
        QVERIFY(!frame->Dispatch(ID_ACTION_DELETE));
        // The entry count shows that the refused Delete really removed nothing, beyond what
        // Dispatch() answered.
        QCOMPARE(int(app.Document().Engine().GetEntryCount()), entries);

        // A ZIP archive opened next has everything back, and its title as always.
        QVERIFY(app.OpenDocumentFile(m_zip));
        QCoreApplication::processEvents();
        QCOMPARE(frame->windowTitle(), QString("plain.zip - Kestrune"));
        QCOMPARE(StatusText(frame), QString("plain.zip: 4 entries"));
        // The same frame and the same actions are used again, so every command greyed above has to
        // come back on here.
        frame->UpdateCommandUI();
        for (int id : {ID_ACTION_ADD, ID_ACTION_DELETE, ID_TOOLS_CREATESFX, ID_FILE_SAVE, ID_FILE_NAMEENCODING})
            QVERIFY(frame->Action(id)->isEnabled());
        for (int id : {ID_ACTION_ADD, ID_ACTION_DELETE, ID_TOOLS_CREATESFX})
            QVERIFY(BarButton(frame, id)->isEnabled());
        QVERIFY(frame->TreeInfoBar()->SaveButton()->isEnabled());
        QVERIFY(!frame->TreeInfoBar()->CommentEditor()->isReadOnly());
    }

    void contextMenusOfferOnlyReading()
    {
        const QString archive = Make("tar.gz");
        QVERIFY(!archive.isEmpty());
        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding", archive}));
        CKestruneView* list = app.MainFrame()->ContentsView();
        const int file = RowNamed(*list->Model(), "run.sh");
        QVERIFY(file >= 0);
        // The menu is built for the current selection, so the whole row of run.sh is selected
        // first. The menu is then made without being shown, and its actions can be read without a
        // modal loop.
        list->DetailsView()->selectionModel()->select(list->Model()->index(file, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        std::unique_ptr<QMenu> menu = list->MakeContextMenu();
        const std::map<int, bool> rows = MenuStates(*menu);
        QCOMPARE(rows.at(ID_ACTION_DELETE), false);
        QCOMPARE(rows.at(ID_ACTION_ADD), false);
        for (int id : {ID_ACTION_OPEN, ID_ACTION_OPENWITH, ID_ACTION_QUICKVIEW, ID_ACTION_EXTRACT, ID_ACTION_PROPERTIES})
            QVERIFY(rows.at(id));

        CFolderTreeView* tree = app.MainFrame()->TreeInfoBar()->TreeView();
        std::unique_ptr<QMenu> treeMenu = tree->MakeContextMenu(tree->topLevelItem(0));
        const std::map<int, bool> folders = MenuStates(*treeMenu);
        QCOMPARE(folders.at(ID_ACTION_DELETE), false);
        QVERIFY(folders.at(ID_ACTION_EXTRACT) && folders.at(ID_ACTION_PROPERTIES));

        // Reached past the menus (a hint from elsewhere), Delete and Add still change nothing.
        RecordingHost host;
        list->SetOperationsHost(&host);
        tree->SetOperationsHost(&host);
        list->OnCommand(ID_ACTION_DELETE);
        list->OnCommand(ID_ACTION_ADD);
        tree->OnCommand(ID_ACTION_DELETE);
        QVERIFY(host.calls.empty());
        QVERIFY(m_user->boxes.empty());
        // The counterpart to the empty list: Extract does reach the host, so the silence before it
        // was not caused by a host that was never connected.
        list->OnCommand(ID_ACTION_EXTRACT);
        QCOMPARE(host.calls, std::vector<std::string>{"extract"});
        // The host is a local that is destroyed before the application and its views, so both
        // views have to let go of it here.
        list->SetOperationsHost(nullptr);
        tree->SetOperationsHost(nullptr);
    }

    void onlyTheZipRecordsFieldsAreBlank()
    {
        const QString archive = Make("tar.gz");
        QVERIFY(!archive.isEmpty());
        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding", archive}));
        CKestruneView* view = app.MainFrame()->ContentsView();
        const CContentsModel& model = *view->Model();
        const int row = RowNamed(model, "run.sh");
        QVERIFY(row >= 0);
        // Finds a cell by its column's heading text, the way the model looks it up, so the checks
        // do not depend on the order in which columns are shown.
        const auto cell = [&](int r, int column) {
            return model.CellText(model.RowAt(r), CContentsModel::HeaderText(column));
        };
        for (int column : {CContentsModel::colPacked, CContentsModel::colRatio, CContentsModel::colCrc})
            QCOMPARE(cell(row, column), QString());
        // The script has 18 bytes: 10 for its first line and 8 for the second, line ends included.
        QCOMPARE(cell(row, CContentsModel::colSize), QStringLiteral("18 bytes"));
        QCOMPARE(cell(row, CContentsModel::colAttributes), QStringLiteral("-rwxr-xr-x"));
        QVERIFY(!cell(row, CContentsModel::colModified).isEmpty());

        // Sorting by a blank column keeps the files in name order (no value is made up to sort by).
        view->DetailsView()->sortByColumn(CContentsModel::colCrc, Qt::AscendingOrder);
        QStringList names;
        // Just two rows are expected, because the list shows the top level and n.txt lies inside
        // docs.
        for (int r = 0; r < model.RowCount(); ++r)
            names << QString::fromStdString(model.RowAt(r).name);
        QCOMPARE(names, QStringList({"docs", "run.sh"}));

        // Properties: what tar records, and nothing else; the comment is shown read-only and never written.
        uint32_t index = uint32_t(model.RowAt(row).entryIndex);
        CArchiveOperations operations;
        WhenModal<CPropertiesDialog>([](CPropertiesDialog* d) {
            QCOMPARE(d->FieldText(1040), QString()); // compressed size
            QCOMPARE(d->FieldText(1042), QString()); // ratio
            QCOMPARE(d->FieldText(1045), QString()); // CRC
            QCOMPARE(d->FieldText(1041), QStringLiteral("18 bytes"));
            QCOMPARE(d->FieldText(1047), QStringLiteral("-rwxr-xr-x (0755)"));
            QVERIFY(!d->FieldText(1046).isEmpty());
            auto* comment = d->findChild<QLineEdit*>(QStringLiteral("1036"));
            QVERIFY(comment->isReadOnly());
            // setText() works even on a read-only line edit, since that state stops only the
            // user's typing. Accepting the dialog with altered text therefore tests that the
            // comment is not written back either, which the empty comment read below confirms.
            comment->setText("typed anyway");
            d->accept();
        });
        operations.RunProperties(app.Document(), nullptr, {CSelectedRow{int(index), "run.sh", false}});
        QVERIFY(m_user->boxes.empty());
        EntryInfo info;
        QVERIFY(app.Document().Engine().GetEntryInfo(index, info));
        QCOMPARE(info.comment, std::string());
        // A folder's: sizes summed, no compressed total.
        WhenModal<CPropertiesDialog>([](CPropertiesDialog* d) {
            QCOMPARE(d->FieldText(1040), QString());
            // The folder is docs, which holds n.txt and no subfolder, so the one folder counted is
            // docs itself.
            QCOMPARE(d->FieldText(1059), QStringLiteral("1 Files, 1 Folders"));
            d->accept();
        });
        operations.RunFolderProperties(app.Document(), nullptr, app.Document().Root()->Children().front().get());

        // The HTML list: size given, packed size and ratio empty cells.
        const QString html = Path("list.htm");
        WriteHtmlFileList(app.Document(), html.toStdString(), 0, ByteSizeText);
        const QString page = QString::fromUtf8(ReadFile(html));
        QVERIFY(page.contains(QStringLiteral("run.sh</td>")));
        const QString font = QStringLiteral("<font face=\"Tahoma, Verdana, Arial\" size=2>");
        // Matching the three neighbouring cells as one string ties the blanks to the row of the
        // 18-byte file; looking for an empty cell alone could match anywhere on the page.
        QVERIFY2(page.contains("<td nowrap align=\"CENTER\">" + font + "</td><td nowrap align=\"RIGHT\">" + font +
                               "18 bytes</td><td nowrap>" + font + "</td>"),
                 qPrintable(page));
    }

    // Goes through three cases of dropping: another format onto a ZIP opens it, anything to be
    // added to that format is refused, and a ZIP with no key held replaces it.
    void droppedArchiveOfAnotherFormatOpensNothingIsAddedToIt()
    {
        const QString made = Make("tar.gz");
        QVERIFY(!made.isEmpty());
        // Known by its content: the name says nothing.
        const QString archive = Path("backup.data");
        // QFile::copy() does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(archive);
        QVERIFY(QFile::copy(made, archive));
        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding", m_zip}));
        QWidget* list = app.MainFrame()->ContentsView()->DetailsView()->viewport();
        Drop(list, {archive});
        QCOMPARE(QString::fromStdString(app.Document().ArchivePath()), archive);
        QVERIFY(app.Document().Engine().IsOtherFormat());
        QVERIFY(m_user->boxes.empty());

        // Onto it, files (and an archive with a key held) are refused with the reason; nothing changes.
        const QString note = Path("note.txt");
        QVERIFY(WriteFile(note, "note"));
        // Taken after the tar has been opened, so the comparison further down is with its own
        // entries and not those of the ZIP before it.
        const QStringList before = EntryNames(app.Document());
        Drop(list, {note});
        // With Control held, the drop asks to add the ZIP as a file instead of opening it, so it
        // is refused like the note. The two drops account for the two boxes.
        Drop(list, {m_zip}, Qt::ControlModifier);
        QCOMPARE(m_user->boxes.size(), size_t(2));
        for (const RecordedUser::Box& box : m_user->boxes)
            QCOMPARE(box.text, std::string("Nothing can be added to backup.data: archives of the format tar (gzip) "
                                           "are opened read-only; Kestrune writes ZIP archives only."));
        QCOMPARE(EntryNames(app.Document()), before);
        QCOMPARE(QString::fromStdString(app.Document().ArchivePath()), archive);

        // A ZIP dropped with no key opens as ever.
        Drop(list, {m_zip});
        QCOMPARE(QString::fromStdString(app.Document().ArchivePath()), m_zip);
    }

    void extractAndTestRunOnAnotherFormat()
    {
        const QString archive = Make("tar.gz");
        QVERIFY(!archive.isEmpty());
        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding", archive}));
        CKestruneDoc& doc = app.Document();
        // Builds the index of every entry: the vector gets one place per entry and iota() fills it
        // with 0, 1, 2 and so on.
        std::vector<uint32_t> all(doc.Engine().GetEntryCount());
        std::iota(all.begin(), all.end(), 0u);
        const QString out = Path("out");
        CArchiveOperations operations;
        // RunExtract() shows the wizard modally, so the answers have to be arranged before it is
        // called. The page offers Finish once a destination is set.
        WhenModal<CDynDialogEx>([&out](CDynDialogEx* w) {
            w->findChild<QLineEdit*>(QStringLiteral("destination"))->setText(out);
            w->Button(CDynDialogEx::idFinish)->click();
        });
        // Created before the extraction starts and kept in scope to the end of the method, so it
        // also covers the Test Archive run below.
        CloseFinishedRuns closer;
        operations.RunExtract(doc, nullptr, all);
        QCOMPARE(ReadFile(out + "/run.sh"), QByteArray("#!/bin/sh\necho hi\n"));
        QCOMPARE(ReadFile(out + "/docs/n.txt"), ReadFile(m_source + "/docs/n.txt"));
        // Beyond the contents, the mode recorded in the tar has to reach the file on disk.
        QVERIFY(QFileInfo(out + "/run.sh").isExecutable());

        // Test Archive from the menu: every entry read, no complaint.
        app.MainFrame()->Action(ID_ACTION_TEST)->trigger();
        // Other messages are allowed; a box with the stop icon fails the test, and its text is
        // printed as the reason.
        for (const RecordedUser::Box& box : m_user->boxes)
            QVERIFY2(box.icon != CUserSeam::iconStop, box.text.c_str());
    }

    void anOpenedEntryIsAReadOnlyCopyNotTakenBack()
    {
        // Prefers the 7z archive and takes the tar when 7zz is not installed. The second
        // Make("7z") simply returns the file made by the first.
        const QString archive = Make("7z").isEmpty() ? Make("tar.gz") : Make("7z");
        ScriptedSeam seam;
        CKestruneDoc doc(seam);
        QVERIFY(doc.OpenArchive(archive.toStdString()));
        CArchiveScratch scratch;
        scratch.Attach(doc);
        QString started;
        // Takes the place of starting a program: it notes the path of the copy and reports
        // success. The hook is shared and holds a reference to the local started, so it is cleared
        // again once Open() has returned.
        CEntryOpener::TestHook() = [&started](const QString& path, const QString&) {
            started = path;
            return true;
        };
        CEntryOpener opener(scratch);
        int index = -1;
        EntryInfo info;
        // The entry is searched for by name, because its index depends on which of the two
        // archives was made.
        for (uint32_t i = 0; i < doc.Engine().GetEntryCount(); ++i)
            if (doc.Engine().GetEntryInfo(i, info) && info.fileName == "docs/n.txt")
                index = int(i);
        QVERIFY(index >= 0);
        QVERIFY(opener.Open(doc, nullptr, uint32_t(index)));
        CEntryOpener::TestHook() = nullptr;
        QCOMPARE(ReadFile(started), ReadFile(m_source + "/docs/n.txt"));
        // Masks out the three write permissions and expects nothing to be left, so the copy cannot
        // be written by owner, group or others.
        QCOMPARE(QFile::permissions(started) & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
        // Changed anyway (by whoever may write a read-only file): no question, the archive as it was.
        QVERIFY(QFile::setPermissions(started, QFile::permissions(started) | QFile::WriteOwner));
        QVERIFY(WriteFile(started, "changed"));
        // Looks for changes at once, so the test does not have to wait for the opener to notice.
        // For a writable archive a changed copy could raise a question; here the seam must stay
        // silent.
        opener.CheckChangesNow();
        QVERIFY(seam.messages.empty());
        std::vector<uint8_t> data;
        // Reads the entry from the archive again and compares it with the source, to show that the
        // changed copy did not find its way back.
        QVERIFY(doc.EngineToChange().ExtractEntryToMemory(uint32_t(index), data));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())),
                 ReadFile(m_source + "/docs/n.txt"));
    }

    void extractHereTakesOtherFormats()
    {
        const QString tar = Make("tar.gz"), gz = Make("gz");
        QVERIFY(!tar.isEmpty() && !gz.isEmpty());
        const QString here = Path("here");
        QVERIFY(QDir().mkpath(here));
        // Copies are used because the results are written beside the archives, and they should
        // land in a folder of their own.
        QVERIFY(QFile::copy(tar, here + "/backup.tar.gz") && QFile::copy(gz, here + "/notes.txt.gz"));
        CloseFinishedRuns closer;
        // Both archives are handed over in one call, so a single result of 0 has to cover the two
        // of them.
        QCOMPARE(RunDesktopAction({"--extract-here", here + "/backup.tar.gz", here + "/notes.txt.gz"}),
                 std::optional<int>(0));
        // Named after the tar it holds; the single compressed file beside it as itself.
        QCOMPARE(ReadFile(here + "/backup/run.sh"), QByteArray("#!/bin/sh\necho hi\n"));
        // The contents are the 400 lines of 5 bytes that Make() compressed, 2,000 bytes in all.
        // The file keeps its name without .gz and gets no folder.
        QCOMPARE(ReadFile(here + "/notes.txt"), QByteArray("line\n").repeated(400));
        QVERIFY(m_user->boxes.empty());
    }

    void quickViewShowsAnEntryOfEachFormat_data()
    {
        QTest::addColumn<QString>("kind");
        // The single .gz is left out because it has no docs/n.txt to show.
        for (const char* kind : {"tar.gz", "7z", "iso"})
            QTest::newRow(kind) << kind;
    }
    void quickViewShowsAnEntryOfEachFormat()
    {
        QFETCH(QString, kind);
        const QString archive = Make(kind);
        if (archive.isEmpty())
            QSKIP("the program that makes this kind of archive is not installed");
        CZipEngine engine;
        engine.Open(archive.toStdString(), CZipEngine::zipOpenReadOnly);
        // Starts one past the last index, which stands for not found; the check after the loop
        // fails if no entry has replaced it.
        uint32_t index = engine.GetEntryCount();
        EntryInfo info;
        // Compares the last 10 characters, the length of "docs/n.txt", so a name with something in
        // front of it matches too. The size is tested first because size() - 10 is unsigned: for a
        // shorter name it would wrap round and compare() would throw.
        for (uint32_t i = 0; i < engine.GetEntryCount(); ++i)
            if (engine.GetEntryInfo(i, info) && info.fileName.size() >= 10 &&
                info.fileName.compare(info.fileName.size() - 10, 10, "docs/n.txt") == 0)
                index = i;
        QVERIFY(index < engine.GetEntryCount());
        CQuickViewDialog dlg;
        QVERIFY(dlg.Load(engine, index));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The text shown must equal the source byte for byte, so the preview may neither shorten
        // it nor change its line ends.
        QCOMPARE(dlg.Preview()->Text()->toPlainText().toUtf8(), ReadFile(m_source + "/docs/n.txt"));
        engine.Close();
    }

    void openFilterListsTheOtherFormats()
    {
        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding"}));
        // Queues the path that the recorded user gives as the answer to the file dialog, so it
        // must be in place before the command is triggered.
        m_user->paths.push_back(Make("tar.gz").toStdString());
        app.MainFrame()->Action(ID_FILE_OPEN)->trigger();
        const QString filter = CGuiSeam::QtFilter(m_user->dialogFilters.at(0));
        QVERIFY(filter.startsWith("Archives (*.zip *.tar *.tar.gz *.tgz "));
        // A pattern has to stand after a space and before a space or the closing bracket. So
        // *.tar.gz does not pass for *.gz, and *.tar.lzma does not pass for *.tar.lz.
        for (const char* pattern : {"*.tar.bz2", "*.tbz2", "*.tar.xz", "*.txz", "*.tar.zst", "*.tar.lz", "*.tar.lzma",
                                    "*.tar.Z", "*.7z", "*.rar", "*.iso", "*.cpio", "*.ar", "*.deb", "*.cab", "*.lha",
                                    "*.lzh", "*.xar", "*.gz", "*.bz2", "*.xz", "*.zst", "*.lz", "*.lzma", "*.Z"})
            QVERIFY2(filter.contains(QString(" %1 ").arg(pattern)) || filter.contains(QString(" %1)").arg(pattern)),
                     pattern);
        QVERIFY(filter.endsWith(";;Kestrune Files (*.zip) (*.zip);;All Files (*.*) (*)"));
        // The path chosen through the dialog was the tar, so this shows that the format is not
        // just listed but opened by way of the same command.
        QVERIFY(app.Document().Engine().IsOtherFormat());
    }
};

static RegisterViewTest<OtherFormatWindowTest> registered;

#include "OtherFormatWindowTest.moc"
