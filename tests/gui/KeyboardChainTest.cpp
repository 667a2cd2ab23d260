// Keyboard reach of every dialog: where the focus starts, Tab visiting each control once in reading order,
// and Alt+letter keys that are unique, with every input named by a label (or group) that leads to it.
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
#include "NameEncodingChoice.h"
#include "PropertiesDialog.h"
#include "QuickViewDialog.h"
#include "RenameDlg.h"
#include "TimeToGetDialog.h"
#include "WizardHost.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QTreeWidget>

namespace {

// One dialog (or wizard page) as it comes up.
struct DialogCase {
    // Goes into the failure messages, since one test function loops over the cases and the message
    // has to tell which dialog failed.
    const char* name;
    // Shows the dialog modally and calls check while it is up; the dialog is closed after.
    std::function<void(const std::function<void(QDialog*)>& check)> run;
    // The control that must have the focus when it comes up.
    std::function<QWidget*(QDialog*)> first;
    // Inputs that no label names (the header or the neighbouring text says what they hold).
    std::function<QWidgetList(QDialog*)> unlabelled = [](QDialog*) { return QWidgetList(); };
};

// Compares the text as ShownText gives it and passes over a hidden button with the same text. With
// no match it returns null, which the focus test reports as a failure of that case.
QWidget* ButtonShown(QDialog* d, const QString& text)
{
    for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
        if (ShownText(b->text()) == text && b->isVisible())
            return b;
    return nullptr;
}

// Runs dialog modally; check sees it once it is the active window; then it is closed.
void Modal(QDialog& dialog, const std::function<void(QDialog*)>& check)
{
    // Set up before exec(), which blocks until the dialog closes, so the handler must already be
    // waiting to run inside that event loop.
    WhenModal<QDialog>([&check](QDialog* d) {
        d->activateWindow();
        if (!QTest::qWaitForWindowActive(d))
            QFAIL("the dialog never became the active window");
        else
            check(d);
        // A failed check returns from its own lambda, not from this one, so the dialog still gets
        // closed here. Left open, it would keep exec() from returning.
        if (d->isVisible())
            d->done(QDialog::Rejected);
    });
    dialog.exec();
}

// The Add wizard brought to one of its pages with the buttons (the keys themselves are tested elsewhere).
void AddWizardAt(int pageId, const std::function<void(QDialog*)>& check)
{
    QTemporaryDir dir;
    ScriptedSeam seam;
    // Declared before the wizard so that the pages outlive it: locals are destroyed in reverse
    // order.
    AddWizardPages pages;
    auto& [choice, files, folder, options] = pages;
    CDynDialogEx wizard(seam);
    pages.AddTo(wizard);
    Modal(wizard, [&](QDialog* d) {
        // The steps below build on each other. The choice page needs none, the files page takes
        // Files and Next, and the other two pages both go on from the files page.
        if (pageId != CAddChoicePage::kId) {
            choice.Window()->findChild<QRadioButton*>(QStringLiteral("Files"))->setChecked(true);
            wizard.Button(CDynDialogEx::idNext)->click();
        }
        // Reached by a detour: Next has already led to the files page, so this goes back, changes
        // the choice to OneFolder and presses Next again.
        if (pageId == CAddFolderPage::kId) {
            wizard.Button(CDynDialogEx::idBack)->click();
            choice.Window()->findChild<QRadioButton*>(QStringLiteral("OneFolder"))->setChecked(true);
            wizard.Button(CDynDialogEx::idNext)->click();
        }
        if (pageId == CAddOptionsPage::kId) {
            files.AddPaths({QStringLiteral("/x/a")});
            wizard.Button(CDynDialogEx::idNext)->click();
        }
        // Guards against a click that did not lead where it should, which would run check on the
        // wrong page. On a mismatch QCOMPARE leaves this lambda, so check is skipped and Modal
        // closes the wizard.
        QCOMPARE(wizard.CurrentPage()->Id(), pageId);
        check(d);
    });
}

// Searches by object name through all levels below the dialog, so a control inside a wizard page
// is found too. A wrong name gives null, not a compile error; the focus test catches that.
QWidget* Named(QDialog* d, const char* name)
{
    return d->findChild<QWidget*>(QString::fromLatin1(name));
}

// Building the list opens no dialog: each one is created on the stack when its run is called and
// is gone when run returns. Widgets got from first or unlabelled are therefore valid only inside
// check. A new dialog needs just one more entry here to go through both tests.
std::vector<DialogCase> Cases()
{
    std::vector<DialogCase> cases;
    cases.push_back({"about box",
                     [](auto check) {
                         CAboutDialog d;
                         Modal(d, check);
                     },
                     [](QDialog* d) { return static_cast<CAboutDialog*>(d)->OkButton(); }});
    cases.push_back({"password",
                     [](auto check) {
                         CPasswordDlg d;
                         d.SetFileName("docs/plan.txt");
                         Modal(d, check);
                     },
                     [](QDialog* d) { return Named(d, "password"); }});
    cases.push_back({"add: choice", [](auto check) { AddWizardAt(CAddChoicePage::kId, check); },
                     [](QDialog* d) { return Named(d, "Files"); }});
    // The list is still empty here, as AddWizardAt adds a path only on its way to the options
    // page. The focus has to start on it all the same.
    cases.push_back({"add: files", [](auto check) { AddWizardAt(CAddFilesPage::kId, check); },
                     [](QDialog* d) { return Named(d, "list"); }});
    cases.push_back({"add: folder", [](auto check) { AddWizardAt(CAddFolderPage::kId, check); },
                     [](QDialog* d) { return Named(d, "folders"); }});
    cases.push_back({"add: options", [](auto check) { AddWizardAt(CAddOptionsPage::kId, check); },
                     [](QDialog* d) { return Named(d, "level"); }});
    cases.push_back({"extract",
                     [](auto check) {
                         ScriptedSeam seam;
                         CExtractPage page;
                         CDynDialogEx wizard(seam);
                         wizard.AddPage(&page, CExtractPage::kId);
                         Modal(wizard, check);
                     },
                     [](QDialog* d) { return Named(d, "destinations"); }});
    // No run is set, so this covers the dialog at rest; KeyboardRunTest presses Escape during a
    // live one.
    cases.push_back({"operation progress",
                     [](auto check) {
                         COperationDlg d;
                         Modal(d, check);
                     },
                     [](QDialog* d) { return static_cast<COperationDlg*>(d)->CancelButton(); }});
    cases.push_back({"properties of a file",
                     [](auto check) {
                         CPropertiesDialog d;
                         d.caption = "a.txt Properties";
                         d.comment = "note";
                         Modal(d, check);
                     },
                     [](QDialog* d) { return Named(d, "1036"); }});
    // A case of its own because folderLayout changes where the focus starts: on OK instead of on
    // the control named 1036.
    cases.push_back({"properties of a folder",
                     [](auto check) {
                         CPropertiesDialog d;
                         d.folderLayout = true;
                         Modal(d, check);
                     },
                     [](QDialog* d) { return ButtonShown(d, QStringLiteral("OK")); }});
    cases.push_back({"quick view",
                     [](auto check) {
                         // Static, so the bytes outlive the dialog whether or not SetData copies
                         // them. Two are given and the other 298 are zero.
                         static const uint8_t bytes[300] = {'P', 'K'};
                         CQuickViewDialog d;
                         d.List()->SetData(bytes, sizeof bytes);
                         Modal(d, check);
                     },
                     [](QDialog* d) { return static_cast<CQuickViewDialog*>(d)->List(); },
                     [](QDialog* d) { return QWidgetList{static_cast<CQuickViewDialog*>(d)->List()}; }});
    cases.push_back({"download time",
                     [](auto check) {
                         ScriptedSeam seam;
                         CTimeToGetDialog d(seam);
                         Modal(d, check);
                     },
                     [](QDialog* d) {
                         // Picked by its accessible name, not by the text on it, so renaming that
                         // for screen readers breaks this case.
                         for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
                             if (b->accessibleName() == QStringLiteral("Browse"))
                                 return static_cast<QWidget*>(b);
                         // Both returns are cast to QWidget* because a lambda without a stated
                         // return type needs the same type from each; a bare nullptr would not
                         // compile.
                         return static_cast<QWidget*>(nullptr);
                     },
                     [](QDialog* d) {
                         // The two edits are excused from having a label, but the table is not: it
                         // must be named by one with a key.
                         auto* dlg = static_cast<CTimeToGetDialog*>(d);
                         return QWidgetList{dlg->SizeEdit(), dlg->ResultEdit()};
                     }});
    cases.push_back({"favourites",
                     [](auto check) {
                         // The callback that opens a path can be null, as these tests press Tab
                         // alone and never Enter on a row.
                         CFavouritesDlg d(nullptr);
                         d.AddPath("/tmp/a.zip");
                         d.AddPath("/tmp/b.zip");
                         Modal(d, check);
                     },
                     [](QDialog* d) { return static_cast<CFavouritesDlg*>(d)->List(); },
                     [](QDialog* d) { return QWidgetList{static_cast<CFavouritesDlg*>(d)->List()}; }});
    cases.push_back({"rename",
                     [](auto check) {
                         CRenameDlg d;
                         d.fromName = d.toName = "a.zip";
                         Modal(d, check);
                     },
                     [](QDialog* d) { return static_cast<CRenameDlg*>(d)->ToEdit(); }});
    cases.push_back({"reopen with encoding",
                     [](auto check) {
                         const auto d = CNameEncodingChoice::Question(nullptr, CNameEncodingChoice::CommonEncodings(),
                                                                      QStringLiteral("CP866"));
                         Modal(*d, check);
                     },
                     [](QDialog* d) {
                         // Focus given to a widget with a proxy lands on the proxy, so that is
                         // what focusWidget() returns and what must be compared. Without a combo
                         // box the null is passed on.
                         QWidget* combo = d->findChild<QComboBox*>();
                         return combo && combo->focusProxy() ? combo->focusProxy() : combo;
                     }});
    return cases;
}

// Decides which Tab stops must be named by a label. QAbstractItemView covers lists, trees and
// tables. A new kind of input has to be added here, or a missing label on it goes unnoticed.
bool IsInput(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const CHexListCtrl*>(w);
}

// The control a label or group box leads to: its buddy, or the group's first control Tab reaches.
QWidget* Target(QWidget* namer, const QWidget* root)
{
    if (auto* label = qobject_cast<QLabel*>(namer)) {
        QWidget* buddy = label->buddy();
        // Follows the proxies to the end, because IsTabStop turns down a widget that has one and
        // the label would seem to lead nowhere.
        while (buddy && buddy->focusProxy())
            buddy = buddy->focusProxy();
        return buddy;
    }
    // The focus chain is a ring that also holds widgets Tab skips, such as labels, so these are
    // stepped over. The walk ends at the first widget outside the group: with group, label, radio
    // button, outside button it returns the radio button.
    if (auto* group = qobject_cast<QGroupBox*>(namer))
        for (QWidget* w = group->nextInFocusChain(); w != group && group->isAncestorOf(w); w = w->nextInFocusChain())
            if (IsTabStop(w, root))
                return w;
    // Also reached by a group without a Tab stop; the caller reports null as a key that leads
    // nowhere.
    return nullptr;
}

} // namespace

class KeyboardChainTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Qt Test runs this once before the tests and skips them if it fails, so no dialog comes up
    // with the user's own profile.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        UseTemporaryProfile(m_dir); // the favourites dialog keeps its list in the profile
    }

    void tabVisitsEveryControlOnceInReadingOrder()
    {
        for (const DialogCase& c : Cases()) {
            c.run([&c](QDialog* d) {
                QWidget* expectedFirst = c.first(d);
                // Has to come before the comparison: if the control were missing and nothing had
                // the focus, null would equal null and the case would pass.
                QVERIFY2(expectedFirst, c.name);
                QVERIFY2(QApplication::focusWidget() == expectedFirst,
                         qPrintable(QStringLiteral("%1: the focus starts on %2")
                                        .arg(c.name, QApplication::focusWidget()
                                                         ? QApplication::focusWidget()->metaObject()->className()
                                                         : "nothing")));
                // One list comes from real key presses, the other from the properties of the
                // widgets, so comparing them shows where the two disagree. WalkTabs starts at the
                // focus widget just checked and returns at most 41 entries.
                const QWidgetList visited = WalkTabs();
                const QWidgetList stops = TabStops(d);
                // WalkTabs stops when the focus is back at its start. If Tab went A, B, C, B, C
                // and so on, it would run to its limit and return 41 entries with 3 different
                // widgets, which fails here.
                QVERIFY2(QSet<QWidget*>(visited.begin(), visited.end()).size() == visited.size(), c.name);
                // Fails in both directions: for a control Tab never reaches and for a stop that
                // TabStops does not expect. A dialog with more than 41 stops would fail too,
                // unless the limit is raised.
                QVERIFY2(QSet<QWidget*>(visited.begin(), visited.end()) == QSet<QWidget*>(stops.begin(), stops.end()),
                         qPrintable(QStringLiteral("%1: %2 visited of %3").arg(c.name).arg(visited.size()).arg(stops.size())));
                // The cycle read from the control that comes first on screen.
                qsizetype top = 0;
                for (qsizetype i = 1; i < visited.size(); ++i)
                    if (ReadsBefore(visited[i], visited[top], d))
                        top = i;
                // The focus may start in the middle of the dialog, so the ring is turned, not
                // sorted. If Tab goes C, D, A, B and A is first on screen, top is 2 and the cycle
                // becomes A, B, C, D.
                QWidgetList cycle = visited.mid(top) + visited.mid(0, top);
                QStringList names;
                for (QWidget* w : cycle)
                    names << w->metaObject()->className() + QStringLiteral("/") + w->objectName();
                // Compares each pair, not just neighbours, because ReadsBefore is not transitive.
                // Take controls at heights 0 to 10, 5 to 25 and 20 to 30 with left edges 100, 50
                // and 0: the second reads before the first and the third before the second, yet
                // the first is above the third. No Tab order passes with such a layout.
                for (qsizetype i = 0; i < cycle.size(); ++i)
                    for (qsizetype j = i + 1; j < cycle.size(); ++j)
                        QVERIFY2(!ReadsBefore(cycle[j], cycle[i], d),
                                 qPrintable(QStringLiteral("%1: Tab reaches %2 after %3 in %4")
                                                .arg(c.name, names[j], names[i], names.join(", "))));
            });
            // A failed check inside the lambda ends just the lambda, so the loop has to ask for
            // the failure itself and stop at the first bad dialog.
            if (QTest::currentTestFailed())
                return;
        }
    }

    void altKeysAreUniqueAndLabelsLeadToTheirInputs()
    {
        for (const DialogCase& c : Cases()) {
            c.run([&c](QDialog* d) {
                const auto keys = Mnemonics(d);
                QSet<QWidget*> named;
                for (size_t i = 0; i < keys.size(); ++i) {
                    // Labels, group boxes and buttons are compared with one another, since they
                    // share the same Alt keys: a label's Alt+N clashes with a button's.
                    for (size_t j = i + 1; j < keys.size(); ++j)
                        QVERIFY2(keys[i].first != keys[j].first,
                                 qPrintable(QStringLiteral("%1: %2 twice").arg(c.name, keys[i].first.toString())));
                    // A button's key presses the button itself, so there is no other control to
                    // look for.
                    if (qobject_cast<QAbstractButton*>(keys[i].second))
                        continue;
                    QWidget* target = Target(keys[i].second, d);
                    // The target must be a Tab stop at this moment, so a label whose input is
                    // disabled or hidden when the dialog comes up fails here.
                    QVERIFY2(target && IsTabStop(target, d),
                             qPrintable(QStringLiteral("%1: %2 leads nowhere").arg(c.name, keys[i].first.toString())));
                    // A group's title counts for the first control Tab reaches in it; a second
                    // input in the same group still needs its own label.
                    named.insert(target);
                }
                // A label naming an input without a key would leave its "&" drawn; each is checked above.
                for (QLabel* label : d->findChildren<QLabel*>())
                    if (label->buddy())
                        QVERIFY2(!QKeySequence::mnemonic(label->text()).isEmpty(), qPrintable(label->text()));
                const QWidgetList unlabelled = c.unlabelled(d);
                for (QWidget* w : TabStops(d)) {
                    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                        // A disabled button, or one Tab passes over, is not among the stops and
                        // needs no key.
                        QVERIFY2(!button->shortcut().isEmpty(),
                                 qPrintable(QStringLiteral("%1: %2 has no key").arg(c.name, button->text())));
                        continue;
                    }
                    // Being in unlabelled lifts just this demand; a key that leads to such an
                    // input is still checked above. Stops that are neither buttons nor inputs pass
                    // without a name.
                    if (IsInput(w) && !unlabelled.contains(w))
                        QVERIFY2(named.contains(w), qPrintable(QStringLiteral("%1: %2 %3 is named by no label")
                                                                   .arg(c.name, w->metaObject()->className(),
                                                                        w->objectName())));
                }
            });
            if (QTest::currentTestFailed())
                return;
        }
    }
};

static RegisterViewTest<KeyboardChainTest> registered;

#include "KeyboardChainTest.moc"
