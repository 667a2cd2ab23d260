// Progress dialog: runs to their end messages, the empty run, cancel, passwords, failed entries.
#include "OpFixture.h"

#include "FlatButton.h"
#include "RunAnimation.h"
#include "RunBridge.h"
#include "RunSummary.h"

#include <QLabel>
#include <QLineEdit>

#include <chrono>
#include <future>

namespace {

// A scripted seam that runs a check as each message box appears, while the dialog waits on it.
struct CheckingSeam : ScriptedSeam {
    // May be left empty, and then messages just take the scripted path. The tests put lambdas here
    // that capture their locals by reference, so it must not be called once those locals are gone.
    std::function<void()> onMessage;
    int MessageBox(const std::string& text, const std::string& caption, int buttons, int icon) override
    {
        // Runs before the base class handles the message, so a check sees the state behind the
        // box, while the seam's own list does not hold this message yet.
        if (onMessage)
            onMessage();
        return ScriptedSeam::MessageBox(text, caption, buttons, icon);
    }
};

// The names in an archive as Python's zipfile reads them, after checking every entry (the encrypted ones
// with "pw"); "" when it cannot.
QString NamesByPython(const QString& archive)
{
    QProcess python;
    // The archive path follows the script and so becomes sys.argv[1]. testzip() gives None when
    // each entry reads well and its CRC fits; otherwise the assert ends Python with a non-zero
    // exit code.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "z.setpassword(b'pw')\n"
                                 "assert z.testzip() is None\n"
                                 "print(','.join(z.namelist()))\n"),
                  archive});
    // waitForFinished is also false when Python could not be started or ran past 60 seconds. The
    // empty result then fails the caller's comparison instead of stopping the test here.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

} // namespace

class OpRunDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Rebuilt by init before each test, so a test may change it freely.
    QString m_archive;
    // Declared before m_doc, which is built on it: members are destroyed in reverse order, so the
    // document goes first, as in cleanup.
    std::unique_ptr<CheckingSeam> m_seam;
    std::unique_ptr<CKestruneDoc> m_doc;

    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // A progress dialog over the open document.
    // request's engine: the document's.
    std::unique_ptr<COperationDlg> Dialog(RunRequest request, const char* caption)
    {
        auto dlg = std::make_unique<COperationDlg>();
        dlg->SetCaption(caption);
        // The variant may hold any kind of run; the generic lambda sets the engine of whichever it
        // is, so the tests leave that field out. Each alternative must therefore have an engine
        // member. It is set before the request is moved into the dialog, and the document has to
        // stay open until the run is over.
        std::visit([this](auto& r) { r.engine = &m_doc->EngineToChange(); }, request);
        dlg->SetRun(m_doc->Seam(), std::move(request));
        return dlg;
    }

private slots:
    void init()
    {
        m_archive = Path("run.zip");
        // The folder is shared by all the tests. Removing the old archive first keeps a failed
        // script from leaving the previous test's file to be opened as if it were new.
        QFile::remove(m_archive);
        // The two entries and their order matter to the tests: they count on two entries at the
        // start, on "one.txt" holding "1", and on "one.txt" being the last one checked.
        QVERIFY(MakeArchiveWithPython(m_archive, QStringLiteral("import sys, zipfile\n"
                                                                "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                                                "    z.writestr('docs/readme.txt', b'hello' * 1000)\n"
                                                                "    z.writestr('one.txt', b'1')\n")));
        m_seam = std::make_unique<CheckingSeam>();
        m_doc = std::make_unique<CKestruneDoc>(*m_seam);
        QVERIFY(m_doc->OpenArchive(m_archive.toStdString()));
    }
    void cleanup()
    {
        // The document goes before the seam it was given a reference to.
        m_doc.reset();
        m_seam.reset();
    }

    void testRunEndsWithTheDoneMessageAndCloses()
    {
        auto dlg = Dialog(TestRequest{}, "Testing ...");
        QCOMPARE(ShownText(dlg->CancelButton()->text()), QStringLiteral("Cancel"));
        // The run is over in an instant; the dialog as it stands under the end message.
        bool seenAtMessage = false;
        // The flag is set first because a failed QVERIFY or QCOMPARE returns from the lambda
        // alone. Without the flag, a run that showed no message would skip these checks unnoticed.
        m_seam->onMessage = [&] {
            seenAtMessage = true;
            QVERIFY(dlg->isVisible());
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Testing ..."));
            QVERIFY(dlg->Animation()->Playing());
            QCOMPARE(dlg->Animation()->FrameCount(), 31);
            QCOMPARE(dlg->Animation()->size(), QSize(272, 60));
        };
        // Nobody presses Close here: exec() returns because a run without errors closes its
        // dialog. If it stayed open, the test would hang.
        dlg->exec();
        QVERIFY(seenAtMessage);
        QVERIFY2(dlg->Outcome().Clean(), Texts(*m_seam).empty() ? "" : Texts(*m_seam).front().c_str());
        QCOMPARE(Texts(*m_seam), std::vector<std::string>{"Operation done Successful,No errors"});
        QCOMPARE(ShownText(dlg->CancelButton()->text()), QStringLiteral("Close"));
        QCOMPARE(dlg->ActionLine(), QString());
        QCOMPARE(dlg->BarValue(), 100);
        // Two colons mean three fields in the elapsed time.
        QCOMPARE(dlg->ElapsedText().count(':'), 2);
        QVERIFY(!dlg->isVisible());
    }

    void emptyRunLeavesBarAndTimesAlone()
    {
        // No indexes are given, so the run has nothing to extract. The bar then stays at 0, where
        // the finished test run above ends at 100, and both times stay blank.
        auto dlg = Dialog(ExtractRequest{.destination = Path("nothing").toStdString()}, "Extracting Files/folders");
        dlg->exec();
        QCOMPARE(Texts(*m_seam), std::vector<std::string>{"0 extracted"}); // nothing given is not a success
        QCOMPARE(dlg->BarValue(), 0);
        QCOMPARE(dlg->ElapsedText(), QString());
        QCOMPARE(dlg->RemainingText(), QString());
    }

    void cancelDuringAQuestionStartsNothingMoreAndWaitsForClose()
    {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            QVERIFY(WriteFile(Path(name), QByteArray(name)));
        ScriptedPasswords passwords;
        // There is an answer for all three items. A script that runs out answers Cancel, which
        // could otherwise be the reason that the third item is not asked for.
        passwords.answers = {"pw", "pw", "pw"};
        // Cancel pressed (twice) while the second item is asked for: the first is in, no other.
        passwords.onAsk = [&passwords](QWidget* parent) {
            // The name is recorded before onAsk runs, so the size is already 2 while "b.txt" is
            // being asked about. The prompt for "a.txt" passes through untouched.
            if (passwords.askedFor.size() != 2)
                return;
            auto* dlg = qobject_cast<COperationDlg*>(parent);
            QVERIFY(dlg && dlg->Running());
            dlg->CancelButton()->click();
            dlg->CancelButton()->click();
            // Cancel asks the run to stop but leaves the dialog up, and the second press must not
            // act as Close. The script still answers "pw" for "b.txt" after this, yet that file is
            // not added.
            QVERIFY(dlg->isVisible());
        };
        // By the time the message shows, the archive on disk is whole for any other program.
        QString namesAtMessage;
        m_seam->onMessage = [&] { namesAtMessage = NamesByPython(m_archive); };
        // A cancelled run keeps its dialog open until Close is pressed; without this helper exec()
        // would not return.
        CloseFinishedRuns closer;
        const AddRequest add{
            .paths = {Path("a.txt").toStdString(), Path("b.txt").toStdString(), Path("c.txt").toStdString()},
            .level = 9,
            .askPasswordPerItem = true};
        auto dlg = Dialog(add, "Adding Files/folders ...");
        dlg->exec();
        QVERIFY(dlg->Outcome().cancelled);
        QCOMPARE(passwords.askedFor, (std::vector<std::string>{"a.txt", "b.txt"}));
        QCOMPARE(Texts(*m_seam), std::vector<std::string>{"Operation Canceled\n1 added, 2 not added"});
        // NamesByPython reads encrypted entries with "pw", the password scripted above, so this
        // also proves that "a.txt" was written whole and can be decrypted. Change one password and
        // the other must follow.
        QCOMPARE(namesAtMessage, QStringLiteral("docs/readme.txt,one.txt,a.txt"));
        QVERIFY(!dlg->Animation()->Playing());
        // Opened afresh, so that the count comes from the file on disk and not from what the
        // engine held during the run.
        m_doc->CloseArchive();
        QVERIFY(m_doc->OpenArchive(m_archive.toStdString()));
        QCOMPARE(m_doc->Engine().GetEntryCount(), 3u); // the two entries before, and a.txt
    }

    void anAddedNameAlreadyThereIsReplacedOnlyAfterTheQuestion()
    {
        QVERIFY(WriteFile(Path("one.txt"), QByteArray("the new one")));
        // Gives the bytes of "one.txt", or an empty string when there is no such entry. It goes
        // through m_doc at each call, so it reads the archive as last reopened.
        const auto entryOne = [this] {
            EntryInfo info;
            std::vector<uint8_t> data;
            for (uint32_t i = 0; i < m_doc->Engine().GetEntryCount(); ++i)
                if (m_doc->Engine().GetEntryInfo(i, info) && info.fileName == "one.txt")
                    m_doc->EngineToChange().ExtractEntryToMemory(i, data);
            return std::string(data.begin(), data.end());
        };
        // No keeps the entry, Yes replaces it; either way the archive holds one "one.txt".
        for (const int answer : {int(CUserSeam::answerNo), int(CUserSeam::answerYes)}) {
            // Both passes share one seam. Without clearing, messages[0] in the second pass would
            // still be the question of the first.
            m_seam->messages.clear();
            m_seam->answers = {answer};
            CloseFinishedRuns closer;
            const AddRequest add{.paths = {Path("one.txt").toStdString()}, .level = 6};
            auto dlg = Dialog(add, "Adding Files/folders ...");
            dlg->exec();
            // The size is checked before the first message is read. The run may add an end message
            // after its question, so no exact count is asked for.
            QVERIFY(m_seam->messages.size() >= 1);
            QCOMPARE(m_seam->messages[0].text,
                     std::string("The archive already holds 'one.txt'.\n\nReplace it with the file being added?"));
            QCOMPARE(m_seam->messages[0].buttons, int(CUserSeam::buttonsYesAllNoCancel));
            m_doc->CloseArchive();
            QVERIFY(m_doc->OpenArchive(m_archive.toStdString()));
            // Still two entries, as init made them: a replacement stored beside the old entry
            // would make three.
            QCOMPARE(m_doc->Engine().GetEntryCount(), 2u);
            QCOMPARE(entryOne(), std::string(answer == CUserSeam::answerYes ? "the new one" : "1"));
        }
    }

    void passwordsOfAnExtractRunAndAFailedEntryReported()
    {
        const QString zip = Path("secret.zip");
        QFile::remove(zip);
        for (const char* name : {"s1.txt", "s2.txt"})
            QVERIFY(WriteFile(Path(name), QByteArray("top secret ") + name));
        // Info-ZIP encrypts each with its own password.
        for (const char* name : {"s1.txt", "s2.txt"})
            QVERIFY(AddEncryptedWithZip(zip, Path(name), QString::fromLatin1(name[1] == '1' ? "pw" : "other")));
        m_doc->CloseArchive();
        QVERIFY(m_doc->OpenArchive(zip.toStdString()));
        const QString out = Path("out");
        ScriptedPasswords passwords;
        // s1 opens with "pw"; s2 does not, so it asks again, and the same wrong answer twice fails it.
        passwords.answers = {"pw", "wrong", "wrong"};
        // While a question waits, the lines behind it name the entry asked about.
        std::vector<QString> linesAtQuestion;
        // The prompt's parent is the progress dialog, whose two lines are copied at each question.
        // They change as the run moves on, so reading them afterwards would not do.
        passwords.onAsk = [&linesAtQuestion](QWidget* parent) {
            if (auto* d = qobject_cast<COperationDlg*>(parent))
                linesAtQuestion.push_back(d->ActionLine() + " | " + d->FolderLine());
        };
        auto dlg = Dialog(ExtractRequest{.indexes = {0, 1}, .destination = out.toStdString()}, "Extracting Files/folders");
        dlg->exec();
        QCOMPARE(passwords.askedFor, (std::vector<std::string>{"s1.txt", "s2.txt", "s2.txt"}));
        QCOMPARE(linesAtQuestion, (std::vector<QString>{"Extracting 's1.txt' | Directory ''",
                                                        "Extracting 's2.txt' | Directory ''",
                                                        "Extracting 's2.txt' | Directory ''"}));
        QCOMPARE(ReadFile(out + "/s1.txt"), QByteArray("top secret s1.txt"));
        // A failed entry leaves no file behind, not even an empty one.
        QVERIFY(!QFile::exists(out + "/s2.txt"));
        // The wrong password fails the entry: listed with its reason, and no success message.
        QCOMPARE(dlg->Outcome().failures.size(), size_t(1));
        const std::vector<std::string> texts = Texts(*m_seam);
        QCOMPARE(texts.size(), size_t(1));
        QVERIFY2(texts[0].find("s2.txt: ") != std::string::npos, texts[0].c_str());
        // The report must begin with this line, hence the comparison with 0. A single failure is
        // worded "1 item", where 45 failures below are "45 items".
        QVERIFY(texts[0].find("Operation done with errors: 1 item failed") == 0);
        QVERIFY(texts[0].find("Successful") == std::string::npos);
    }

    void runReportsItsLinesWithoutWaitingOnTheWindow()
    {
        // The whole run goes on its thread while this one serves no events; with the window's thread
        // needed for a status line or the start notice, it would never end.
        QObject receiver;
        CRunBridge bridge(&receiver, {});
        CancelEvent cancel;
        // std::launch::async forces a real thread. A deferred task would start only at get(), on
        // this thread, and wait_for would never report it ready, so the loop below would not end.
        std::future<RunOutcome> run = std::async(std::launch::async, [&] {
            return ExecuteRun(TestRequest{.engine = &m_doc->EngineToChange()}, bridge, cancel, RunStart::atOnce);
        });
        // The result is kept before any event is served. The loop that follows could free a run
        // that was waiting on this thread, and that would hide the failure.
        const bool ended = run.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        while (run.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            QCoreApplication::processEvents(); // let a stuck run finish before the test goes on
        QVERIFY2(ended, "the run waited on the window's thread");
        // get() returns with the run over, so the bridge's counters read from here on no longer
        // change.
        QVERIFY(run.get().AllDone());
        QCOMPARE(bridge.StartCount(), uint64_t(1));
        QCOMPARE(bridge.UpperBound(), 100);
        // One status line for each of the two entries that init wrote; the latest names "one.txt",
        // which lies at the top level and so has an empty directory.
        QCOMPARE(bridge.StatusCount(), uint64_t(2));
        std::string action, folder;
        bridge.LatestStatus(action, folder);
        QCOMPARE(action, std::string("Checking 'one.txt'"));
        QCOMPARE(folder, std::string("Directory ''"));
        // At least one progress report must come after the start notice, not just the ones counted
        // up to it.
        QVERIFY(bridge.ProgressCount() > bridge.ProgressCountAtStart());
        QCOMPARE(bridge.LatestPercent(), 100);
    }

    void everyQuestionOfTheRunIsTimeWaitedOnTheUser()
    {
        // The password question, the replace question and a message of the run: each is framed by the
        // start and end of a wait, with the question inside it, from the worker's thread as from this one.
        QObject receiver;
        // All the handlers write to this one list, so it shows their order as well as the fact
        // that they were called.
        std::vector<std::string> seen;
        CRunBridge::Handlers handlers;
        handlers.askPassword = [&](const std::string& name, std::string& password) {
            seen.push_back("password " + name);
            password = "pw";
            return true;
        };
        handlers.askReplace = [&](const std::string& name) {
            seen.push_back("replace " + name);
            return RunObserver::Replace::no;
        };
        handlers.message = [&](const std::string& text) { seen.push_back("message " + text); };
        handlers.userWait = [&](bool waiting) { seen.push_back(waiting ? "wait" : "back"); };
        CRunBridge bridge(&receiver, handlers);
        std::string password;
        QVERIFY(bridge.AskPassword("a.txt", password));
        QCOMPARE(password, std::string("pw"));
        std::future<RunObserver::Replace> replace =
            std::async(std::launch::async, [&] { return bridge.AskReplace("b.txt"); });
        // The question is asked from another thread, so this one keeps serving events while it
        // waits. Blocking in get() would leave a question that needs this thread without an
        // answer.
        while (replace.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            QCoreApplication::processEvents();
        QCOMPARE(int(replace.get()), int(RunObserver::Replace::no));
        bridge.ShowMessage("note");
        QCOMPARE(seen, (std::vector<std::string>{"wait", "password a.txt", "back", "wait", "replace b.txt", "back",
                                                 "wait", "message note", "back"}));
        // Progress and status lines are no waits.
        bridge.OnProgress(10);
        bridge.OnStatus("Checking 'a.txt'", "Directory ''");
        // Three questions with three records each make nine; the progress and status calls just
        // made must leave it at that.
        QCOMPARE(seen.size(), size_t(9));
    }

    void theRemainingTimeLeavesOutTheTimeAtAPasswordPrompt()
    {
        ScriptedPasswords passwords;
        passwords.answers = {"pw"};
        std::vector<bool> waitingAtQuestion;
        // The state is read while the prompt is up, since by the time exec() returns the wait is
        // over.
        passwords.onAsk = [&waitingAtQuestion](QWidget* parent) {
            if (auto* d = qobject_cast<COperationDlg*>(parent))
                waitingAtQuestion.push_back(d->WaitingOnUser());
        };
        QVERIFY(WriteFile(Path("asked.txt"), QByteArray("asked")));
        CloseFinishedRuns closer;
        const AddRequest add{.paths = {Path("asked.txt").toStdString()}, .askPasswordPerItem = true};
        auto dlg = Dialog(add, "Adding Files/folders ...");
        dlg->exec();
        // A single true means that the prompt came once and that the dialog counted it as waiting.
        // The next check makes sure the wait was also ended.
        QCOMPARE(waitingAtQuestion, std::vector<bool>{true});
        QVERIFY(!dlg->WaitingOnUser());
    }

    void passwordPromptMasksAndNamesTheFile()
    {
        CPasswordDlg dlg;
        dlg.SetFileName("docs/plan.txt");
        // The tests find the widgets by object name. findChild gives null for a name that is not
        // there, so renaming one in the dialog breaks the test at this point.
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("fileName"))->text(), QStringLiteral("docs/plan.txt"));
        auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("password"));
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QCOMPARE(dlg.Password(), std::string("abc"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Dialog"));
        // Asked again after a wrong password, the prompt says so; the first time it does not.
        dlg.show();
        QCOMPARE(dlg.WrongPasswordLine(), QString());
        dlg.SetWrongPassword(true);
        QVERIFY(dlg.WrongPasswordLine().startsWith(QStringLiteral("Wrong password")));
        auto* wrong = dlg.findChild<QLabel*>(QStringLiteral("wrongPassword"));
        QVERIFY(wrong->isVisible());
        // The layout makes room for the line while events are served, so this check is repeated
        // for a while instead of being made once.
        QTRY_VERIFY(wrong->height() >= wrong->sizeHint().height()); // the line is shown whole
        QVERIFY(wrong->width() >= wrong->sizeHint().width());
    }

    void emptyPasswordIsRefusedOnlyForEncrypting()
    {
        struct Case {
            const char* name;
            CPasswordDlg::Use use;
            bool accepted;
        };
        const Case cases[] = {
            {"reading: empty means no password", CPasswordDlg::Use::reading, true},
            {"encrypting: empty is refused", CPasswordDlg::Use::encrypting, false},
        };
        for (const Case& c : cases) {
            CPasswordDlg dlg;
            dlg.SetUse(c.use);
            dlg.show();
            auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("password"));
            // Return stands for the user confirming with the field still empty.
            QTest::keyClick(edit, Qt::Key_Return);
            QVERIFY2((dlg.result() == QDialog::Accepted) == c.accepted, c.name);
            // Accepting hides the dialog and refusing leaves it open, so visibility is the
            // opposite of accepted. The same holds for the refusal label, which cannot be visible
            // once its dialog is hidden.
            QVERIFY2(dlg.isVisible() != c.accepted, c.name);
            QVERIFY2(dlg.findChild<QLabel*>(QStringLiteral("refusal"))->isVisible() != c.accepted, c.name);
        }
    }

    void failureReportNamesEveryEntryUpToALimit()
    {
        RunOutcome outcome;
        // Makes f0 to f44. The report lists the first 40, up to f39, and sums up the remaining 45
        // - 40 = 5 in its last line.
        for (int i = 0; i < 45; ++i)
            outcome.failures.push_back({"f" + std::to_string(i), "CRC error"});
        const std::string text = FailureReport(outcome);
        QVERIFY(text.find("45 items failed") != std::string::npos);
        // The line break and the colon pin down a whole line, so the text cannot be matched inside
        // another entry's name.
        QVERIFY(text.find("\nf39: CRC error") != std::string::npos);
        QVERIFY(text.find("f40:") == std::string::npos);
        QVERIFY(text.find("... and 5 more") != std::string::npos);
    }
};

static RegisterViewTest<OpRunDialogTest> registered;

#include "OpRunDialogTest.moc"
