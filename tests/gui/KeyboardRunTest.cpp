// Dialogs answered with the keyboard alone: rename and password typed and confirmed, the Add and Extract
// wizards driven to Finish or Cancel with Alt+letters, Enter and Escape, a run cancelled and closed with
// Escape, the About box's link, and the lists and grids moved in with the arrow keys.
#include "AppFixture.h"
#include "KeyboardFixture.h"
#include "OpFixture.h"

#include "AboutDialog.h"
#include "AddChoicePage.h"
#include "AddFilesPage.h"
#include "AddFolderPage.h"
#include "AddOptionsPage.h"
#include "ExtractPage.h"
#include "FavouritesDlg.h"
#include "HexListCtrl.h"
#include "LinkLabel.h"
#include "RenameDlg.h"
#include "TimeToGetDialog.h"
#include "WizardHost.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// One key press on whatever has the focus, or a text typed there.
struct Key {
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const char* text = nullptr;
};

Key Type(const char* text) { return {0, Qt::NoModifier, text}; }
Key Alt(int key) { return {key, Qt::AltModifier}; }
Key Press(int key) { return {key}; }

// An Alt+letter shows its button pressed until the click comes.
bool AnyButtonDown(const QWidget* d)
{
    for (const QAbstractButton* b : d->findChildren<QAbstractButton*>())
        if (b->isDown())
            return true;
    return false;
}

void Send(const Key& k)
{
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    if (k.text)
        QTest::keyClicks(focus, QString::fromUtf8(k.text));
    else
        QTest::keyClick(focus, Qt::Key(k.key), k.modifiers);
}

// Sends the keys to the modal dialog of type T once it is active; Alt+letters press their buttons after a
// short animation, so each key waits for the event loop to pass it on.
template <typename T>
void KeysTo(std::vector<Key> keys)
{
    WhenModal<T>([keys](T* d) {
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        for (const Key& k : keys) {
            if (!d->isVisible())
                break;
            Send(k);
            QTest::qWait(0);
            if (k.modifiers & Qt::AltModifier) // the button's click comes from a timer
                QTRY_VERIFY(!AnyButtonDown(d));
        }
        if (d->isVisible())
            d->done(-98); // the keys left it open
    });
}

} // namespace

class KeyboardRunTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        UseTemporaryProfile(m_dir);
    }

    void renameTypedAndConfirmed()
    {
        struct Case {
            const char* name;
            std::vector<Key> keys;
            int result;
            const char* toName;
        };
        const Case cases[] = {
            {"typed over the selected name, Enter", {Type("b.zip"), Press(Qt::Key_Return)}, QDialog::Accepted, "b.zip"},
            {"typed, Escape", {Type("b.zip"), Press(Qt::Key_Escape)}, QDialog::Rejected, "a.zip"},
            {"Tab away, Alt+T back, typed, Alt+O",
             {Press(Qt::Key_Tab), Press(Qt::Key_Tab), Alt(Qt::Key_T), Press(Qt::Key_End), Type("x"), Alt(Qt::Key_O)},
             QDialog::Accepted, "a.zipx"},
            {"Alt+C", {Type("b.zip"), Alt(Qt::Key_C)}, QDialog::Rejected, "a.zip"},
        };
        for (const Case& c : cases) {
            CRenameDlg dlg;
            dlg.fromName = dlg.toName = "a.zip";
            KeysTo<CRenameDlg>(c.keys);
            QVERIFY2(dlg.exec() == c.result, c.name);
            QVERIFY2(dlg.toName == c.toName, c.name);
        }
    }

    void passwordAnsweredWithEnter()
    {
        CPasswordDlg::TestHook() = nullptr;
        struct Case {
            const char* name;
            std::vector<Key> keys;
            bool given;
        };
        const Case cases[] = {
            {"typed, Enter", {Type("se cret"), Press(Qt::Key_Enter)}, true},
            {"typed, Escape", {Type("se cret"), Press(Qt::Key_Escape)}, false},
            {"Tab to Cancel, Alt+E back, typed, Alt+O",
             {Press(Qt::Key_Tab), Press(Qt::Key_Tab), Alt(Qt::Key_E), Type("se cret"), Alt(Qt::Key_O)}, true},
        };
        for (const Case& c : cases) {
            KeysTo<CPasswordDlg>(c.keys);
            std::string password = "unchanged";
            QVERIFY2(CPasswordDlg::Ask(nullptr, "docs/plan.txt", password) == c.given, c.name);
            QVERIFY2(password == (c.given ? "se cret" : "unchanged"), c.name);
        }
    }

    void addWizardDrivenToFinishWithKeys()
    {
        CAddFilesPage::TestHook() = [](const QString&, const QString&) {
            return QStringList{QStringLiteral("/x/a"), QStringLiteral("/x/b")};
        };
        ScriptedSeam seam;
        AddWizardPages pages;
        auto& [choice, files, folder, options] = pages;
        {
            CDynDialogEx wizard(seam);
            pages.AddTo(wizard);
            // Files, Next (Enter from the radio button), Add Files, Next, back (Alt+B) and Next again, the
            // password box, Finish (Enter: Next is off on the last page).
            KeysTo<CDynDialogEx>({Alt(Qt::Key_I), Press(Qt::Key_Return), Alt(Qt::Key_A), Alt(Qt::Key_N),
                                  Alt(Qt::Key_B), Alt(Qt::Key_N), Press(Qt::Key_Left), Alt(Qt::Key_U),
                                  Press(Qt::Key_Return)});
            QCOMPARE(wizard.exec(), int(CDynDialogEx::resultFinish));
        }
        CAddFilesPage::TestHook() = nullptr;
        QCOMPARE(choice.choice, 0);
        QCOMPARE(files.paths, (std::vector<std::string>{"/x/a", "/x/b"}));
        QCOMPARE(options.usePassword, 1);
        QCOMPARE(options.level, 8); // Left on the slider, which has the focus when the page comes up
        QVERIFY(seam.messages.empty());
    }

    void addWizardFolderTypedThenCancelledWithEscape()
    {
        QTemporaryDir dir;
        ScriptedSeam seam;
        AddWizardPages pages;
        auto& [choice, files, folder, options] = pages;
        CDynDialogEx wizard(seam);
        pages.AddTo(wizard);
        // One folder, Next, the path typed (Alt+P) and Enter for Next, then Escape.
        const QByteArray path = dir.path().toUtf8();
        int pageBeforeEscape = 0;
        WhenModal<CDynDialogEx>([&](CDynDialogEx* w) {
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            Send(Alt(Qt::Key_O));
            QTRY_VERIFY(!AnyButtonDown(w));
            QVERIFY(choice.Window()->findChild<QRadioButton*>(QStringLiteral("OneFolder"))->isChecked());
            Send(Press(Qt::Key_Return));
            QCOMPARE(w->CurrentPage(), static_cast<CWizardPage*>(&folder));
            Send(Alt(Qt::Key_P));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(folder.PathBox()));
            Send(Type(path.constData()));
            Send(Press(Qt::Key_Return));
            QCOMPARE(w->CurrentPage(), static_cast<CWizardPage*>(&options));
            pageBeforeEscape = w->CurrentPage()->Id();
            Send(Press(Qt::Key_Escape));
        });
        QCOMPARE(wizard.exec(), int(CDynDialogEx::resultCancel));
        QCOMPARE(pageBeforeEscape, CAddOptionsPage::kId);
        QCOMPARE(folder.folder, dir.path().toStdString());
    }

    void extractPageFinishedWithEnter()
    {
        ScriptedSeam seam;
        CExtractPage page;
        page.destination = "/old";
        {
            CDynDialogEx wizard(seam);
            wizard.AddPage(&page, CExtractPage::kId);
            // The destination has the focus: replaced, both boxes ticked with their letters, Enter for Finish.
            KeysTo<CDynDialogEx>({Press(Qt::Key_End), Type("/new"), Alt(Qt::Key_E), Alt(Qt::Key_O),
                                  Press(Qt::Key_Return)});
            QCOMPARE(wizard.exec(), int(CDynDialogEx::resultFinish));
        }
        QCOMPARE(page.destination, std::string("/old/new"));
        QCOMPARE(page.fullPath, 1);
        QCOMPARE(page.overwrite, 1);
    }

    void aboutLinkOpenedFromTheKeyboard()
    {
        QStringList opened;
        CLinkLabel::OpenHook() = [&opened](const QString& url) {
            opened << url;
            return 33;
        };
        CAboutDialog about;
        // The focus starts on OK; Tab reaches the link, Space and Enter open it there, Escape closes.
        KeysTo<CAboutDialog>({Press(Qt::Key_Tab), Press(Qt::Key_Space), Press(Qt::Key_Return), Press(Qt::Key_Escape)});
        QCOMPARE(about.exec(), int(QDialog::Rejected));
        CLinkLabel::OpenHook() = nullptr;
        QCOMPARE(opened, QStringList(2, "mailto:" + CAboutDialog::ContactAddress()));
    }

    void runCancelledAndClosedWithEscape()
    {
        const QString archive = m_dir.filePath(QStringLiteral("escape.zip"));
        QVERIFY(MakeArchiveWithPython(archive, QStringLiteral("import sys, zipfile\n"
                                                              "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                              "    z.writestr('one.txt', b'1')\n")));
        QStringList added;
        for (const char* name : {"a.txt", "b.txt"}) {
            added << m_dir.filePath(QString::fromLatin1(name));
            QVERIFY(WriteFile(added.back(), QByteArray(name)));
        }
        ScriptedSeam seam;
        CKestruneDoc doc(seam);
        QVERIFY(doc.OpenArchive(archive.toStdString()));
        COperationDlg dlg;
        dlg.SetCaption("Adding Files/folders ...");
        // With a password, so the run waits on the first item's question.
        dlg.SetRun(seam, AddRequest{.engine = &doc.EngineToChange(),
                                    .paths = {added[0].toStdString(), added[1].toStdString()},
                                    .level = 9,
                                    .askPasswordPerItem = true});
        // Escape while the run goes cancels it (Cancel has the focus); once it stands, Escape closes.
        ScriptedPasswords passwords;
        passwords.answers = {"pw", "pw"};
        passwords.onAsk = [](QWidget* parent) {
            auto* d = qobject_cast<COperationDlg*>(parent);
            QVERIFY(d && d->Running());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d->CancelButton()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(d->isVisible());
        };
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&dlg] {
            if (dlg.isVisible() && !dlg.Running() && ShownText(dlg.CancelButton()->text()) == "Close" &&
                QApplication::focusWidget())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        closer.start();
        dlg.exec();
        QVERIFY(dlg.Outcome().cancelled);
        QCOMPARE(passwords.askedFor, std::vector<std::string>{"a.txt"});
        QCOMPARE(Texts(seam), std::vector<std::string>{"Operation Canceled\n0 added, 2 not added"});
    }

    void listsAndGridsMoveWithArrows()
    {
        // Favourites: the list has the focus; Down moves to the second row, Enter opens it.
        std::string opened;
        {
            CFavouritesDlg dlg([&opened](const std::string& path) {
                opened = path;
                return true;
            });
            dlg.AddPath("/tmp/a.zip");
            dlg.AddPath("/tmp/b.zip");
            KeysTo<CFavouritesDlg>({Press(Qt::Key_Down), Press(Qt::Key_Return)});
            QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        }
        QCOMPARE(opened, std::string("/tmp/b.zip"));

        // Download time: Alt+S enters the table, the arrows move in it, Tab leaves it for the size box.
        ScriptedSeam seam;
        CTimeToGetDialog calculator(seam);
        WhenModal<CTimeToGetDialog>([&](CTimeToGetDialog* d) {
            d->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d));
            Send(Alt(Qt::Key_S));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d->Grid()));
            for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right})
                Send(Press(key));
            QCOMPARE(d->Grid()->currentRow(), 2);
            QCOMPARE(d->Grid()->currentColumn(), 1);
            Send(Press(Qt::Key_Tab));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d->SizeEdit()));
            d->reject();
        });
        calculator.exec();

        // Hex view: the arrows scroll by a row, Home and End go to either end.
        static uint8_t bytes[4096];
        CHexListCtrl hex;
        hex.SetData(bytes, sizeof bytes);
        hex.resize(600, 20 * hex.RowHeight());
        hex.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hex));
        QScrollBar* bar = hex.verticalScrollBar();
        QVERIFY(bar->maximum() > 2);
        QTest::keyClick(&hex, Qt::Key_Down);
        QTest::keyClick(&hex, Qt::Key_Down);
        QCOMPARE(bar->value(), 2);
        QTest::keyClick(&hex, Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(&hex, Qt::Key_Up);
        QCOMPARE(bar->value(), bar->maximum() - 1);
        QTest::keyClick(&hex, Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
    }
};

static RegisterViewTest<KeyboardRunTest> registered;

#include "KeyboardRunTest.moc"
