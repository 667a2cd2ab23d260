// The file manager's actions: extract here / to a folder / asking, add to an archive and compress, each run
// in its progress window without the main window.
#include "AppFixture.h"
#include "OpFixture.h"

#include "DesktopActions.h"
#include "FolderPicker.h"
#include "ZipEngine.h"

#include <QDir>

namespace {

// An archive of the given entry names (each file holds its own name), made by Python's zipfile.
bool MakeNamed(const QString& path, const QStringList& names)
{
    QString script = QStringLiteral("import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n");
    for (const QString& name : names)
        script += QStringLiteral("    z.writestr('%1', '%1')\n").arg(name);
    return MakeArchiveWithPython(path, script);
}

QStringList Names(const QString& archive)
{
    CZipEngine engine;
    engine.Open(archive.toStdString(), CZipEngine::zipOpenReadOnly);
    QStringList names;
    EntryInfo info;
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i)
        if (engine.GetEntryInfo(i, info))
            names << QString::fromStdString(info.fileName);
    names.sort();
    return names;
}

} // namespace

class DesktopActionsTest : public QObject {
    Q_OBJECT

    QString Path(const QTemporaryDir& dir, const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

private slots:
    void argumentsWithoutAnActionStartTheWindow()
    {
        QVERIFY(!RunDesktopAction({}));
        QVERIFY(!RunDesktopAction({QStringLiteral("some.zip")}));
    }

    void extractHereMakesAFolderUnlessTheArchiveHasOneTopFolder()
    {
        QTemporaryDir dir;
        RecordedUser user;
        QVERIFY(MakeNamed(Path(dir, "one.zip"), {"top/a.txt", "top/sub/b.txt"}));
        QVERIFY(MakeNamed(Path(dir, "many.zip"), {"a.txt", "d/b.txt"}));
        QCOMPARE(RunDesktopAction({"--extract-here", Path(dir, "one.zip"), Path(dir, "many.zip")}), std::optional<int>(0));
        QCOMPARE(ReadFile(Path(dir, "top/sub/b.txt")), QByteArray("top/sub/b.txt"));
        QCOMPARE(ReadFile(Path(dir, "many/a.txt")), QByteArray("a.txt"));
        QCOMPARE(ReadFile(Path(dir, "many/d/b.txt")), QByteArray("d/b.txt"));
        // Again: nothing is written over; each goes into a new folder.
        QCOMPARE(RunDesktopAction({"--extract-here", Path(dir, "one.zip"), Path(dir, "many.zip")}), std::optional<int>(0));
        QCOMPARE(ReadFile(Path(dir, "one/top/a.txt")), QByteArray("top/a.txt"));
        QCOMPARE(ReadFile(Path(dir, "many (2)/a.txt")), QByteArray("a.txt"));
        QVERIFY(user.boxes.empty()); // every run did everything: no end message to click away
    }

    // From a file manager a run that did everything ends without a word; one that skipped or failed entries
    // still says so, as do the questions asked on the way.
    void onlyQuestionsSkipsAndFailuresAreShown()
    {
        QTemporaryDir dir;
        RecordedUser user;
        ScriptedPasswords passwords; // Cancel
        for (const char* name : {"s1.txt", "s2.txt"}) {
            QVERIFY(WriteFile(Path(dir, name), QByteArray("secret")));
            QVERIFY(AddEncryptedWithZip(Path(dir, "locked.zip"), Path(dir, name), QStringLiteral("pw")));
        }
        QVERIFY(MakeNamed(Path(dir, "plain.zip"), {"a.txt"}));
        QCOMPARE(RunDesktopAction({"--extract-here", Path(dir, "plain.zip"), Path(dir, "locked.zip")}),
                 std::optional<int>(0));
        QCOMPARE(ReadFile(Path(dir, "plain/a.txt")), QByteArray("a.txt"));
        std::vector<std::string> texts;
        for (const RecordedUser::Box& box : user.boxes)
            texts.push_back(box.text);
        QCOMPARE(texts, (std::vector<std::string>{
                            "'s1.txt' is skipped.\n\nSkip the other encrypted entry as well, without asking for a password?",
                            "0 extracted, 2 skipped: no password given"}));
        QVERIFY(!QFileInfo::exists(Path(dir, "locked"))); // nothing was written: no empty folder left
        QCOMPARE(RunDesktopAction({"--compress", Path(dir, "s1.txt")}), std::optional<int>(0));
        QCOMPARE(user.boxes.size(), size_t(2));
    }

    void extractToAFolderNamedOrAskedFor()
    {
        QTemporaryDir dir;
        RecordedUser user;
        QVERIFY(MakeNamed(Path(dir, "many.zip"), {"a.txt", "b.txt"}));
        QCOMPARE(RunDesktopAction({"--extract-to", Path(dir, "out"), Path(dir, "many.zip")}), std::optional<int>(0));
        QCOMPARE(ReadFile(Path(dir, "out/many/b.txt")), QByteArray("b.txt"));

        CFolderPicker::TestHook() = [&](const std::string&, const std::string&) { return Path(dir, "asked").toStdString(); };
        QCOMPARE(RunDesktopAction({"--extract-ask", Path(dir, "many.zip")}), std::optional<int>(0));
        QCOMPARE(ReadFile(Path(dir, "asked/many/a.txt")), QByteArray("a.txt"));
        CFolderPicker::TestHook() = [](const std::string&, const std::string&) { return std::string(); };
        QCOMPARE(RunDesktopAction({"--extract-ask", Path(dir, "many.zip")}), std::optional<int>(1)); // cancelled
        CFolderPicker::TestHook() = nullptr;
    }

    void aFileThatIsNoArchiveIsToldAndFails()
    {
        QTemporaryDir dir;
        RecordedUser user;
        QVERIFY(WriteFile(Path(dir, "notes.zip"), QByteArray("not an archive")));
        QCOMPARE(RunDesktopAction({"--extract-here", Path(dir, "notes.zip")}), std::optional<int>(1));
        QVERIFY(!user.boxes.empty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(RunDesktopAction({"--add-to", Path(dir, "x.zip")}), std::optional<int>(2)); // no file named
    }

    // A damaged archive: what can be read is extracted, the damage is said, and the action is no success.
    void aDamagedArchiveIsExtractedSaidAndFails()
    {
        QTemporaryDir dir;
        RecordedUser user;
        QVERIFY(MakeDamagedArchive(Path(dir, "damaged.zip")));
        QCOMPARE(RunDesktopAction({"--extract-here", Path(dir, "damaged.zip")}), std::optional<int>(1));
        QCOMPARE(ReadFile(Path(dir, "damaged/b.txt")), QByteArray("beta"));
        QCOMPARE(user.boxes.size(), size_t(1));
        QVERIFY2(user.boxes[0].text.find("The archive is damaged") != std::string::npos, user.boxes[0].text.c_str());
    }

    void addToAndCompressKeepTheItemsFolders()
    {
        QTemporaryDir dir;
        RecordedUser user;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("in/photos")));
        QVERIFY(WriteFile(Path(dir, "in/report.txt"), QByteArray("report")));
        QVERIFY(WriteFile(Path(dir, "in/photos/p1.jpg"), QByteArray("jpeg")));
        QCOMPARE(RunDesktopAction({"--add-to", Path(dir, "new.zip"), Path(dir, "in/report.txt"), Path(dir, "in/photos")}),
                 std::optional<int>(0));
        QCOMPARE(Names(Path(dir, "new.zip")), (QStringList{"photos/", "photos/p1.jpg", "report.txt"}));

        QCOMPARE(RunDesktopAction({"--compress", Path(dir, "in/report.txt")}), std::optional<int>(0));
        QCOMPARE(Names(Path(dir, "in/report.zip")), QStringList{"report.txt"});
        QCOMPARE(RunDesktopAction({"--compress", Path(dir, "in/report.txt"), Path(dir, "in/photos")}), std::optional<int>(0));
        QCOMPARE(Names(Path(dir, "in/in.zip")), (QStringList{"photos/", "photos/p1.jpg", "report.txt"}));
        // A second compress of the one file makes a new archive beside the first.
        QCOMPARE(RunDesktopAction({"--compress", Path(dir, "in/report.txt")}), std::optional<int>(0));
        QVERIFY(QFile::exists(Path(dir, "in/report (2).zip")));
    }
};

static RegisterViewTest<DesktopActionsTest> registered;

#include "DesktopActionsTest.moc"
