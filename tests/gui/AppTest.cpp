// Start-up and the application shell: the command line, the profile and the recent-file list, New and Open,
// dropped files, the "FAILED" path, the splash, the About box and its link label.
#include "AppFixture.h"

#include "AboutDialog.h"
#include "CommandIds.h"
#include "CommandLineInfo.h"
#include "ContrastStyle.h"
#include "FavouritesValue.h"
#include "LinkLabel.h"
#include "ContentsModel.h"
#include "FolderTreeView.h"
#include "KestruneView.h"
#include "MainFrame.h"
#include "TreeInfoBar.h"
#include "OpFixture.h"
#include "ProfileMove.h"
#include "RenameDlg.h"
#include "ShownText.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QMimeData>
#include <QDropEvent>

// Runs whole start-ups of the application inside one test process and checks what they leave
// behind: the stored settings, the document, the menu actions, and the boxes and dialogs that were
// asked for. The sample archives and the profile live in one temporary folder that is prepared
// once. The settings are cleared and the recorder of user interaction is replaced before each
// test. Files therefore carry over from test to test, but current settings do not. Paths and
// answers have to be queued in the recorder before the action that asks for them, because the
// dialog or box is answered while the action runs.
class AppTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Valid archives drop0.zip to drop2.zip, made once and shared. Some tests add entries to
    // drop0.zip, so a test that compares exact entry names makes an archive of its own, as the one
    // with target.zip does.
    QString m_archives[3];
    // Named like an archive but filled with 4000 bytes of 'x', so that only reading the content
    // can show it is not one.
    QString m_garbage;
    // Keeps the boxes and dialogs of the running test and hands out queued paths and answers. A
    // file dialog that finds no path queued counts as cancelled, and several tests rely on that.
    std::unique_ptr<RecordedUser> m_user;

    // Reads the settings directly rather than the application's own list, so it shows what a later
    // start would find. The result has four strings whatever is stored: a missing entry gives an
    // empty one. That makes first() valid on an empty list, and comparisons with a shorter list
    // have to pad it.
    QStringList StoredRecentFiles() const
    {
        QSettings settings;
        QStringList paths;
        for (int i = 1; i <= 4; ++i)
            paths << settings.value(QString("Recent File List/File%1").arg(i)).toString();
        return paths;
    }

    // Writes values as an earlier build did, under the old organisation name; empty removes that file.
    static QString WriteOldProfile(const QVariantMap& values)
    {
        // The name is taken while the settings object exists, but the file is removed only after
        // the inner block has destroyed that object, so nothing pending can be written back
        // afterwards.
        QString file;
        {
            QSettings old(QSettings::NativeFormat, QSettings::UserScope, kOldProfileOrganisation, "Kestrune");
            // Drops what an earlier test or data row left in the old file; otherwise its values
            // would mix with the new ones.
            old.clear();
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                old.setValue(it.key(), it.value());
            // Puts the values on disk now, so that the code under test meets a real file.
            old.sync();
            file = old.fileName();
        }
        if (values.isEmpty())
            QFile::remove(file);
        return file;
    }

    // Returns the whole current profile as one map, so that a comparison also fails on a key too
    // many and not just on a missing or changed one.
    static QVariantMap StoredProfile()
    {
        QSettings settings;
        QVariantMap values;
        for (const QString& key : settings.allKeys())
            values.insert(key, settings.value(key));
        return values;
    }

private slots:
    // Qt Test calls this once before the tests, and a failed check here keeps all of them from
    // running.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Has to come before the first QSettings object: init() clears the settings before each
        // test, and without the redirection that would empty the real profile of whoever runs the
        // tests.
        UseTemporaryProfile(m_dir);
        for (int i = 0; i < 3; ++i) {
            m_archives[i] = m_dir.filePath(QString("drop%1.zip").arg(i));
            QVERIFY(MakeSampleArchive(m_archives[i]));
        }
        m_garbage = m_dir.filePath("garbage.zip");
        QFile garbage(m_garbage);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // The local QFile flushes and closes when this method returns, which is before a test
        // reads the file.
        garbage.write(QByteArray(4000, 'x'));
    }
    // Qt Test calls this before each test function and again before each data row, so rows do not
    // see each other's settings either.
    void init()
    {
        QSettings().clear();
        // make_unique builds the new recorder before the assignment would release an old one. Only
        // the reset in cleanup() makes sure that two of them never exist at the same time.
        m_user = std::make_unique<RecordedUser>();
        // The switch is not tied to one application object, so a test that allowed the splash
        // would leave it allowed for the next.
        EnableSplash(false);
    }
    // Runs after failed tests too. A splash still showing has to go, because ShowSplash refuses a
    // second one and the next test would then fail for no reason of its own.
    void cleanup()
    {
        if (CSplashWindow::Current())
            CSplashWindow::Current()->HideSplash();
        m_user.reset();
    }

    void profileNames()
    {
        QCOMPARE(QCoreApplication::organizationName(), QString("Kestrune"));
        QCOMPARE(QCoreApplication::applicationName(), QString("Kestrune"));
        // QSettings uses the organisation as the folder and the application as the file name,
        // which is why the name appears twice in the path. Both sides go through QFileInfo so that
        // two spellings of one path compare equal.
        QCOMPARE(QFileInfo(QSettings().fileName()).absoluteFilePath(),
                 QFileInfo(m_dir.filePath("Kestrune/Kestrune.conf")).absoluteFilePath());
    }

    // The rows cover the three outcomes for the old file: moved and gone, refused and kept, never
    // there.
    void profileMove_data()
    {
        QTest::addColumn<QVariantMap>("old");     // the old profile's values; empty = no old file
        QTest::addColumn<QVariantMap>("current"); // the current profile's values before the move
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QVariantMap>("after");
        // The values differ in kind: text, raw bytes and a string list. The byte array needs its
        // length of 4 because its second byte is zero; without the length it would end after the
        // first byte.
        const QVariantMap old{{"Recent File List/File1", "/archives/a.zip"},
                              {"Settings/Favo", QByteArray("\x01\x00\xff\n", 4)},
                              {"Settings/Splash", "false"},
                              {"Bars/Layout", QStringList{"x", "y"}}};
        // Shares one key with the old values but gives it another path, and lacks the rest.
        // Expecting exactly this map afterwards shows that nothing was overwritten and nothing was
        // merged in.
        const QVariantMap inUse{{"Recent File List/File1", "/archives/new.zip"}};
        QTest::newRow("old values, no current ones") << old << QVariantMap() << true << old;
        QTest::newRow("current ones never overwritten") << old << inUse << false << inUse;
        QTest::newRow("no old file") << QVariantMap() << QVariantMap() << false << QVariantMap();
    }
    void profileMove()
    {
        QFETCH(QVariantMap, old);
        QFETCH(QVariantMap, current);
        QFETCH(bool, moved);
        QFETCH(QVariantMap, after);
        // For the row without an old file this still returns the path, which the check at the end
        // needs in order to find nothing there.
        const QString oldFile = WriteOldProfile(old);
        {
            // The block ends before the move, so these values have been handed over by an object
            // that no longer exists when the profile is examined.
            QSettings settings;
            for (auto it = current.cbegin(); it != current.cend(); ++it)
                settings.setValue(it.key(), it.value());
        }

        const ProfileMove move = MoveOldProfile();
        QCOMPARE(move.error, QString());
        QCOMPARE(move.moved, moved);
        QCOMPARE(StoredProfile(), after);
        // A file that was moved goes; one that was not moved is left as it was.
        QCOMPARE(QFileInfo::exists(oldFile), !old.isEmpty() && !moved);
    }

    // Tries two kinds of second start: first with the old file gone, then with a new old file
    // beside a current profile that already holds values. In both cases the values of the first
    // move have to stay.
    void profileMovesOnlyOnce()
    {
        const QVariantMap first{{"Recent File List/File1", "/archives/first.zip"}};
        WriteOldProfile(first);
        QVERIFY(MoveOldProfile().moved);

        // A second start finds nothing to move, even when an old build has written its file again.
        QCOMPARE(MoveOldProfile().moved, false);
        const QString oldFile = WriteOldProfile({{"Recent File List/File1", "/archives/second.zip"}});
        const ProfileMove again = MoveOldProfile();
        QCOMPARE(again.moved, false);
        QCOMPARE(again.error, QString());
        QCOMPARE(StoredProfile(), first);
        QVERIFY(QFileInfo::exists(oldFile));
        // init() clears only the current profile, so the old file that was refused has to be
        // removed by hand.
        QFile::remove(oldFile);
    }

    // --help and --version print and end: no window, and no display needed.
    void helpAndVersionPrintWithoutAWindow()
    {
        // The function returns the text to print, or nothing when an ordinary start should follow.
        // An archive name or -Embedding alone must therefore give no value.
        QCOMPARE(CommandLineInfo({"--version"}), std::optional<std::string>("kestrune 1.0\n"));
        QVERIFY(!CommandLineInfo({}));
        QVERIFY(!CommandLineInfo({"a.zip", "-Embedding"}));
        // The test run itself may depend on one of these variables to get a window system. Taking
        // them from the child means that a program which set up its windows before looking at the
        // arguments could not pass unnoticed.
        QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            bare.remove(QString::fromLatin1(name));
        // The version text is compared from its start in full, the help text only by its first
        // line. The last case shows that the switch also counts after an archive name.
        const struct {
            QStringList arguments;
            QString start;
        } cases[] = {{{"--help"}, "Usage: kestrune [ARCHIVE]\n"},
                     {{"-h"}, "Usage: kestrune [ARCHIVE]\n"},
                     {{"--version"}, "kestrune 1.0\n"},
                     {{"a.zip", "--version"}, "kestrune 1.0\n"}};
        for (const auto& c : cases) {
            QProcess window;
            window.setProcessEnvironment(bare);
            window.start(QStringLiteral(KESTRUNE_WINDOW_PROGRAM), c.arguments);
            // A program that opened a window and stayed would run into the 30 second limit here.
            QVERIFY2(window.waitForFinished(30000), qPrintable(c.arguments.join(' ')));
            // Checked before the exit code, which means something only when the process did not
            // crash.
            QCOMPARE(window.exitStatus(), QProcess::NormalExit);
            QCOMPARE(window.exitCode(), 0);
            const QString out = QString::fromUtf8(window.readAllStandardOutput());
            QVERIFY2(out.startsWith(c.start), qPrintable(out));
            // Complaints about a missing display go to the error output, so it has to stay empty.
            QCOMPARE(QString::fromUtf8(window.readAllStandardError()), QString());
            // Only the help text lists the options, so the two version cases skip this loop.
            if (c.start.startsWith("Usage"))
                for (const char* option : {"--extract-here", "--extract-to", "--extract-ask", "--add-to", "--compress",
                                           "--help", "--version", "-Embedding"})
                    QVERIFY2(out.contains(QString::fromLatin1(option)), option);
        }
    }

    // The expected file is the first argument that is not a switch, and the expected splash flag
    // is false as soon as an embedding or automation switch is present.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("splash");
        QTest::newRow("nothing") << QStringList{} << QString() << true;
        QTest::newRow("archive") << QStringList{"a.zip"} << QString("a.zip") << true;
        // The word without a dash or slash is a switch as well, so it must not be taken for the
        // name of an archive to open.
        QTest::newRow("Embedding") << QStringList{"Embedding"} << QString() << false;
        QTest::newRow("-Embedding") << QStringList{"-Embedding"} << QString() << false;
        QTest::newRow("/Embedding") << QStringList{"/Embedding"} << QString() << false;
        QTest::newRow("-Automation archive") << QStringList{"-Automation", "b.zip"} << QString("b.zip") << false;
        QTest::newRow("/Automation") << QStringList{"/Automation"} << QString() << false;
        // An unknown switch is passed over: it neither becomes the file nor holds back the splash.
        QTest::newRow("other switch") << QStringList{"-x", "c.zip"} << QString("c.zip") << true;
    }
    // Parsing is static, so no application object or window is needed. The list starts with the
    // first real argument, not with the program name.
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(bool, splash);
        const CKestruneApp::CommandLine line = CKestruneApp::ParseCommandLine(arguments);
        QCOMPARE(line.file, file);
        QCOMPARE(line.showSplash, splash);
    }

    void archiveOnTheCommandLineOpensAndEntersTheRecentList()
    {
        CKestruneApp app;
        QVERIFY(app.InitInstance({"-Embedding", m_archives[0]}));
        QVERIFY(app.Document().Root());
        QVERIFY(!CSplashWindow::Current());
        // Polls while events are handled, because the title need not be final at the moment
        // InitInstance returns.
        QTRY_COMPARE(app.MainFrame()->windowTitle(), QString("drop0.zip - Kestrune"));
        QCOMPARE(StoredRecentFiles().first(), m_archives[0]);
        QVERIFY(app.MainFrame()->Action(ID_ACTION_EXTRACT)->isEnabled());
    }

    // The style belongs to QApplication, which outlives the application objects made by these
    // tests, so a later start in the same process meets a style that is already installed.
    void theWindowsStyleKeepsCheckBoxesVisible()
    {
        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding"}));
        // Kept to compare by address: if installing again wrapped the style a second time, the
        // pointer would change even though the class stayed the same.
        QStyle* style = QApplication::style();
        QVERIFY(qobject_cast<CContrastStyle*>(style));
        CContrastStyle::Install(); // once in place, it stays the one style
        QCOMPARE(QApplication::style(), style);
    }

    // A failed start returns false but leaves the object usable, so the document can still be
    // asked for the reason.
    void archiveThatCannotBeOpenedEndsStartUp()
    {
        CKestruneApp app;
        QVERIFY(!app.InitInstance({"Embedding", m_garbage}));
        QCOMPARE(m_user->boxes.size(), size_t(1));
        // Makes sure there is a reason at all; the comparison that follows takes its last part
        // from the same source and would also match an empty one.
        QVERIFY(!app.Document().OpenFailure().empty());
        QCOMPARE(m_user->boxes[0].text,
                 "CANN'T OPEN FILE\n\n" + m_garbage.toStdString() + "\n" + app.Document().OpenFailure());
        QCOMPARE(m_user->boxes[0].caption, std::string("FAILED"));
        QCOMPARE(m_user->boxes[0].icon, int(CUserSeam::iconStop));
        QVERIFY(!app.Document().Root());
        // A file that failed to open must not enter the recent list. The first of the four slots
        // is empty when nothing was stored.
        QVERIFY(StoredRecentFiles().first().isEmpty());
    }

    void firstNewCreatesNothingTheNextAsks()
    {
        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding"}));
        QVERIFY(m_user->dialogTitles.empty()); // start-up's New only marks the document started
        QVERIFY(!app.Document().Root());

        const QString created = m_dir.filePath("made.zip");
        // One queued path answers one dialog. The first New uses it up, so the second New further
        // down finds none and is cancelled.
        m_user->paths.push_back(created.toStdString());
        app.MainFrame()->Action(ID_FILE_NEW)->trigger();
        QCOMPARE(m_user->dialogTitles, std::vector<std::string>{"Create New Archive..."});
        QCOMPARE(m_user->dialogFilters, std::vector<std::string>{"All Files (*.zip)|*.zip|"});
        QVERIFY(app.Document().Root());
        QVERIFY(QFile::exists(created));
        QCOMPARE(StoredRecentFiles().first(), created);

        // Cancelled: the archive that was open is closed, none is open.
        app.MainFrame()->Action(ID_FILE_NEW)->trigger();
        QVERIFY(!app.Document().Root());
        QVERIFY(!app.MainFrame()->Action(ID_ACTION_EXTRACT)->isEnabled());
    }

    void saveAsksForANameOnlyWithoutPathOrForAReadOnlyFile()
    {
        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding"}));

        // No path name yet: "Save As" is asked; Cancel changes nothing.
        app.MainFrame()->Action(ID_FILE_SAVE)->trigger();
        // No path was queued, so this dialog was cancelled and the path name has to stay empty.
        QCOMPARE(m_user->dialogTitles, std::vector<std::string>{"Save As"});
        QVERIFY(app.Document().PathName().empty());

        // The chosen name becomes the path name; nothing is written to it, so it stays out of the recent list.
        const QString named = m_dir.filePath("named.zip");
        m_user->paths.push_back(named.toStdString());
        app.MainFrame()->Action(ID_FILE_SAVE)->trigger();
        QCOMPARE(QString::fromStdString(app.Document().PathName()), named);
        QVERIFY(!StoredRecentFiles().contains(named));
        QVERIFY(!app.RecentFiles().contains(named));
        QVERIFY(!QFile::exists(named));

        // A writable archive: Save asks nothing.
        QVERIFY(app.OpenDocumentFile(m_archives[2]));
        // The recorder keeps the titles of the whole test, two "Save As" by now, and the next
        // check is about this one Save alone.
        m_user->dialogTitles.clear();
        app.MainFrame()->Action(ID_FILE_SAVE)->trigger();
        QVERIFY(m_user->dialogTitles.empty());
        QVERIFY(m_user->boxes.empty());

        // A read-only archive: the name is asked for; the archive stays open where it is.
        const QString locked = m_dir.filePath("locked.zip");
        // Works on a copy, because the shared archive has to stay writable for other tests.
        QVERIFY(QFile::copy(m_archives[2], locked));
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(app.OpenDocumentFile(locked));
        const QString elsewhere = m_dir.filePath("elsewhere.zip");
        m_user->paths.push_back(elsewhere.toStdString());
        app.MainFrame()->Action(ID_FILE_SAVE)->trigger();
        QCOMPARE(m_user->dialogTitles, std::vector<std::string>{"Save As"});
        // The two paths part here: PathName is the name that Save was last given, while
        // ArchivePath still points to the file that is open.
        QCOMPARE(QString::fromStdString(app.Document().PathName()), elsewhere);
        QCOMPARE(QString::fromStdString(app.Document().ArchivePath()), locked);
        QVERIFY(app.Document().Root());
        QVERIFY(!QFile::exists(elsewhere));
        QVERIFY(m_user->boxes.empty());
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Cancelling differs from New: there the open archive is closed, here it stays.
    void openAsksForAnExistingFile()
    {
        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding"}));
        m_user->paths.push_back(m_archives[1].toStdString());
        app.MainFrame()->Action(ID_FILE_OPEN)->trigger();
        QCOMPARE(m_user->dialogTitles, std::vector<std::string>{"Open"});
        // Every archive read comes first (the other formats' names: OtherFormatWindowTest), then ZIP alone.
        const QString filter = CGuiSeam::QtFilter(m_user->dialogFilters[0]);
        QVERIFY(filter.startsWith("Archives (*.zip *.tar "));
        // The pattern is the second pair of parentheses; the first belongs to the visible name.
        // For all files it becomes a plain *, which also matches names without a dot.
        QVERIFY(filter.endsWith(");;Kestrune Files (*.zip) (*.zip);;All Files (*.*) (*)"));
        QCOMPARE(QString::fromStdString(app.Document().ArchivePath()), m_archives[1]);

        // Cancel leaves the archive as it is.
        app.MainFrame()->Action(ID_FILE_OPEN)->trigger();
        QVERIFY(app.Document().Root());
    }

    // Covers the order, the limit of four, the reload by a second application object and the
    // removal of an entry whose file is gone.
    void recentFileListKeepsFourNewestFirst()
    {
        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding"}));
        // Opening a listed file again moves it to the front instead of adding it twice. These five
        // leave drop1, drop0, drop2. The two extra archives then go in front, and drop2 falls off
        // as the fifth, which gives more1, more0, drop1, drop0.
        const QStringList order = {m_archives[0], m_archives[1], m_archives[2], m_archives[0], m_archives[1]};
        QStringList more;
        for (int i = 0; i < 2; ++i) {
            more << m_dir.filePath(QString("more%1.zip").arg(i));
            QVERIFY(MakeSampleArchive(more.last()));
        }
        for (const QString& path : order + more)
            QVERIFY(app.OpenDocumentFile(path));
        QCOMPARE(StoredRecentFiles(), (QStringList{more[1], more[0], m_archives[1], m_archives[0]}));
        QCOMPARE(app.RecentFiles(), StoredRecentFiles());

        // A later start reads the list back; an entry that no longer opens leaves it.
        CKestruneApp again;
        QVERIFY(again.InitInstance({"Embedding"}));
        QCOMPARE(again.RecentFiles(), StoredRecentFiles());
        QVERIFY(QFile::remove(more[0]));
        m_user->boxes.clear();
        // The offset counts from zero, so +1 is the second entry, more0.zip, which has just been
        // deleted from disk.
        again.MainFrame()->Action(ID_FILE_MRU_FILE1 + 1)->trigger();
        QCOMPARE(m_user->boxes.size(), size_t(1)); // the file error
        QCOMPARE(again.RecentFiles(), (QStringList{more[1], m_archives[1], m_archives[0]}));
        // With the dead entry gone the list is more1, drop1, drop0, so +2 now means drop0.zip.
        again.MainFrame()->Action(ID_FILE_MRU_FILE1 + 2)->trigger();
        QCOMPARE(QString::fromStdString(again.Document().ArchivePath()), m_archives[0]);
        QCOMPARE(again.RecentFiles().first(), m_archives[0]);
    }

    // Runs Copy, Move, Rename and Delete on one archive in sequence, each step starting from the
    // state the one before it left. After each step the recent list and the favourites are
    // compared as a whole, order included.
    void recentFilesAndFavouritesFollowTheArchiveFile()
    {
        const auto storeFavourites = [](const QStringList& paths) {
            std::vector<std::string> list;
            for (const QString& path : paths)
                list.push_back(path.toStdString());
            // Favourites are stored as one block of encoded bytes, so the test goes through the
            // same encoder and decoder instead of writing a list of strings.
            const std::vector<uint8_t> bytes = EncodeFavourites(list);
            QSettings().setValue("Settings/Favo", QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                             qsizetype(bytes.size())));
        };
        // Decodes the stored value afresh on each call, so the checks see what was written to the
        // profile.
        const auto favourites = [] {
            const QByteArray value = QSettings().value("Settings/Favo").toByteArray();
            QStringList paths;
            for (const std::string& path : DecodeFavourites(std::vector<uint8_t>(value.begin(), value.end())).paths)
                paths << QString::fromStdString(path);
            return paths;
        };
        const QString folder = m_dir.filePath("follow");
        // The target folder of the later move has to exist beforehand.
        QVERIFY(QDir().mkpath(folder + "/sub"));
        const QString first = folder + "/first.zip", other = folder + "/other.zip";
        QVERIFY(MakeSampleArchive(first));
        QVERIFY(MakeSampleArchive(other));

        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding"}));
        QVERIFY(app.OpenDocumentFile(first));
        QVERIFY(app.OpenDocumentFile(other));
        // The archive that moves is open, and second in the list, between two others.
        QVERIFY(app.Document().OnOpenDocument(first.toStdString()));
        // The archive to be moved stands here twice, so a change that stopped at the first match
        // would be noticed.
        storeFavourites({other, first, m_archives[0], first});
        // Opening through the document itself leaves the recent list alone. OpenDocumentFile would
        // have brought first.zip to the front, and its place in the list could not be tested.
        const QStringList recentBefore = {other, first};
        QCOMPARE(app.RecentFiles(), recentBefore);

        // Copy: nothing follows the copy.
        m_user->paths = {(folder + "/copy.zip").toStdString()};
        app.MainFrame()->Dispatch(ID_FILE_COPYARCHIVE);
        QVERIFY(QFile::exists(folder + "/copy.zip"));
        QCOMPARE(app.RecentFiles(), recentBefore);
        QCOMPARE(favourites(), QStringList({other, first, m_archives[0], first}));

        // Move: the entries take the new path where they stood, in the list, the profile and the favourites.
        const QString moved = folder + "/sub/moved.zip";
        m_user->paths = {moved.toStdString()};
        app.MainFrame()->Dispatch(ID_FILE_MOVEARCHIVE);
        QCOMPARE(QString::fromStdString(app.Document().ArchivePath()), moved);
        QCOMPARE(app.RecentFiles(), QStringList({other, moved}));
        QCOMPARE(StoredRecentFiles().mid(0, 2), QStringList({other, moved}));
        QCOMPARE(favourites(), QStringList({other, moved, m_archives[0], moved}));

        // Rename: the same.
        const QString renamed = folder + "/sub/renamed.zip";
        // Has to be set up before the command is sent, because Dispatch does not return until the
        // modal dialog has closed.
        WhenModal<CRenameDlg>([](CRenameDlg* dlg) {
            dlg->ToEdit()->setText(QStringLiteral("renamed.zip"));
            dlg->accept();
        });
        app.MainFrame()->Dispatch(ID_FILE_RENAMEARCHIVE);
        QCOMPARE(QString::fromStdString(app.Document().ArchivePath()), renamed);
        QCOMPARE(app.RecentFiles(), QStringList({other, renamed}));
        QCOMPARE(favourites(), QStringList({other, renamed, m_archives[0], renamed}));

        // Delete: its entries go, the others stay in order.
        m_user->boxes.clear();
        app.MainFrame()->Dispatch(ID_FILE_DELETEARCHIVE);
        QCOMPARE(m_user->boxes.size(), size_t(1)); // the question, answered OK
        QVERIFY(!QFile::exists(renamed));
        QCOMPARE(app.RecentFiles(), QStringList({other}));
        // The list shrank to one, so the three slots behind it must read as empty instead of
        // keeping old paths.
        QCOMPARE(StoredRecentFiles(), QStringList({other, "", "", ""}));
        QCOMPARE(favourites(), QStringList({other, m_archives[0]}));
        QCOMPARE(app.MainFrame()->Action(ID_FILE_MRU_FILE1)->isEnabled(), true);
        // The second menu entry has lost its file and must be disabled, or it would still offer
        // the deleted archive.
        QCOMPARE(app.MainFrame()->Action(ID_FILE_MRU_FILE1 + 1)->isEnabled(), false);
    }


    void droppedFilesOpenInTurnTheLastStays()
    {
        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding"}));
        // No archive is open when the drop begins, so the files are opened one after another and
        // not added to anything.
        Drop(app.MainFrame(), {m_archives[0], m_archives[1], m_archives[2]});
        QCOMPARE(QString::fromStdString(app.Document().ArchivePath()), m_archives[2]);
        QVERIFY(app.Document().Root());
        QCOMPARE(app.RecentFiles(), (QStringList{m_archives[2], m_archives[1], m_archives[0]}));
    }

    void aNonArchiveDroppedWithNoneOpenIsRefusedByName()
    {
        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding"}));
        const QString notes = m_dir.filePath("notes.txt");
        QVERIFY(WriteFile(notes, "plain words"));
        // Between two archives: it is named and refused, and the archive before it stays open until the next.
        Drop(app.MainFrame()->ContentsView()->DetailsView()->viewport(), {m_archives[0], notes, m_garbage});
        // Three files give two boxes, since drop0.zip opens. The drop began with no archive open,
        // so garbage.zip is refused here; dropped on an open archive, the same file is offered for
        // adding.
        QCOMPARE(m_user->boxes.size(), size_t(2));
        for (size_t i = 0; i < 2; ++i) {
            QCOMPARE(m_user->boxes[i].caption, std::string("FAILED"));
            // rfind with position 0 can match only at the start of the text, so this tests the
            // prefix without searching further.
            QVERIFY(m_user->boxes[i].text.rfind("CANN'T OPEN FILE\n\n", 0) == 0);
        }
        QVERIFY(m_user->boxes[0].text.find(notes.toStdString()) != std::string::npos);
        QVERIFY(m_user->boxes[1].text.find(m_garbage.toStdString()) != std::string::npos);
        QCOMPARE(QString::fromStdString(app.Document().ArchivePath()), m_archives[0]);
        QVERIFY(app.Document().Root());
    }

    void aNonArchiveNeverClosesTheArchiveShown()
    {
        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding", m_archives[0]}));
        // Taken at run time, because other tests may already have added entries to this shared
        // archive.
        const QStringList before = EntryNames(app.Document());
        // Named like an archive but not one: offered for adding; No leaves everything as it was.
        Drop(app.MainFrame(), {m_garbage});
        QCOMPARE(m_user->boxes.size(), size_t(1));
        QCOMPARE(m_user->boxes[0].buttons, int(CUserSeam::buttonsYesNo));
        QVERIFY(m_user->boxes[0].text.rfind("'garbage.zip' is not a ZIP archive: ", 0) == 0);
        QVERIFY(app.Document().Root());
        QCOMPARE(QString::fromStdString(app.Document().ArchivePath()), m_archives[0]);
        QCOMPARE(EntryNames(app.Document()), before);
        // The commands that need an open archive must stay enabled as well, not just the document.
        QVERIFY(app.MainFrame()->Action(ID_ACTION_DELETE)->isEnabled());

        // Without a queued answer the question above counted as No; this time the file really goes
        // into the archive.
        m_user->answers = {CUserSeam::answerYes};
        Drop(app.MainFrame(), {m_garbage});
        QVERIFY(EntryNames(app.Document()).contains("garbage.zip"));
        QCOMPARE(QString::fromStdString(app.Document().ArchivePath()), m_archives[0]);
    }

    void oneArchiveDroppedOpensItUnlessAKeyIsHeld()
    {
        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding", m_archives[0]}));
        // The drops go to the viewport, the child widget that receives drop events in a Qt item
        // view.
        QWidget* list = app.MainFrame()->ContentsView()->DetailsView()->viewport();
        Drop(list, {m_archives[1]}, Qt::ControlModifier); // held key: added as a file
        QCOMPARE(QString::fromStdString(app.Document().ArchivePath()), m_archives[0]);
        QVERIFY(EntryNames(app.Document()).contains("drop1.zip"));
        m_user->boxes.clear(); // the add's end message
        Drop(list, {m_archives[2]});
        QCOMPARE(QString::fromStdString(app.Document().ArchivePath()), m_archives[2]);
        QVERIFY(m_user->boxes.empty());
    }

    // Uses an archive of its own, because the full list of entry names is compared.
    void droppedFilesAreAddedIntoTheFolderShownOrDroppedOn()
    {
        const QString archive = m_dir.filePath("target.zip");
        QFile::remove(archive);
        QVERIFY(MakeSampleArchive(archive));
        const QString items = m_dir.filePath("items");
        QVERIFY(QDir().mkpath(items + "/pics/raw"));
        // Three cases for one drop: a new file, a folder with a subfolder, and a file whose name
        // is already taken in docs.
        QVERIFY(WriteFile(items + "/new.txt", "new"));
        QVERIFY(WriteFile(items + "/pics/raw/a.png", "png"));
        QVERIFY(WriteFile(items + "/readme.txt", "replaced"));

        CKestruneApp app;
        QVERIFY(app.InitInstance({"Embedding", archive}));
        CKestruneView* view = app.MainFrame()->ContentsView();
        view->OpenRow(0); // "docs"
        QCOMPARE(QString::fromStdString(app.Document().CurrentFolder()->Name()), QString("docs"));
        // The run asks before it replaces docs/readme.txt: Yes.
        m_user->answers = {CUserSeam::answerYes};
        Drop(view->DetailsView()->viewport(), {items + "/new.txt", items + "/pics", items + "/readme.txt"});
        // Everything lands below docs, the folder shown. The dropped folder brings entries for
        // itself and its subfolder, and readme.txt appears once because it was replaced.
        QCOMPARE(EntryNames(app.Document()),
                 QStringList({"docs/deep/note.txt", "docs/new.txt", "docs/pics/", "docs/pics/raw/",
                              "docs/pics/raw/a.png", "docs/readme.txt", "one.txt", "two.txt"}));
        QCOMPARE(m_user->boxes.at(0).text,
                 std::string("The archive already holds 'docs/readme.txt'.\n\nReplace it with the file being added?"));
        QCOMPARE(m_user->boxes.at(0).buttons, int(CUserSeam::buttonsYesAllNoCancel));
        // The list still shows the folder it showed, now with the new rows.
        QCOMPARE(QString::fromStdString(app.Document().CurrentFolder()->Name()), QString("docs"));
        // The rows are the direct children of docs: deep, new.txt, pics and readme.txt.
        QCOMPARE(view->Model()->RowCount(), 4);

        // On the tree: into the folder under the mouse (the root item here).
        CFolderTreeView* tree = app.MainFrame()->TreeInfoBar()->TreeView();
        // The rectangle is in viewport coordinates, so its centre can serve as the drop position
        // on the viewport. The view still shows docs, so finding new.txt at the top level proves
        // that the item under the mouse decides.
        const QRect root = tree->visualItemRect(tree->topLevelItem(0));
        Drop(tree->viewport(), {items + "/new.txt"}, {}, root.center());
        QVERIFY(EntryNames(app.Document()).contains("new.txt"));
    }

    // The inner block destroys the first application before the second starts, so the two starts
    // do not mix.
    void embeddingSuppressesTheSplash()
    {
        {
            CKestruneApp app;
            QVERIFY(app.InitInstance({"/Automation"}));
            QVERIFY(!CSplashWindow::Current());
        }
        CKestruneApp app;
        // init() has switched the splash off, so one showing up here means that the start itself
        // allowed it.
        QVERIFY(app.InitInstance({}));
        QVERIFY(CSplashWindow::Current());
        QCOMPARE(CSplashWindow::Current()->size(), QSize(520, 317));
        // At most one splash at a time.
        QVERIFY(!ShowSplash(3000, IDB_SPLASH, app.MainFrame()));
    }

    void splashFollowsTheSetting_data()
    {
        // An invalid value stands for a profile without the key, and the test then writes nothing,
        // as on a first start.
        QTest::addColumn<QVariant>("stored"); // invalid: never chosen
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("shown");
        QTest::newRow("never chosen") << QVariant() << QStringList() << true;
        QTest::newRow("turned on") << QVariant(true) << QStringList() << true;
        QTest::newRow("turned off") << QVariant(false) << QStringList() << false;
        QTest::newRow("turned on, automation") << QVariant(true) << QStringList{"/Automation"} << false;
    }
    void splashFollowsTheSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, arguments);
        QFETCH(bool, shown);
        if (stored.isValid())
            QSettings().setValue("Settings/Splash", stored);
        CKestruneApp app;
        QVERIFY(app.InitInstance(arguments));
        QCOMPARE(CSplashWindow::Current() != nullptr, shown);
        // Brings the check marks up to date before one is read.
        app.MainFrame()->UpdateCommandUI();
        // The check mark follows the stored setting and not the splash on screen: with the setting
        // on and /Automation given, no splash appears but the entry is checked. A setting never
        // chosen counts as on.
        QCOMPARE(app.MainFrame()->Action(ID_VIEW_SPLASH)->isChecked(), !stored.isValid() || stored.toBool());
    }

    // Three starts in turn, each application destroyed before the next, so the choice can pass
    // between them only through the profile: turned off, not shown and turned on again, shown.
    void splashTurnedOffInTheViewMenuStaysOffAtTheNextStart()
    {
        {
            CKestruneApp app;
            QVERIFY(app.InitInstance({"/Automation"}));
            app.MainFrame()->Action(ID_VIEW_SPLASH)->trigger();
            QCOMPARE(app.MainFrame()->Action(ID_VIEW_SPLASH)->isChecked(), false);
        }
        {
            CKestruneApp app;
            QVERIFY(app.InitInstance({}));
            QVERIFY(!CSplashWindow::Current());
            app.MainFrame()->Action(ID_VIEW_SPLASH)->trigger(); // and back on
        }
        CKestruneApp app;
        QVERIFY(app.InitInstance({}));
        QVERIFY(CSplashWindow::Current());
        QVERIFY(m_user->boxes.empty());
    }

    // The splash takes the first key or click meant for any of these windows and closes. The
    // second one has to arrive as usual, which shows that the input filter is gone with it.
    void keyOrClickClosesTheSplashAndIsNotDelivered()
    {
        CKestruneApp app;
        QVERIFY(app.InitInstance({}));
        QVERIFY(CSplashWindow::Current());

        // A window that does not belong to the application's main frame, to show that input there
        // closes the splash too.
        QWidget window;
        auto* edit = new QLineEdit(&window);
        auto* button = new QPushButton("push", &window);
        button->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();

        QTest::keyClick(edit, Qt::Key_A);
        QVERIFY(!CSplashWindow::Current());
        QCOMPARE(edit->text(), QString());
        QTest::keyClick(edit, Qt::Key_B);
        QCOMPARE(edit->text(), QString("b"));

        // A key that is a shortcut of the window does not run it either.
        QVERIFY(ShowSplash(60000, IDB_SPLASH, app.MainFrame()));
        // Qt runs a window's shortcut only while that window is active. Without this step Ctrl+O
        // would do nothing anyway, and the check for no dialog would prove nothing.
        app.MainFrame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.MainFrame()));
        QTest::keyClick(app.MainFrame(), Qt::Key_O, Qt::ControlModifier);
        QVERIFY(!CSplashWindow::Current());
        QVERIFY(m_user->dialogTitles.empty());

        // The long time keeps the splash's own timer out of the way, so only the click can have
        // closed it.
        QVERIFY(ShowSplash(60000, IDB_SPLASH, app.MainFrame()));
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!CSplashWindow::Current());
        QVERIFY(clicked.isEmpty());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);

        // Its own timer closes it as well.
        QVERIFY(ShowSplash(10, IDB_SPLASH, app.MainFrame()));
        // The polling macro runs the event loop, which the timer needs in order to fire.
        QTRY_VERIFY(!CSplashWindow::Current());
    }

    void splashNotAllowedOrWithoutPicture()
    {
        QWidget window;
        EnableSplash(false);
        QVERIFY(!ShowSplash(3000, IDB_SPLASH, &window));
        EnableSplash(true);
        QVERIFY(!ShowSplash(3000, 4711, &window)); // no such picture: no splash, silently
        QVERIFY(!CSplashWindow::Current());
        // Shows that the real picture can be loaded, so the first refusal above came from the
        // switch and not from a missing picture.
        QVERIFY(!LoadSplashBitmap(IDB_SPLASH).isNull());
    }

    void aboutBoxLink()
    {
        CAboutDialog about;
        QCOMPARE(about.windowTitle(), QString("About Kestrune"));
        // Compared with the dialog's own address instead of a literal, so a change of address
        // needs no change here.
        QCOMPARE(about.Link()->URL(), "mailto:" + CAboutDialog::ContactAddress());
        QCOMPARE(about.Link()->text(), CAboutDialog::ContactAddress());
        QCOMPARE(about.Link()->UnderlineMode(), int(CLinkLabel::underlineAlways));
        QVERIFY(about.Link()->IsUnderlined());
        QCOMPARE(about.Link()->toolTip(), about.Link()->URL());
        QCOMPARE(about.Link()->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(ShownText(about.OkButton()->text()), QString("OK"));
    }

    // Each row gives the underline expected without and with the pointer over the label. Only the
    // hover mode tells the two apart.
    void linkLabelUnderlineAndColours_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("underlinedIdle");
        QTest::addColumn<bool>("underlinedHover");
        QTest::newRow("hover only") << int(CLinkLabel::underlineHover) << false << true;
        QTest::newRow("never") << int(CLinkLabel::underlineNever) << false << false;
        QTest::newRow("always") << int(CLinkLabel::underlineAlways) << true << true;
    }
    void linkLabelUnderlineAndColours()
    {
        QFETCH(int, mode);
        QFETCH(bool, underlinedIdle);
        QFETCH(bool, underlinedHover);
        QWidget window;
        window.resize(300, 200);
        auto* link = new CLinkLabel("somebody@example.org", &window);
        link->move(100, 100); // away from where the pointer rests
        link->SetURL("mailto:somebody@example.org");
        link->SetUnderline(mode);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(link->TextColour(), QColor(0, 0, 238));
        QCOMPARE(link->IsUnderlined(), underlinedIdle);

        // The event is made by hand and the real pointer stays elsewhere. It is sent
        // synchronously, so the hover checks run before the label's timer can notice that the
        // pointer is not there.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(link, &enter);
        QVERIFY(link->IsMouseOver());
        QCOMPARE(link->TextColour(), QColor(255, 0, 0));
        QCOMPARE(link->IsUnderlined(), underlinedHover);

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        QTRY_VERIFY(!link->IsMouseOver()); // the hover timer notices the pointer has gone
        QCOMPARE(link->IsUnderlined(), underlinedIdle);
        QCOMPARE(link->TextColour(), QColor(0, 0, 238));

        // The pointer is no longer over the label, so the visited colour shows and not the hover
        // one.
        link->SetVisited(true);
        QCOMPARE(link->TextColour(), QColor(85, 26, 139));
    }

    void linkLabelClickOpensOrReports()
    {
        CLinkLabel link("x");
        link.SetURL("mailto:somebody@example.org");
        link.resize(200, 20);
        QStringList asked;
        // Follows the convention of the Windows call ShellExecute, where a result above 32 means
        // success. So 33 opens the link, and the 31 set later means that no application is
        // associated.
        int result = 33;
        // The hook is shared by all labels and captures the locals by reference. Changing result
        // later therefore changes what the next click gets, and the hook has to be cleared before
        // the locals go out of scope.
        CLinkLabel::OpenHook() = [&](const QString& url) {
            asked << url;
            return result;
        };
        QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(asked, QStringList{"mailto:somebody@example.org"});
        QVERIFY(link.IsVisited());
        QVERIFY(m_user->boxes.empty());

        CLinkLabel other("y");
        other.SetURL("https://example.org/");
        // The label is never laid out by a window, so it gets a size by hand to make sure the
        // click at (3, 3) falls inside it.
        other.resize(200, 20);
        result = 31;
        QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(3, 3));
        // A failed attempt must not mark the link as visited.
        QVERIFY(!other.IsVisited());
        QCOMPARE(m_user->boxes.size(), size_t(1));
        QCOMPARE(m_user->boxes[0].text, std::string("Unable to open hyperlink:\n\nThere is no application associated\n"
                                                    "with the given filename extension."));
        QCOMPARE(m_user->boxes[0].caption, std::string("Kestrune"));
        QCOMPARE(m_user->boxes[0].icon, int(CUserSeam::iconExclamation));
        CLinkLabel::OpenHook() = nullptr;
    }

    // Picks codes from the failure range up to 32, and one unknown code whose number has to appear
    // in the text. Line breaks and the trailing blank for code 26 are part of the expected text.
    void linkLabelErrorTable_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "The operating system is out\nof memory or resources.";
        QTest::newRow("2") << 2 << "The specified file was not found.";
        QTest::newRow("11") << 11 << "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
        QTest::newRow("26") << 26 << "A sharing violation occurred. ";
        QTest::newRow("30") << 30
                            << "The DDE transaction could not\nbe completed because other DDE transactions\n"
                               "were being processed.";
        QTest::newRow("32") << 32 << "The specified dynamic-link library was not found.";
        QTest::newRow("other") << 99 << "Unknown Error (99) occurred.";
    }
    void linkLabelErrorTable()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(CLinkLabel::ErrorText(code), text);
    }
};

// Constructed during static initialisation, before main runs, so the test class is registered
// without being named elsewhere. The moc include has to follow because a class with Q_OBJECT is
// defined in a source file.
static RegisterViewTest<AppTest> registered;

#include "AppTest.moc"
