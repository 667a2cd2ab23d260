// Wizard host: the button states over page changes, refusals, Cancel keeping values; the flat buttons' colours.
#include "OpFixture.h"

#include "AddChoicePage.h"
#include "AddFilesPage.h"
#include "AddFolderPage.h"
#include "AddOptionsPage.h"
#include "ZipEngine.h"
#include "ContrastStyle.h"
#include "DarkPalette.h"
#include "ExtractPage.h"
#include "FlatButton.h"
#include "WizardHost.h"
#include "WizardSite.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QStyle>
#include <QStyleOptionButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// A page whose answers a test sets.
struct ProbePage : CWizardPage {
    // OnWizardNext() hands this value back as it stands. The tests use three kinds of answer: 0
    // moves to the following page, -1 stays, and a page id such as 503 jumps to the page added
    // under that id.
    int next = 0;
    // Answers OnQueryCancel(); while it is false, the host has to stay open when Cancel is
    // clicked.
    bool cancelOk = true;
    void BuildPage(QWidget* window) override { new QLabel(QStringLiteral("probe"), window); }
    int OnWizardNext() override { return next; }
    bool OnQueryCancel() override { return cancelOk; }
};

// The member order matters, because the tables below fill it by position: {true, false, true}
// means Back on, Next off, Finish on. The defaulted comparison lets one check cover all three
// buttons.
struct Buttons {
    bool back, next, finish;
    bool operator==(const Buttons&) const = default;
};

// A site of the test's own: the pages work without the wizard host.
struct RecordingSite : CWizardSite {
    // Base classes are constructed before members, so CWizardSite receives the address of a widget
    // whose own constructor has not run yet. The base may keep that pointer but must not use the
    // widget while it is being constructed.
    QWidget window;
    ScriptedSeam seam;
    int finishChanges = 0;
    RecordingSite() : CWizardSite(&window) {}
    CUserSeam& Seam() override { return seam; }
    void FinishStateChanged() override { ++finishChanges; }
};

// Reads whether the buttons are enabled, not whether they are visible, so the result does not
// depend on the wizard being shown.
Buttons StateOf(const CDynDialogEx& w)
{
    return {w.Button(CDynDialogEx::idBack)->isEnabled(), w.Button(CDynDialogEx::idNext)->isEnabled(),
            w.Button(CDynDialogEx::idFinish)->isEnabled()};
}

} // namespace

// The tests that run the host do it modally. exec() blocks until the dialog closes, so the clicks
// and checks are handed to WhenModal() beforehand, and that callback has to end by closing the
// wizard. Values collected by the pages are checked after exec() has returned.
class OpWizardTest : public QObject {
    Q_OBJECT

private slots:
    // Walks three probe pages through a table of clicks in one modal run, then uses the same open
    // wizard to try a refusal and a jump by id.
    void buttonStatesFollowThePageChanges()
    {
        struct Step {
            const char* action; // "start", "next", "back"
            int page;           // position of the current page afterwards
            Buttons buttons;
        };
        // Finish depends on the path taken, not just on the position. It is off on page 1 at
        // first, comes on at page 2 and stays on when Back returns to page 1. Going back to page 0
        // turns it off again, so the last step finds page 1 with Finish off once more.
        const Step steps[] = {
            {"start", 0, {false, true, false}}, {"next", 1, {true, true, false}}, {"next", 2, {true, false, true}},
            {"back", 1, {true, true, true}}, // Finish stays on a middle page
            {"back", 0, {false, true, false}}, {"next", 1, {true, true, false}},
        };
        ScriptedSeam seam;
        ProbePage a, b, c;
        CDynDialogEx wizard(seam);
        wizard.AddPage(&a, 501);
        wizard.AddPage(&b, 502);
        wizard.AddPage(&c, 503);
        WhenModal<CDynDialogEx>([&](CDynDialogEx* w) {
            CWizardPage* pages[] = {&a, &b, &c};
            for (const Step& step : steps) {
                if (QByteArray(step.action) == "next")
                    w->Button(CDynDialogEx::idNext)->click();
                else if (QByteArray(step.action) == "back")
                    w->Button(CDynDialogEx::idBack)->click();
                QCOMPARE(w->CurrentPage(), pages[step.page]);
                QVERIFY2(StateOf(*w) == step.buttons, step.action);
                QVERIFY(pages[step.page]->Window()->isVisible());
                // A page's window starts at the left edge, directly below the picture strip, and
                // this must hold for every page in the table, not just the first one shown.
                QCOMPARE(pages[step.page]->Window()->pos(), QPoint(0, CDynDialogEx::kPictureHeight));
            }
            // A page that answers -1 keeps itself and the buttons.
            b.next = -1;
            // The table ended on page b with Back and Next on and Finish off. That state is
            // captured here, so the refused Next is compared with what was really there.
            const Buttons before = StateOf(*w);
            w->Button(CDynDialogEx::idNext)->click();
            QCOMPARE(w->CurrentPage(), static_cast<CWizardPage*>(&b));
            QVERIFY(StateOf(*w) == before);
            // A page id jumps there.
            b.next = 503;
            // 503 is the id that c was added under, not its position. Here c is also the following
            // page, and b would answer 0 for an ordinary step.
            w->Button(CDynDialogEx::idNext)->click();
            QCOMPARE(w->CurrentPage(), static_cast<CWizardPage*>(&c));
            // Finish was off on page b; arriving at the last page has turned it on, so this click
            // can end the modal run.
            w->Button(CDynDialogEx::idFinish)->click();
        });
        QCOMPARE(wizard.exec(), int(CDynDialogEx::resultFinish));
        // The page objects live on the test's stack and outlast the run. What must be gone after
        // exec() is the window that each of them had while the wizard was open.
        QVERIFY(!a.Created() && !b.Created() && !c.Created());
    }

    // With a single page, the first page is also the last, so Back and Next are off and Finish is
    // on from the start.
    void onePageWizardFinishesAtOnce()
    {
        ScriptedSeam seam;
        ProbePage only;
        CDynDialogEx wizard(seam);
        wizard.AddPage(&only, 1023);
        WhenModal<CDynDialogEx>([&](CDynDialogEx* w) {
            QVERIFY(StateOf(*w) == (Buttons{false, false, true}));
            // The sums give a left edge of 360 and a top of 435, so the 80 by 30 button ends at x
            // 440 and y 465. Cancel has the same top and size but starts at x 0.
            QCOMPARE(w->Button(CDynDialogEx::idFinish)->geometry(), QRect(450 - 90, 485 - 50, 80, 30));
            QCOMPARE(w->Button(CDynDialogEx::idCancel)->geometry(), QRect(0, 485 - 50, 80, 30));
            w->Button(CDynDialogEx::idFinish)->click();
        });
        QCOMPARE(wizard.exec(), int(CDynDialogEx::resultFinish));
    }

    // The values are typed on the first page and Cancel is clicked on the second. The test
    // therefore covers both a page that has already been left and a refusal by the page being
    // shown.
    void cancelKeepsTypedValuesAndCanBeRefused()
    {
        ScriptedSeam seam;
        CExtractPage page;
        ProbePage refusing;
        refusing.cancelOk = false;
        CDynDialogEx wizard(seam);
        wizard.AddPage(&page, CExtractPage::kId);
        wizard.AddPage(&refusing, 600);
        WhenModal<CDynDialogEx>([&](CDynDialogEx* w) {
            w->findChild<QLineEdit*>(QStringLiteral("destination"))->setText(QStringLiteral("/tmp/out"));
            w->findChild<QCheckBox*>(QStringLiteral("overwrite"))->setChecked(true);
            w->Button(CDynDialogEx::idNext)->click();
            w->Button(CDynDialogEx::idCancel)->click(); // refused by the second page
            QVERIFY(w->isVisible());
            // Without this change of answer the second Cancel would be refused as well, and exec()
            // would never return.
            refusing.cancelOk = true;
            w->Button(CDynDialogEx::idCancel)->click();
        });
        QCOMPARE(wizard.exec(), int(CDynDialogEx::resultCancel));
        // Cancelling ends the dialog but does not discard input: the page's members hold what was
        // typed and checked. fullPath was not touched in the callback and stays 0.
        QCOMPARE(page.destination, std::string("/tmp/out"));
        QCOMPARE(page.overwrite, 1);
        QCOMPARE(page.fullPath, 0);
    }

    void pagesTakeThePalettesColours()
    {
        // A light palette, a dark one, and a dark one set while the wizard is open: the page is filled with
        // the palette's base colour and every text on it is readable there (never the fixed white and black).
        auto lightness = [](const QColor& c) { return c.toHsl().lightness(); };
        // The palette belongs to the whole application, so it is saved here and put back at the
        // end; otherwise later tests would run in dark colours.
        const QPalette saved = QApplication::palette();
        // The first pass opens the wizard in the dark palette and checks once. The second opens it
        // in the saved palette, checks, switches to dark with the page still open and checks
        // again.
        for (bool switchWhileOpen : {false, true}) {
            QApplication::setPalette(switchWhileOpen ? saved : DarkPalette());
            ScriptedSeam seam;
            CExtractPage page;
            CDynDialogEx wizard(seam);
            wizard.AddPage(&page, CExtractPage::kId);
            WhenModal<CDynDialogEx>([&](CDynDialogEx* w) {
                for (int round = 0; round < (switchWhileOpen ? 2 : 1); ++round) {
                    if (round == 1) {
                        QApplication::setPalette(DarkPalette());
                        // Lets the open widgets handle the palette change before the page is
                        // grabbed; the picture could otherwise still show the old colours.
                        QCoreApplication::processEvents();
                    }
                    const QPalette expected = QApplication::palette();
                    QWidget* window = page.Window();
                    const QImage shot = window->grab().toImage();
                    // The sample is taken two pixels in from the bottom right corner, where the
                    // page's own fill is expected rather than a control.
                    QCOMPARE(shot.pixelColor(shot.width() - 2, shot.height() - 2).rgb(),
                             expected.color(QPalette::Base).rgb());
                    for (QLabel* label : window->findChildren<QLabel*>()) {
                        // Asks the label which role it draws its text with, so a label given a
                        // different role is judged by the colour it really uses.
                        const QColor text = label->palette().color(label->foregroundRole());
                        // Lightness runs from 0 to 255 and the distance must exceed 100. On a
                        // white base of 255, text at 100 passes with 155, while text at 155 fails
                        // because its distance is exactly 100. Taking the absolute value makes the
                        // rule work for light text on dark too.
                        QVERIFY2(std::abs(lightness(text) - lightness(expected.color(QPalette::Base))) > 100,
                                 qPrintable(label->text()));
                    }
                }
                w->Button(CDynDialogEx::idCancel)->click();
            });
            wizard.exec();
        }
        QApplication::setPalette(saved);
    }

    void uncheckedBoxesStandOutUnderEveryPalette()
    {
        // Under the window's style, in a light and a dark palette, the outline of every unchecked check box
        // and radio button stands out from what it is drawn on: a wizard page (filled with the field
        // colour) and a dialog (the window colour).
        const QPalette saved = QApplication::palette();
        // The name is kept rather than the pointer, because the application owns its style object
        // and may delete it when another style is set. setStyle() can build the style again from
        // the name.
        const QString savedStyle = QApplication::style()->name();
        CContrastStyle::Install();
        // The largest lightness step between the indicator's edge and the colour around it.
        const auto outlineStep = [](QAbstractButton* button, const QColor& around) {
            QStyleOptionButton option;
            // The style works out the indicator's place from the option's rectangle, font and
            // state, so these are filled from the real button first.
            option.initFrom(button);
            const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
            const QRect indicator = button->style()->subElementRect(
                radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
            const QImage shot = button->grab().toImage();
            const int ground = around.toHsl().lightness();
            // Starting at 0 means that an empty indicator rectangle, or one outside the picture,
            // fails the check instead of passing unnoticed.
            int step = 0;
            for (int y = indicator.top(); y <= indicator.bottom(); ++y)
                for (int x = indicator.left(); x <= indicator.right(); ++x)
                    if (shot.rect().contains(x, y))
                        step = std::max(step, std::abs(QColor(shot.pixel(x, y)).toHsl().lightness() - ground));
            return step;
        };
        for (const QPalette& palette : {saved, DarkPalette()}) {
            QApplication::setPalette(palette);
            QDialog dialog;
            auto* box = new QCheckBox(QStringLiteral("Box"), &dialog);
            auto* radio = new QRadioButton(QStringLiteral("Radio"), &dialog);
            radio->move(0, 40);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // The casts give the braced list a single element type; a QCheckBox* beside a
            // QRadioButton* would not compile here.
            for (QAbstractButton* button : {static_cast<QAbstractButton*>(box), static_cast<QAbstractButton*>(radio)})
                QVERIFY2(outlineStep(button, palette.color(QPalette::Window)) >= 40, qPrintable(button->text()));

            ScriptedSeam seam;
            CExtractPage page;
            CDynDialogEx wizard(seam);
            wizard.AddPage(&page, CExtractPage::kId);
            // Counts the boxes that were really measured, because a loop that finds nothing to
            // check would otherwise pass.
            int boxes = 0;
            WhenModal<CDynDialogEx>([&](CDynDialogEx* w) {
                for (QCheckBox* check : page.Window()->findChildren<QCheckBox*>()) {
                    // A checked box has its mark inside the scanned rectangle, which could hide a
                    // faint outline, and a hidden box is not on the page to be seen.
                    if (check->isChecked() || !check->isVisible())
                        continue;
                    ++boxes;
                    QVERIFY2(outlineStep(check, palette.color(QPalette::Base)) >= 40, qPrintable(check->text()));
                }
                w->Button(CDynDialogEx::idCancel)->click();
            });
            wizard.exec();
            QVERIFY(boxes >= 2);
        }
        QApplication::setPalette(saved);
        QApplication::setStyle(savedStyle);
    }

    void flatButtonHoverColourIsLighterPerChannel()
    {
        struct Case {
            QColor face, hover;
        };
        // Each channel gains 30 and stops at 255. So 212, 208, 200 become 242, 238, 230, while 240
        // would reach 270 and is held at 255. In the last case red is capped at 255 and green and
        // blue still go from 10 to 40.
        const Case cases[] = {
            {QColor(0, 0, 0), QColor(30, 30, 30)},
            {QColor(212, 208, 200), QColor(242, 238, 230)},
            {QColor(240, 240, 240), QColor(255, 255, 255)}, // a light theme's face: white, never near-black
            {QColor(230, 10, 10), QColor(255, 40, 40)},      // a channel at its top does not carry into the next
        };
        for (const Case& c : cases)
            QCOMPARE(CFlatButton::HoverBackground(c.face), c.hover);
        QCOMPARE(CFlatButton::HoverText(), QColor(0, 128, 0));
    }

    void pagesReachOnlyTheirSite()
    {
        // Declared before the pages, so it is destroyed after them: the pages' windows are
        // children of its window, and the pages report to it.
        RecordingSite site;
        // Next of the files page: its refusal goes to the site's seam; with a file listed it names the options.
        CAddFilesPage files;
        QVERIFY(files.CreatePage(&site));
        QCOMPARE(files.Window()->parentWidget(), &site.window);
        // With no file listed, the page answers -1 and the reason arrives in the site's own seam,
        // which shows that no wizard host is needed for it.
        QCOMPARE(files.OnWizardNext(), -1);
        QCOMPARE(Texts(site.seam), (std::vector<std::string>{"Please Add files first"}));
        files.AddPaths({QStringLiteral("/x/a")});
        QCOMPARE(files.OnWizardNext(), CAddOptionsPage::kId);
        QCOMPARE(files.OnWizardBack(), CAddChoicePage::kId);
        // The extract page tells the site whenever its destination changes what Finish may do.
        CExtractPage extract;
        QVERIFY(extract.CreatePage(&site));
        auto* destination = extract.Window()->findChild<QLineEdit*>(QStringLiteral("destination"));
        destination->setText(QStringLiteral("/tmp/out"));
        QCOMPARE(site.finishChanges, 1);
        QVERIFY(extract.CanFinish());
        // A destination of blanks counts as none. Both edits therefore flip CanFinish(), first to
        // true and then back to false, and each is reported once.
        destination->setText(QStringLiteral("  "));
        QCOMPARE(site.finishChanges, 2);
        QVERIFY(!extract.CanFinish());
        // The options page goes back to whichever page led to it; the folder page when none did.
        struct Case {
            int reachedFrom, back;
        };
        // 0 stands for no page having led here and falls back to the folder page; the other two
        // ids are returned unchanged.
        for (const Case c : {Case{0, CAddFolderPage::kId}, Case{CAddFilesPage::kId, CAddFilesPage::kId},
                             Case{CAddFolderPage::kId, CAddFolderPage::kId}}) {
            CAddOptionsPage options;
            options.SetReachedFrom(c.reachedFrom);
            QCOMPARE(options.OnWizardBack(), c.back);
        }
    }

    void ultraIsOfferedOnlyAtTheStrongestLevel()
    {
        // Checked at level 9 it adds at Ultra; moving the slider down takes it back, and it cannot be checked
        // again until the slider is at 9.
        constexpr int kCheck = -1; // a step that checks Ultra; the others move the slider
        struct Case {
            const char* label;
            std::vector<int> steps;
            int level;
            bool enabledAtEnd;
        };
        // The steps run in order, and the final level shows which one won. Checking Ultra and then
        // moving to 8 leaves plain 8 with the box disabled. Going to 8 and back to 9 enables the
        // box again, so that a check made afterwards counts.
        const Case cases[] = {
            {"left at 9", {}, 9, true},
            {"checked at 9", {kCheck}, CZipEngine::kLevelUltra, true},
            {"checked, then 8", {kCheck, 8}, 8, false},
            {"8, back to 9, checked", {8, 9, kCheck}, CZipEngine::kLevelUltra, true},
        };
        for (const Case& c : cases) {
            ScriptedSeam seam;
            CAddOptionsPage options;
            CDynDialogEx wizard(seam);
            wizard.AddPage(&options, CAddOptionsPage::kId);
            WhenModal<CDynDialogEx>([&](CDynDialogEx* w) {
                QCheckBox* ultra = options.UltraBox();
                QVERIFY2(ultra->isEnabled(), c.label);
                QCOMPARE(ultra->text(), QStringLiteral("Ultra: &smallest, slowest"));
                for (int step : c.steps) {
                    if (step == kCheck) ultra->setChecked(true);
                    else options.Slider()->setValue(step);
                }
                QVERIFY2(ultra->isEnabled() == c.enabledAtEnd, c.label);
                w->Button(CDynDialogEx::idFinish)->click();
            });
            QCOMPARE(wizard.exec(), int(CDynDialogEx::resultFinish));
            // The level is read after exec(), once Finish has ended the run, so it is the value
            // that a caller of the wizard would get.
            QVERIFY2(options.level == c.level, c.label);
        }
    }

    void addPagesListFilesOnceAndFollowTheChoice()
    {
        QTemporaryDir dir;
        ScriptedSeam seam;
        AddWizardPages pages;
        // These names are references to the members of pages, not copies, so the checks after
        // exec() see what the wizard's pages collected.
        auto& [choice, files, folder, options] = pages;
        CDynDialogEx wizard(seam);
        pages.AddTo(wizard);
        WhenModal<CDynDialogEx>([&](CDynDialogEx* w) {
            // No choice made: the folder page follows; it wants a folder before Next.
            w->Button(CDynDialogEx::idNext)->click();
            QCOMPARE(w->CurrentPage(), static_cast<CWizardPage*>(&folder));
            w->Button(CDynDialogEx::idNext)->click();
            QCOMPARE(w->CurrentPage(), static_cast<CWizardPage*>(&folder));
            QCOMPARE(Texts(seam).back(), std::string("Please Choose a folder first"));
            // The path box and the tree follow each other.
            QLineEdit* box = folder.PathBox();
            box->setText(dir.path());
            // QLineEdit does not emit editingFinished for setText(), only for Return or loss of
            // focus. It is emitted by hand so that the tree follows the new path.
            emit box->editingFinished();
            QCOMPARE(folder.SelectedFolder(), dir.path().toStdString());
            const QModelIndex parent = folder.Tree()->currentIndex().parent();
            // This tries the other direction: selecting the parent in the tree must rewrite the
            // box. absolutePath() of a folder's path names the folder that contains it.
            folder.Tree()->setCurrentIndex(parent);
            QCOMPARE(box->text(), QFileInfo(dir.path()).absolutePath());
            // Puts the temporary folder back, because the tree now stands on its parent and the
            // last checks expect the folder itself.
            box->setText(dir.path());
            emit box->editingFinished();
            w->Button(CDynDialogEx::idNext)->click();
            QCOMPARE(w->CurrentPage(), static_cast<CWizardPage*>(&options));
            QCOMPARE(options.Slider()->value(), 9);
            QCOMPARE(options.Slider()->minimum(), 0);
            QCOMPARE(options.Slider()->maximum(), 9);
            w->Button(CDynDialogEx::idBack)->click();
            QCOMPARE(w->CurrentPage(), static_cast<CWizardPage*>(&folder));
            w->Button(CDynDialogEx::idBack)->click();
            QCOMPARE(w->CurrentPage(), static_cast<CWizardPage*>(&choice));

            // Files: none listed refuses Next; duplicates are listed once, letter case counts.
            w->findChild<QRadioButton*>(QStringLiteral("Files"))->setChecked(true);
            w->Button(CDynDialogEx::idNext)->click();
            QCOMPARE(w->CurrentPage(), static_cast<CWizardPage*>(&files));
            QCOMPARE(files.Window()->findChild<QLabel*>(QStringLiteral("count"))->text(), QString());
            w->Button(CDynDialogEx::idNext)->click();
            QCOMPARE(Texts(seam).back(), std::string("Please Add files first"));
            // The first call adds /x/a, /x/b and /x/A and drops the second /x/a. The next call
            // drops /x/b, which an earlier call already listed, and adds /x/c and /x/d, making
            // five rows.
            files.AddPaths({"/x/a", "/x/b", "/x/a", "/x/A"});
            files.AddPaths({"/x/b", "/x/c", "/x/d"});
            QTreeWidget* list = files.List();
            QCOMPARE(list->topLevelItemCount(), 5);
            QCOMPARE(files.count, std::string("5"));
            // The selected rows are /x/a, /x/A and /x/c. They are not all adjacent, so the removal
            // has to cope with rows moving up; /x/b and /x/d must remain in that order.
            for (int row : {0, 2, 3})
                list->topLevelItem(row)->setSelected(true);
            files.OnRemove();
            QCOMPARE(list->topLevelItemCount(), 2);
            QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("/x/b"));
            QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("/x/d"));
            QCOMPARE(files.Window()->findChild<QLabel*>(QStringLiteral("count"))->text(), QStringLiteral("2"));
            w->Button(CDynDialogEx::idNext)->click();
            QCOMPARE(w->CurrentPage(), static_cast<CWizardPage*>(&options));
            w->Button(CDynDialogEx::idBack)->click();
            QCOMPARE(w->CurrentPage(), static_cast<CWizardPage*>(&files));
            w->Button(CDynDialogEx::idNext)->click();
            // 0 is the slider's lowest position and a level in its own right, so it has to reach
            // options.level as 0.
            options.Slider()->setValue(0);
            w->Button(CDynDialogEx::idFinish)->click();
        });
        QCOMPARE(wizard.exec(), int(CDynDialogEx::resultFinish));
        QCOMPARE(choice.choice, 0);
        QCOMPARE(files.paths, (std::vector<std::string>{"/x/b", "/x/d"}));
        // The folder picked on the earlier route is still held, although the wizard was finished
        // through the files page.
        QCOMPARE(folder.folder, dir.path().toStdString());
        QCOMPARE(options.level, 0);
    }
};

static RegisterViewTest<OpWizardTest> registered;

#include "OpWizardTest.moc"
