// The operations host end to end: Add and Extract through their wizards and the progress dialog, delete,
// properties texts and the hex view.
#include "OpFixture.h"

#include "AddFilesPage.h"
#include "AddPasswordDlg.h"
#include "CaptionWidth.h"
#include "ArchiveOperations.h"
#include "ExtractPage.h"
#include "FolderPicker.h"
#include "HexListCtrl.h"
#include "PropertiesDialog.h"
#include "PropertiesText.h"
#include "QuickViewDialog.h"
#include "RecentDestinations.h"
#include "GuiSeam.h"
#include "WizardHost.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QClipboard>
#include <QRadioButton>

// Runs CArchiveOperations against real zip files and checks what ends up on disk. A test first
// lays out its answers, as hooks for the pickers and the password dialog and as WhenModal
// callbacks that click through a wizard, and then calls a Run method that brings those dialogs up.
// Results are read from the seam's messages, the extracted files and the archive opened again.
// init makes a new five-entry ops.zip, seam and document for each test, while the temporary folder
// is shared by them. The last tests drive the hex list and the quick view directly.
class OpArchiveOperationsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_archive;
    // Declared before m_doc because members are destroyed in reverse order: the document, which
    // was built on the seam, goes first here too.
    std::unique_ptr<ScriptedSeam> m_seam;
    std::unique_ptr<CKestruneDoc> m_doc;
    CArchiveOperations m_ops;

    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Answers the coming Add wizard: files (from the files page's Add button), then a password for them,
    // with AES-256 when aes, else the traditional encryption.
    static void AnswerAddWizardWithPassword(bool aes)
    {
        // The callback has to be in place before RunAdd is called, since RunAdd does not return
        // until the wizard is finished. aes is captured by value because this function has
        // returned by the time the callback runs.
        WhenModal<CDynDialogEx>([aes](CDynDialogEx* w) {
            w->findChild<QRadioButton*>(QStringLiteral("Files"))->setChecked(true);
            w->Button(CDynDialogEx::idNext)->click();
            w->findChild<QPushButton*>(QStringLiteral("AddFiles"))->click();
            w->Button(CDynDialogEx::idNext)->click();
            w->findChild<QCheckBox*>(QStringLiteral("usePassword"))->setChecked(true);
            // Without aes the box keeps its preset choice. findChild is given no name here, so the
            // page must hold no other combo box that could be found first.
            if (aes)
                w->findChild<QComboBox*>()->setCurrentIndex(1);
            w->Button(CDynDialogEx::idFinish)->click();
        });
    }

    // Answers the add's password dialog: with askEach, a question per file follows; else password serves all.
    struct ScriptedAddPassword {
        // Counts how often the add asked for its password.
        int asked = 0;
        ScriptedAddPassword(std::string password, bool askEach)
        {
            // The hook replaces the dialog: it fills in the password and the choice to ask for
            // each file, and returning true stands for OK. It captures this, so the object must
            // live until the run is over.
            CAddPasswordDlg::TestHook() = [this, password, askEach](std::string& p, bool& each) {
                ++asked;
                p = password;
                each = askEach;
                return true;
            };
        }
        // The hook is static and would otherwise keep pointing at this destroyed object.
        ~ScriptedAddPassword() { CAddPasswordDlg::TestHook() = nullptr; }
    };

    // Reads the archive from disk again, so that the checks after it see what a run wrote and not
    // what the document held in memory. Entry indexes taken earlier must be looked up again.
    void Reopen()
    {
        m_doc->CloseArchive();
        QVERIFY(m_doc->OpenArchive(m_archive.toStdString()));
    }
    // Walks the entries in archive order and compares the whole stored name, with case. A folder
    // entry is found only with its closing slash, as "docs/". The result is -1 when there is no
    // such entry, which the tests use to prove that something was not added or is gone.
    int IndexOf(const std::string& name)
    {
        EntryInfo info;
        for (uint32_t i = 0; i < m_doc->Engine().GetEntryCount(); ++i)
            if (m_doc->Engine().GetEntryInfo(i, info) && info.fileName == name)
                return int(i);
        return -1;
    }

private slots:
    void init()
    {
        m_archive = Path("ops.zip");
        // m_dir lives as long as the test object, so the archive changed by the test before is
        // still there.
        QFile::remove(m_archive);
        QVERIFY(MakeArchiveWithPython(m_archive, QStringLiteral(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('docs/', b'')
    z.writestr('docs/a.txt', b'alpha' * 100)
    z.writestr('docs/b.txt', b'beta')
    z.writestr('empty.bin', b'')
    zi = zipfile.ZipInfo('bytes.bin')
    zi.comment = b'old note'
    z.writestr(zi, bytes([0x41, 0x00, 0x0A, 0x7F, 0xFF]) + b'ABCDEFGHIJKL')
)")));
        m_seam = std::make_unique<ScriptedSeam>();
        m_doc = std::make_unique<CKestruneDoc>(*m_seam);
        QVERIFY(m_doc->OpenArchive(m_archive.toStdString()));
        m_doc->SetCurrentFolder(m_doc->Root());
    }
    // Runs after a failed test as well. The hooks are static and capture local variables of the
    // test by reference, so they must not stay set once it has returned.
    void cleanup()
    {
        CAddFilesPage::TestHook() = nullptr;
        CFolderPicker::TestHook() = nullptr;
        // The document goes before the seam it was given in init.
        m_doc.reset();
        m_seam.reset();
    }

    // Adds two files with a question for each, leaves one out by cancelling its question, then
    // extracts the added one again. This takes the password and the contents through both
    // directions.
    void addWithPasswordThenExtractThroughTheWizards()
    {
        for (const char* name : {"new1.txt", "new2.txt"})
            QVERIFY(WriteFile(Path(name), QByteArray("fresh ") + name));
        // The hook answers by title: the files page's picker gets paths, and a picker with another
        // title gets an empty list. new1.txt is listed twice on purpose. The run still asks for
        // two names and counts two items, so the repeated path must be dropped before it.
        CAddFilesPage::TestHook() = [&](const QString& title, const QString&) {
            return title == "Add Files To Archive" ? QStringList{Path("new1.txt"), Path("new2.txt"), Path("new1.txt")}
                                                   : QStringList{};
        };
        ScriptedAddPassword perFile({}, true); // "ask again for each file" chosen
        ScriptedPasswords passwords;
        passwords.answers = {"pw", ScriptedPasswords::cancel}; // the second item is left out
        AnswerAddWizardWithPassword(false);
        QVERIFY(m_ops.RunAdd(*m_doc, nullptr));
        // One question for each item, in the order they were picked.
        QCOMPARE(passwords.askedFor, (std::vector<std::string>{"new1.txt", "new2.txt"}));
        // Not every item went in, so no success is claimed.
        QCOMPARE(Texts(*m_seam), std::vector<std::string>{"1 added, 1 skipped: no password given"});
        Reopen();
        const int added = IndexOf("new1.txt");
        QVERIFY(added >= 0);
        // The item whose question was cancelled must be absent, not stored unencrypted.
        QCOMPARE(IndexOf("new2.txt"), -1);
        EntryInfo info;
        QVERIFY(m_doc->Engine().GetEntryInfo(uint32_t(added), info) && info.IsEncrypted());

        // Extract it again: the destination from Browse, the password asked for the entry.
        const QString out = Path("extracted");
        std::vector<std::string> pickerCalls;
        // Records the title and the starting folder of each call, which shows that the text typed
        // in the wizard is handed to the picker as its starting point.
        CFolderPicker::TestHook() = [&](const std::string& title, const std::string& initial) {
            pickerCalls.push_back(title + "|" + initial);
            return out.toStdString();
        };
        passwords.answers = {"pw"};
        // Drops the names recorded by the add, so that the list holds the extraction's questions
        // alone.
        passwords.askedFor.clear();
        WhenModal<CDynDialogEx>([](CDynDialogEx* w) {
            // Typed first and then replaced through Browse: the files must land in the picked
            // folder, not in "/typed".
            w->findChild<QLineEdit*>(QStringLiteral("destination"))->setText(QStringLiteral("/typed"));
            w->findChild<QPushButton*>(QStringLiteral("Browse"))->click();
            w->Button(CDynDialogEx::idFinish)->click();
        });
        m_ops.RunExtract(*m_doc, nullptr, {uint32_t(added), uint32_t(IndexOf("docs/b.txt"))});
        QCOMPARE(pickerCalls, std::vector<std::string>{"Choose the destinatio folder|/typed"});
        // docs/b.txt is extracted in the same run but is not encrypted, so no password is asked
        // for it.
        QCOMPARE(passwords.askedFor, std::vector<std::string>{"new1.txt"});
        QCOMPARE(ReadFile(out + "/new1.txt"), QByteArray("fresh new1.txt"));
        QCOMPARE(ReadFile(out + "/docs/b.txt"), QByteArray("beta")); // full path proposed: the stored folders
    }

    // Uses the real password dialog, not its hook. Three refused attempts come first, each leaving
    // the dialog open with its own text, then an accepted one. The password must then open both
    // added files without a question for either.
    void addAsksOnePasswordTypedTwiceForTheWholeRun()
    {
        for (const char* name : {"secret.txt", "other.txt"})
            QVERIFY(WriteFile(Path(name), QByteArray("never in the clear: ") + name));
        CAddFilesPage::TestHook() = [&](const QString&, const QString&) {
            return QStringList{Path("secret.txt"), Path("other.txt")};
        };
        ScriptedPasswords perFile; // must stay unasked
        QStringList refusals;
        // The refusal shows whole: every line of it inside the dialog, at the dialog's width.
        const auto shownWhole = [](CAddPasswordDlg* dlg) {
            // Lets the dialog lay itself out again after the refusal text has changed; without
            // this the sizes below would be those from before.
            QCoreApplication::processEvents();
            auto* line = dlg->findChild<QLabel*>(QStringLiteral("refusal"));
            // heightForWidth gives the height that the wrapped text needs at the label's present
            // width. A lower label would cut off its last line.
            return line && line->isVisible() && line->height() >= line->heightForWidth(line->width()) &&
                   dlg->rect().contains(line->geometry());
        };
        WhenModal<CAddPasswordDlg>([&](CAddPasswordDlg* dlg) {
            QTest::keyClick(dlg->PasswordEdit(), Qt::Key_Return); // OK on empty boxes
            refusals << dlg->Refusal();
            QVERIFY(shownWhole(dlg));
            // Both boxes hold the same text, so the refusal must come from the letter outside
            // ASCII and not from a difference between them.
            dlg->PasswordEdit()->setText(QStringLiteral("pé"));
            dlg->ConfirmEdit()->setText(QStringLiteral("pé"));
            QTest::keyClick(dlg->ConfirmEdit(), Qt::Key_Return); // the longest of the refusals
            refusals << dlg->Refusal();
            QVERIFY(shownWhole(dlg));
            // keyClicks types into what a box already holds, so the text of the last attempt has
            // to go first.
            dlg->PasswordEdit()->clear();
            dlg->ConfirmEdit()->clear();
            QTest::keyClicks(dlg->PasswordEdit(), QStringLiteral("pw"));
            QTest::keyClicks(dlg->ConfirmEdit(), QStringLiteral("pq")); // a typo
            QTest::keyClick(dlg->ConfirmEdit(), Qt::Key_Return);
            refusals << dlg->Refusal();
            QVERIFY(shownWhole(dlg));
            // A refused OK must not close the dialog.
            QVERIFY(dlg->isVisible());
            // Only the second box is corrected. The first still holds "pw" from before the
            // refusal, so this also shows that a refusal keeps what was typed.
            dlg->ConfirmEdit()->setText(QStringLiteral("pw"));
            QTest::keyClick(dlg->ConfirmEdit(), Qt::Key_Return);
        });
        AnswerAddWizardWithPassword(false);
        QVERIFY(m_ops.RunAdd(*m_doc, nullptr));
        QCOMPARE(refusals,
                 (QStringList{"Empty password: type a password to encrypt the files",
                              "The password holds characters outside ASCII, which ZIP encryption cannot take",
                              "The two passwords differ: type the same password twice"}));
        // Had the run asked for a file by itself, its name would be recorded here.
        QVERIFY(perFile.askedFor.empty());
        Reopen();
        // One password is set for the two extractions, which fail unless both files were encrypted
        // with it.
        m_doc->EngineToChange().SetPassword("pw");
        for (const char* name : {"secret.txt", "other.txt"}) {
            const int added = IndexOf(name);
            QVERIFY(added >= 0);
            EntryInfo info;
            QVERIFY(m_doc->Engine().GetEntryInfo(uint32_t(added), info) && info.IsEncrypted());
            std::vector<uint8_t> data;
            QVERIFY(m_doc->EngineToChange().ExtractEntryToMemory(uint32_t(added), data));
        }
        m_doc->EngineToChange().SetPassword(nullptr);
    }

    // With docs as the current folder, an added file must be stored under its path, and the wizard
    // must name that folder on its last page.
    void addInsideAFolderStoresTheItemsThere()
    {
        QVERIFY(WriteFile(Path("inside.txt"), QByteArray("in docs")));
        CAddFilesPage::TestHook() = [&](const QString&, const QString&) { return QStringList{Path("inside.txt")}; };
        m_doc->SetCurrentFolder(m_doc->Root()->FindChildNoCase("docs"));
        QString shown;
        WhenModal<CDynDialogEx>([&shown](CDynDialogEx* w) {
            w->findChild<QRadioButton*>(QStringLiteral("Files"))->setChecked(true);
            w->Button(CDynDialogEx::idNext)->click();
            w->findChild<QPushButton*>(QStringLiteral("AddFiles"))->click();
            w->Button(CDynDialogEx::idNext)->click();
            // A label that is not found leaves shown empty, so the comparison after the run
            // reports it and the wizard is still finished.
            if (auto* into = w->findChild<QLabel*>(QStringLiteral("intoFolder")))
                shown = into->text();
            w->Button(CDynDialogEx::idFinish)->click();
        });
        QVERIFY(m_ops.RunAdd(*m_doc, nullptr));
        QCOMPARE(shown, QStringLiteral("The files go into the archive's folder 'docs/'"));
        Reopen();
        QVERIFY(IndexOf("docs/inside.txt") >= 0);
        // The entry must not be stored at the top of the archive, neither instead of the one in
        // docs nor besides it.
        QCOMPARE(IndexOf("inside.txt"), -1);
    }

    // Cancel in the password dialog ends the whole add: RunAdd returns false, and the file is not
    // stored without encryption either.
    void cancelOfTheAddPasswordAddsNothing()
    {
        QVERIFY(WriteFile(Path("secret.txt"), QByteArray("x")));
        CAddFilesPage::TestHook() = [&](const QString&, const QString&) { return QStringList{Path("secret.txt")}; };
        WhenModal<CAddPasswordDlg>([](CAddPasswordDlg* dlg) { dlg->reject(); });
        AnswerAddWizardWithPassword(false);
        QVERIFY(!m_ops.RunAdd(*m_doc, nullptr));
        Reopen();
        QCOMPARE(IndexOf("secret.txt"), -1);
    }

    void aesChosenInTheWizardEncryptsWithAes()
    {
        QVERIFY(WriteFile(Path("secret.txt"), QByteArray("kept under AES")));
        CAddFilesPage::TestHook() = [&](const QString&, const QString&) { return QStringList{Path("secret.txt")}; };
        // The dialog is answered by the hook with one password for all files, so only the wizard's
        // choice of encryption is under test.
        ScriptedAddPassword password("pw", false);
        AnswerAddWizardWithPassword(true); // AES-256
        QVERIFY(m_ops.RunAdd(*m_doc, nullptr));
        // The plain success text is expected here because the only item picked went in.
        QCOMPARE(Texts(*m_seam), std::vector<std::string>{"Operation done Successful,No errors"});
        Reopen();
        const int added = IndexOf("secret.txt");
        QVERIFY(added >= 0);
        EntryInfo info;
        QVERIFY(m_doc->Engine().GetEntryInfo(uint32_t(added), info) && info.IsEncrypted());
        QCOMPARE(int(info.method), 99); // WinZip AES
        std::vector<uint8_t> data;
        m_doc->EngineToChange().SetPassword("pw");
        QVERIFY(m_doc->EngineToChange().ExtractEntryToMemory(uint32_t(added), data));
        // Decrypting back to the same bytes shows that the entry is readable, beyond being marked
        // as AES.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())),
                 QByteArray("kept under AES"));
    }

    // Cancel on the first page must be silent: the extraction reports nothing through the seam,
    // and the add returns false so that its caller knows the archive is unchanged.
    void extractWizardCancelledExtractsNothing()
    {
        WhenModal<CDynDialogEx>([](CDynDialogEx* w) { w->Button(CDynDialogEx::idCancel)->click(); });
        m_ops.RunExtract(*m_doc, nullptr, {0, 1});
        QVERIFY(m_seam->messages.empty());
        WhenModal<CDynDialogEx>([](CDynDialogEx* w) { w->Button(CDynDialogEx::idCancel)->click(); });
        QVERIFY(!m_ops.RunAdd(*m_doc, nullptr));
    }

    void extractRemembersItsFoldersAndOpensTheOneDoneWhenAsked()
    {
        std::vector<QUrl> opened;
        // Stands in for the desktop: the address is recorded, no folder window opens, and true
        // reports success.
        CGuiSeam::TestHooks().openUrl = [&opened](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        const QString first = Path("first"), second = Path("second");
        // Runs the same extraction twice. The first pass leaves a folder to be remembered and the
        // second finds it in the list. Only the second pass ticks the box, so exactly one folder
        // may be opened.
        for (const QString& folder : {first, second}) {
            QStringList offered;
            WhenModal<CDynDialogEx>([&](CDynDialogEx* w) {
                auto* list = w->findChild<QComboBox*>(QStringLiteral("destinations"));
                // Copied before Finish, while the list still shows only what earlier runs left.
                for (int i = 0; i < list->count(); ++i)
                    offered << list->itemText(i);
                w->findChild<QLineEdit*>(QStringLiteral("destination"))->setText(folder);
                w->findChild<QCheckBox*>(QStringLiteral("openWhenDone"))->setChecked(folder == second);
                w->Button(CDynDialogEx::idFinish)->click();
            });
            m_ops.RunExtract(*m_doc, nullptr, {uint32_t(IndexOf("docs/b.txt"))});
            QCOMPARE(ReadFile(folder + "/docs/b.txt"), QByteArray("beta"));
            if (folder == second)
                QCOMPARE(offered.value(0), first); // the last folder comes first in the list
        }
        CGuiSeam::TestHooks().openUrl = nullptr;
        QCOMPARE(opened, std::vector<QUrl>{QUrl::fromLocalFile(second)});
        // The run just done moves to the front, ahead of the folder that was first during the
        // second pass.
        QCOMPARE(RecentDestinations().at(0), second.toStdString());
    }

    // Finish must be enabled only while the destination holds something other than blanks. Each
    // step notes the state of the button, and the whole row is compared after the run. ops.zip has
    // several items at its top, so the proposal is a new folder named after the archive.
    void extractFinishWaitsForADestination()
    {
        // An empty destination would extract into the working folder: watch that one stays empty.
        QTemporaryDir working;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working.path()));
        const QString out = Path("picked");
        QString picked;
        // The hook reads picked at each call. While it is empty the answer counts as Cancel; later
        // in the callback it is set to a real folder.
        CFolderPicker::TestHook() = [&](const std::string&, const std::string&) { return picked.toStdString(); };
        QStringList states;
        WhenModal<CDynDialogEx>([&](CDynDialogEx* w) {
            auto* destination = w->findChild<QLineEdit*>(QStringLiteral("destination"));
            QPushButton* finish = w->Button(CDynDialogEx::idFinish);
            // Adds "+" to the step's name when Finish is enabled and "-" when it is not, so
            // "cleared-" means that the empty box has disabled it.
            const auto note = [&](const QString& step) { states << step + (finish->isEnabled() ? "+" : "-"); };
            // The wizard proposes a folder beside the archive named after it.
            QCOMPARE(destination->text(), Path("ops"));
            note("proposed");
            destination->clear();
            // Checked before the click: an enabled Finish would close the wizard and start a run into here.
            QVERIFY(!finish->isEnabled());
            note("cleared");
            finish->click(); // refused while disabled
            // Spaces and a tab count as empty, "x" enables the button, and the last empty text
            // disables it again, so that the cancelled Browse below starts from a disabled button.
            for (const char* typed : {"   ", "\t", "x", ""}) {
                destination->setText(QString::fromLatin1(typed));
                note(QStringLiteral("'%1'").arg(typed));
            }
            // Cancel in the picker leaves the box as it was, empty, and Finish stays disabled.
            w->findChild<QPushButton*>(QStringLiteral("Browse"))->click(); // cancelled
            note("cancelled");
            picked = out;
            w->findChild<QPushButton*>(QStringLiteral("Browse"))->click();
            note("picked");
            QVERIFY(w->isVisible());
            finish->click();
        });
        m_ops.RunExtract(*m_doc, nullptr, {uint32_t(IndexOf("docs/b.txt"))});
        // Put back before the checks, because a failed check returns at once and the working
        // folder is removed at that point.
        QDir::setCurrent(before);
        QCOMPARE(states, QStringList({"proposed+", "cleared-", "'   '-", "'\t'-", "'x'+", "''-", "cancelled-", "picked+"}));
        QCOMPARE(QDir(working.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        QCOMPARE(ReadFile(out + "/docs/b.txt"), QByteArray("beta"));
    }

    // What the wizard proposes, taken as it stands, writes into one folder: the archive's one top folder
    // (full path on) or a new folder named after the archive, never loose files beside it or into a folder
    // that is there.
    void extractProposalsKeepTheArchiveInOneFolder()
    {
        // A folder of its own, so that the listing at the end shows the archive and what these
        // runs wrote, and nothing from other tests.
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("one.zip"));
        QVERIFY(MakeArchiveWithPython(archive, QStringLiteral(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('top/', b'')
    z.writestr('top/a.txt', b'a')
    z.writestr('top/sub/', b'')
    z.writestr('top/sub/b.txt', b'b')
)")));
        CKestruneDoc doc(*m_seam);
        QVERIFY(doc.OpenArchive(archive.toStdString()));
        const std::vector<uint32_t> all = {0, 1, 2, 3};
        const auto in = [&dir](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
        // The cases depend on their order, since each run leaves folders that change the next
        // proposal. The first creates "top", so the second proposes "one". The second creates
        // "one", so the third has to go on to "one (2)".
        const struct {
            bool fullPath;            // as left in the wizard
            const char* proposed;     // the destination shown with full path on
            const char* proposedFlat; // and after unchecking it
            const char* written;      // where top/sub/b.txt lands
        } cases[] = {
            {true, "", "one", "top/sub/b.txt"},               // the top folder comes out beside the archive
            {true, "one", "one", "one/top/sub/b.txt"},        // "top" is there now: a new folder
            {false, "one (2)", "one (2)", "one (2)/b.txt"},   // bare names, in a new folder of their own
        };
        for (const auto& c : cases) {
            QString shown, shownFlat, typedKept;
            bool checked = false;
            // Reads the proposal with the box on and off, tries a typed folder, and only then sets
            // up the case's real run. The values are kept in locals and checked after the run.
            WhenModal<CDynDialogEx>([&](CDynDialogEx* w) {
                auto* destination = w->findChild<QLineEdit*>(QStringLiteral("destination"));
                auto* fullPath = w->findChild<QCheckBox*>(QStringLiteral("fullPath"));
                checked = fullPath->isChecked();
                shown = destination->text();
                fullPath->setChecked(false);
                shownFlat = destination->text();
                fullPath->setChecked(true);
                // A folder the user typed is left alone by the box.
                destination->setText(QStringLiteral("/typed"));
                fullPath->setChecked(false);
                typedKept = destination->text();
                fullPath->setChecked(true);
                // The typed folder gives way to the proposal before the run. In the third case
                // both proposals are "one (2)", so unchecking the box afterwards does not change
                // the destination.
                destination->setText(shown);
                fullPath->setChecked(c.fullPath);
                w->Button(CDynDialogEx::idFinish)->click();
            });
            m_ops.RunExtract(doc, nullptr, all);
            QVERIFY(checked);
            // An empty proposed stands for the folder that holds the archive.
            QCOMPARE(shown, c.proposed[0] ? in(c.proposed) : dir.path());
            QCOMPARE(shownFlat, in(c.proposedFlat));
            QCOMPARE(typedKept, QStringLiteral("/typed"));
            QCOMPARE(ReadFile(in(c.written)), QByteArray("b"));
        }
        // Nothing came out loose beside the archive.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name),
                 QStringList({"one", "one (2)", "one.zip", "top"}));
        // With bare names the files from top and top/sub lie side by side in the new folder.
        QCOMPARE(QDir(in("one (2)")).entryList(QDir::Files, QDir::Name), QStringList({"a.txt", "b.txt"}));
    }

    // Every entry skipped: the folder the run would have made is not left behind, so there is none to open;
    // Cancel of a password offers to skip the other encrypted entries, and Yes asks no more.
    void extractThatWroteNothingOpensNoFolder()
    {
        // Three entries under the same password: one to be asked for and two others for the offer
        // to skip.
        for (const char* name : {"s1.txt", "s2.txt", "s3.txt"}) {
            QVERIFY(WriteFile(Path(name), QByteArray("secret ") + name));
            QVERIFY(AddEncryptedWithZip(Path("locked.zip"), Path(name), QStringLiteral("pw")));
        }
        CKestruneDoc doc(*m_seam);
        QVERIFY(doc.OpenArchive(Path("locked.zip").toStdString()));
        std::vector<QUrl> opened;
        CGuiSeam::TestHooks().openUrl = [&opened](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        ScriptedPasswords passwords; // Cancel
        // The first answer accepts skipping the others, the second closes the summary at the end.
        m_seam->answers = {CUserSeam::answerYes, CUserSeam::answerOk};
        const QString out = Path("locked-out");
        WhenModal<CDynDialogEx>([&](CDynDialogEx* w) {
            w->findChild<QLineEdit*>(QStringLiteral("destination"))->setText(out);
            w->findChild<QCheckBox*>(QStringLiteral("openWhenDone"))->setChecked(true);
            w->Button(CDynDialogEx::idFinish)->click();
        });
        m_ops.RunExtract(doc, nullptr, {0, 1, 2});
        CGuiSeam::TestHooks().openUrl = nullptr;
        // s2.txt and s3.txt are never asked for, because Yes covers the rest of the run.
        QCOMPARE(passwords.askedFor, std::vector<std::string>{"s1.txt"});
        QCOMPARE(Texts(*m_seam),
                 (std::vector<std::string>{"'s1.txt' is skipped.\n\nSkip the 2 other encrypted entries as well, "
                                           "without asking for a password?",
                                           "0 extracted, 3 skipped: no password given"}));
        // Checked on disk, as the wizard was given a folder that did not exist yet.
        QVERIFY(!QFileInfo::exists(out));
        // The box to open the folder was ticked, but there is nothing to open.
        QVERIFY(opened.empty());
    }

    // A wrong password is asked for again, and the question says it was wrong.
    void extractAsksAgainSayingThePasswordWasWrong()
    {
        QVERIFY(WriteFile(Path("s1.txt"), QByteArray("secret one")));
        QVERIFY(AddEncryptedWithZip(Path("wrong.zip"), Path("s1.txt"), QStringLiteral("pw")));
        CKestruneDoc doc(*m_seam);
        QVERIFY(doc.OpenArchive(Path("wrong.zip").toStdString()));
        ScriptedPasswords passwords;
        // The first answer fails and the second opens the entry, all within one run.
        passwords.answers = {"nope", "pw"};
        const QString out = Path("wrong-out");
        WhenModal<CDynDialogEx>([&](CDynDialogEx* w) {
            w->findChild<QLineEdit*>(QStringLiteral("destination"))->setText(out);
            w->Button(CDynDialogEx::idFinish)->click();
        });
        m_ops.RunExtract(doc, nullptr, {0});
        QCOMPARE(passwords.askedFor, (std::vector<std::string>{"s1.txt", "s1.txt"}));
        // Two questions were asked but only one of them, the second, was marked as following a
        // wrong password.
        QCOMPARE(passwords.wrongFor, std::vector<std::string>{"s1.txt"});
        QCOMPARE(ReadFile(out + "/s1.txt"), QByteArray("secret one"));
    }

    void deleteRunRemovesTheEntries()
    {
        // Both indexes are looked up before the run starts, so they refer to the same state of the
        // archive.
        m_ops.RunDelete(*m_doc, nullptr, "Deleting Files/folders ...",
                        {uint32_t(IndexOf("docs/a.txt")), uint32_t(IndexOf("empty.bin"))});
        QCOMPARE(Texts(*m_seam), std::vector<std::string>{"Operation done Successful,No errors"});
        Reopen();
        QCOMPARE(IndexOf("docs/a.txt"), -1);
        QCOMPARE(IndexOf("empty.bin"), -1);
        // The neighbour in the same folder must survive, so the run removed just the entries it
        // was given.
        QVERIFY(IndexOf("docs/b.txt") >= 0);
    }

    // Checks the text functions first, then the dialog for a folder, for several files, for a
    // single file and for the root. These differ in which fields they show. The fields are
    // addressed by their numeric control ids.
    void propertiesTextsAndCommentWrittenBack()
    {
        // Zero is written bare, without the hexadecimal prefix that other values get.
        QCOMPARE(CrcText(0), std::string("0"));
        QCOMPARE(CrcText(0x1234abcd), std::string("0x1234abcd"));
        // An empty file has both sizes zero; the ratio must be 0.00% and not a division by zero.
        QCOMPARE(RatioText(0, 0), std::string("0.00%"));
        QCOMPARE(RatioText(50, 200), std::string("25.00%"));
        EntryInfo unixFile;
        unixFile.attributes = attrArchive;
        // Octal: 0100000 marks a regular file and 0644 holds the permissions, which read as
        // rw-r--r--.
        unixFile.unixMode = 0100644;
        // The list's text, with the octal permissions of a Unix entry; a DOS entry's letters alone.
        QCOMPARE(ExternalAttributesText(unixFile), std::string("-rw-r--r-- (0644)"));
        EntryInfo dosFile;
        // Each letter has a fixed place: read-only and archive fill the first two, and the two
        // attributes that are not set show as dashes.
        dosFile.attributes = attrReadOnly | attrArchive;
        QCOMPARE(ExternalAttributesText(dosFile), std::string("ra--"));
        // None encrypted gives "No", all gives "Yes", and a part gives the count, as in "2 of 5
        // Files". The last case has no files at all: encrypted equals files there, yet the answer
        // must be "No", so zero has to be tested before equality.
        const struct {
            int files, encrypted;
            const char* text;
        } encryptedCases[] = {{1, 0, "No"}, {1, 1, "Yes"}, {5, 2, "2 of 5 Files"}, {5, 5, "Yes"}, {0, 0, "No"}};
        for (const auto& c : encryptedCases) {
            CPropertiesCounts counts;
            counts.files = c.files;
            counts.encrypted = c.encrypted;
            QCOMPARE(EncryptedText(counts), std::string(c.text));
        }
        EntryInfo sealed;
        // Bit 0 of a ZIP entry's general purpose flags marks it as encrypted.
        sealed.flags = 1;
        EntryInfo sealedFolder = sealed;
        sealedFolder.isFolder = true;
        CPropertiesCounts counted;
        for (const EntryInfo* info : {&sealed, &sealedFolder, &dosFile})
            counted.Add(*info);
        // The files are sealed and dosFile; the folder entry is left out of this count.
        QCOMPARE(counted.files, 2);
        QCOMPARE(counted.encrypted, 1); // a folder entry's flag marks no file

        // A folder with its own entry and two files: 2 files, 1 folder; folder layout.
        WhenModal<CPropertiesDialog>([](CPropertiesDialog* d) {
            QCOMPARE(d->FieldText(1059), QStringLiteral("2 Files, 1 Folders"));
            QCOMPARE(d->FieldText(1003), QStringLiteral("docs"));
            QCOMPARE(d->windowTitle(), QStringLiteral("File/Folder(s) Properties - docs"));
            // The CRC (1045) and the comment (1036) belong to a single file and are hidden for a
            // folder.
            QVERIFY(!d->FieldVisible(1045) && !d->FieldVisible(1036));
            d->accept();
        });
        // One selected row stands for everything below it: the dialog counts a.txt and b.txt as
        // well as the folder's own entry.
        m_ops.RunProperties(*m_doc, nullptr, {CSelectedRow{IndexOf("docs/"), "docs", true}});

        // Two files: several rows.
        WhenModal<CPropertiesDialog>([](CPropertiesDialog* d) {
            QCOMPARE(d->FieldText(1003), QStringLiteral("Multiple selected"));
            QVERIFY(d->width() >= CaptionWidth(*d)); // the title bar shows the whole caption
            QCOMPARE(d->FieldText(1037), QStringLiteral("Multiple Types"));
            QCOMPARE(d->FieldText(1059), QStringLiteral("2 Files, 0 Folders"));
            QCOMPARE(d->FieldText(CPropertiesDialog::kEncryptedId), QStringLiteral("No"));
            QVERIFY(d->FieldVisible(CPropertiesDialog::kEncryptedId));
            // Closed with Cancel, as this part only looks at the texts.
            d->reject();
        });
        m_ops.RunProperties(*m_doc, nullptr,
                            {CSelectedRow{IndexOf("empty.bin"), "empty.bin", false},
                             CSelectedRow{IndexOf("bytes.bin"), "bytes.bin", false}});

        // One empty file: ratio 0.00%, CRC 0; the comment is written back on OK.
        WhenModal<CPropertiesDialog>([](CPropertiesDialog* d) {
            QCOMPARE(d->FieldText(1042), QStringLiteral("0.00%"));
            QCOMPARE(d->FieldText(1045), QStringLiteral("0"));
            QCOMPARE(d->FieldText(CPropertiesDialog::kEncryptedId), QStringLiteral("No"));
            QVERIFY(d->FieldVisible(CPropertiesDialog::kEncryptedId));
            // A count of files and folders says nothing for a single file, so that field is
            // hidden.
            QVERIFY(!d->FieldVisible(1059));
            // The edit box carries its control id as its object name, which is how it is found
            // here.
            d->findChild<QLineEdit*>(QStringLiteral("1036"))->setText(QStringLiteral("new note"));
            d->accept();
        });
        m_ops.RunProperties(*m_doc, nullptr, {CSelectedRow{IndexOf("empty.bin"), "empty.bin", false}});
        // Shows that the comment reached the archive on disk and was not just kept by the
        // document.
        Reopen();
        EntryInfo info;
        QVERIFY(m_doc->Engine().GetEntryInfo(uint32_t(IndexOf("empty.bin")), info));
        QCOMPARE(info.comment, std::string("new note"));

        // The root from the tree: empty name, caption ending in " - ".
        WhenModal<CPropertiesDialog>([](CPropertiesDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("File/Folder(s) Properties - "));
            // The whole fixture archive: a.txt, b.txt, empty.bin and bytes.bin are the four files
            // and docs the one folder. The root itself is not counted.
            QCOMPARE(d->FieldText(1059), QStringLiteral("4 Files, 1 Folders"));
            d->accept();
        });
        m_ops.RunFolderProperties(*m_doc, nullptr, m_doc->Root());
    }

    void hexRowsSelectionAndCopy()
    {
        // Seventeen bytes fill one row of sixteen and leave a single byte for the second. The zero
        // byte and the other unprintable ones stand near the start, where they affect both the
        // character column and the copied text.
        const uint8_t bytes[] = {0x41, 0x00, 0x0A, 0x7F, 0xFF, 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M'};
        CHexListCtrl list;
        list.SetData(bytes, sizeof bytes);
        QCOMPARE(list.RowCount(), size_t(2));
        QCOMPARE(list.LineText(0),
                 std::string("00000000  41 00 0A 7F FF 42 43 44  45 46 47 48 49 4A 4B 4C  A....BCDEFGHIJKL"));
        // The byte area is 48 cells wide: two groups of eight bytes take 23 cells each, with two
        // blanks between them. "4D" uses 2 cells, so 46 blanks follow, then the two that separate
        // the character column.
        QCOMPARE(list.LineText(1), "00000010  4D" + std::string(46, ' ') + "  M");
        const int cw = list.CellWidth();
        // Positions in pixels become cell boundaries between bytes. In the first group each byte
        // takes three cells, so byte n starts at cell 3n. Cell 0 stays at 0, while a position on a
        // byte's second digit goes on to the next byte: cell 1 gives 3 and cell 7 gives 9.
        QCOMPARE(list.BoundaryAt(0), 0);
        QCOMPARE(list.BoundaryAt(cw - 1), 0);
        QCOMPARE(list.BoundaryAt(cw), 3);
        QCOMPARE(list.BoundaryAt(7 * cw), 9);
        QVERIFY(!list.HasSelection());
        // Downward from byte 5 of row 0 to byte 1 of row 1: F..L then M.
        list.Press(0, 15);
        // Boundary 3 lies just behind the first byte of row 1, so M is included.
        list.Drag(1, 3);
        list.Release();
        QCOMPARE(list.SelectedText(), std::string("BCDEFGHIJKLM"));
        // Upward from row 1 byte 1 to row 0 byte 3: the same bytes in file order, cut at row 0's zero byte.
        list.Press(1, 3);
        list.Drag(0, 0);
        QCOMPARE(list.SelectedText(), std::string("A") + "M");
        // The clipboard must receive the same cut text as SelectedText gives.
        list.CopySelection();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("AM"));

        // With the mouse: a press in the character cells starts nothing; from the offset column it selects
        // from the row's first byte.
        const int bytesX = list.OffsetCells() * cw;
        // A full line takes 76 cells: 8 offset digits, 2 blanks, 48 for the bytes, 2 blanks and 16
        // characters. At 90 cells there is no need to scroll sideways, so the mouse positions
        // below match the columns.
        list.resize(90 * cw, 10 * list.RowHeight());
        list.show();
        // The character column starts 50 cells after the byte area does, so cell 55 falls on the
        // sixth character of the first row.
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(bytesX + 55 * cw, 2));
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(bytesX + 55 * cw, 2));
        QCOMPARE(list.SelectedText(), std::string("A") + "M"); // unchanged
        // Two cells from the left edge is inside the offset digits. The press drops the old
        // selection and sets the start, but selects nothing until the mouse moves.
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(2 * cw, 2));
        QVERIFY(!list.HasSelection());
        // Row 1 holds a single byte, so cell 17 lies beyond its end and the selection stops behind
        // M.
        QTest::mouseMove(list.viewport(), QPoint(bytesX + 17 * cw, list.RowHeight() + 2));
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(bytesX + 17 * cw, list.RowHeight() + 2));
        QCOMPARE(list.SelectedText(), std::string("A") + "M");
        list.Press(0, 15);
        list.Drag(0, 24); // bytes 5 to 7 of the first row
        QCOMPARE(list.SelectedText(), std::string("BCD"));

        // A right click offers "&Copy" alone, which copies the selection as text.
        QApplication::clipboard()->clear();
        QStringList offered;
        // Set up before the click because the menu runs its own event loop, and the timer fires
        // inside it. If no menu came up, offered stays empty and the comparison below fails.
        QTimer::singleShot(0, [&offered] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                offered << a->text();
            // Return triggers the highlighted action, so Copy is highlighted first.
            menu->setActiveAction(menu->actions().value(0));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::mouseClick(list.viewport(), Qt::RightButton, {}, QPoint(bytesX + cw, 2));
        QCOMPARE(offered, QStringList{"&Copy"});
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("BCD"));

        // Copy stops at 999 bytes.
        std::vector<uint8_t> many(5000, 'x');
        list.SetData(many.data(), many.size());
        list.Press(0, 0);
        // Rows 0 to 200 are 201 rows of 16 bytes, a selection of 3216, well above the limit.
        list.Drag(200, 48);
        QCOMPARE(list.SelectedText().size(), size_t(999));
    }

    // LoadAsking repeats its question until the entry opens, the user cancels or the same wrong
    // password comes a second time. Only that last ending leaves a message in the seam.
    void quickViewOfAnEncryptedEntryAsksUntilItOpensOrIsCancelled()
    {
        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("s.txt")), zip = dir.filePath(QStringLiteral("s.zip"));
        QVERIFY(WriteFile(plain, QByteArray("secret bytes")));
        QVERIFY(AddEncryptedWithZip(zip, plain, QStringLiteral("pw")));
        CZipEngine engine;
        engine.Open(zip.toStdString(), CZipEngine::zipOpenReadOnly);
        // The cases share one engine. The second must ask again although the first has just opened
        // the entry with the right password, so that password may not be kept and used silently.
        const struct {
            std::deque<std::string> answers;
            bool shown;
            size_t asked;
            size_t messages; // the engine's "wrong password" text, once the same wrong answer came twice
        } cases[] = {
            {{"wrong", "pw"}, true, 2, 0},
            {{"wrong", "wrong"}, false, 2, 1},
            {{ScriptedPasswords::cancel}, false, 1, 0},
        };
        for (const auto& c : cases) {
            // New for each case, so the names asked for are counted from zero.
            ScriptedPasswords passwords;
            passwords.answers = c.answers;
            ScriptedSeam seam;
            CQuickViewDialog dlg;
            QCOMPARE(dlg.LoadAsking(engine, 0, seam), c.shown);
            QCOMPARE(passwords.askedFor.size(), c.asked);
            QCOMPARE(passwords.askedFor.front(), std::string("s.txt"));
            QCOMPARE(seam.messages.size(), c.messages);
            // The twelve bytes fit in the first row, so the whole text must appear in its
            // character column.
            if (c.shown)
                QVERIFY2(dlg.List()->LineText(0).find("secret bytes") != std::string::npos, dlg.List()->LineText(0).c_str());
        }
    }

    void quickViewOfALargeEntryGoesThroughATemporaryCopy()
    {
        const uint64_t saved = CQuickViewDialog::MemoryLimit();
        // MemoryLimit hands out a reference, so this changes the limit for every dialog until it
        // is set back.
        CQuickViewDialog::MemoryLimit() = 4; // every entry here counts as large
        CQuickViewDialog dlg;
        dlg.Load(m_doc->EngineToChange(), uint32_t(IndexOf("docs/a.txt")));
        // Restored before the checks, because a failed one returns at once and would leave the
        // limit at 4 for the tests that follow.
        CQuickViewDialog::MemoryLimit() = saved;
        // Rounded up: 515 / 16 gives 32 rows, 31 full ones with 496 bytes and a last one with 4.
        QCOMPARE(dlg.List()->RowCount(), size_t((500 + 15) / 16));
        // The first sixteen bytes are "alpha" three times and the "a" of the fourth.
        QVERIFY(dlg.List()->LineText(0).ends_with("alphaalphaalphaa"));
        // The note is what tells the user that the entry was treated as large; the small entry
        // below must have none.
        QVERIFY(!dlg.Note().isEmpty());

        CQuickViewDialog small;
        // An entry without bytes has no rows at all, not one empty row.
        small.Load(m_doc->EngineToChange(), uint32_t(IndexOf("empty.bin")));
        QCOMPARE(small.List()->RowCount(), size_t(0));
        QVERIFY(small.Note().isEmpty());
    }
};

// static keeps the name local to this file, so other test files can use the same one.
static RegisterViewTest<OpArchiveOperationsTest> registered;

#include "OpArchiveOperationsTest.moc"
