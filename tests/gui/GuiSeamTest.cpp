// The desktop's message boxes: which button Enter presses, so a question that cannot be undone is not
// answered "yes" by a stray key.
#include "OpFixture.h"

#include "CaptionWidth.h"
#include "GuiSeam.h"
#include "PasswordDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

class GuiSeamTest : public QObject {
    Q_OBJECT
private slots:
    void init() { CGuiSeam::TestHooks() = CGuiSeam::Hooks(); } // the real boxes, not a script

    void enterPressesTheDefaultButton_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        QTest::newRow("OK/Cancel") << int(CUserSeam::buttonsOkCancel) << int(CUserSeam::answerOk);
        QTest::newRow("OK/Cancel, Cancel first")
            << int(CUserSeam::buttonsOkCancel | CUserSeam::defaultDecline) << int(CUserSeam::answerCancel);
        QTest::newRow("Yes/No") << int(CUserSeam::buttonsYesNo) << int(CUserSeam::answerYes);
        QTest::newRow("Yes/No, No first")
            << int(CUserSeam::buttonsYesNo | CUserSeam::defaultDecline) << int(CUserSeam::answerNo);
        QTest::newRow("OK alone, flag ignored")
            << int(CUserSeam::buttonsOk | CUserSeam::defaultDecline) << int(CUserSeam::answerOk);
    }
    void enterPressesTheDefaultButton()
    {
        QFETCH(int, buttons);
        QFETCH(int, answer);
        WhenModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        QCOMPARE(CGuiSeam::ShowMessage(nullptr, "Sure?", {}, buttons, CUserSeam::iconQuestion), answer);
    }

    void anArchivesPasswordIsAskedWithThePasswordDialog()
    {
        // As the program installs it: the dialog the entries ask with, naming the archive and saying when the
        // last answer was wrong; Cancel gives none.
        for (const bool afterWrong : {false, true}) {
            QString named, wrongLine;
            WhenModal<CPasswordDlg>([&](CPasswordDlg* dlg) {
                named = dlg->findChild<QLabel*>(QStringLiteral("fileName"))->text();
                wrongLine = dlg->WrongPasswordLine();
                QTest::keyClicks(dlg->findChild<QLineEdit*>(QStringLiteral("password")), QStringLiteral("SECRET"));
                QTest::keyClick(dlg->findChild<QLineEdit*>(QStringLiteral("password")), Qt::Key_Return);
            });
            CGuiSeam seam;
            std::string password;
            QVERIFY(seam.AskArchivePassword("/tmp/names.7z", afterWrong, password));
            QCOMPARE(password, std::string("SECRET"));
            QCOMPARE(named, QStringLiteral("/tmp/names.7z"));
            QCOMPARE(wrongLine.isEmpty(), !afterWrong);
        }
        WhenModal<CPasswordDlg>([](CPasswordDlg* dlg) { dlg->reject(); });
        CGuiSeam seam;
        std::string password;
        QVERIFY(!seam.AskArchivePassword("/tmp/names.7z", false, password));
    }

    void theBoxIsAsWideAsItsCaption()
    {
        // A short question under a long caption (the Delete question's), and a caption longer than any
        // screen: the box takes the caption's width, up to the widest it makes itself.
        const std::string questions[] = {"Do you really want to Delete The  selected file/folers(s)?",
                                         std::string(400, 'w')};
        for (const std::string& caption : questions) {
            int width = 0, needed = 0, screen = 0;
            WhenModal<QMessageBox>([&](QMessageBox* box) {
                width = box->width();
                needed = CaptionWidth(*box);
                screen = box->screen()->availableGeometry().width();
                QTest::keyClick(box, Qt::Key_Escape);
            });
            CGuiSeam::ShowMessage(nullptr, "Delete 'a.txt'?", caption, CUserSeam::buttonsOkCancel,
                                  CUserSeam::iconQuestion);
            const int widest = screen <= 1024 ? screen : std::min(screen - 480, 1000);
            QVERIFY2(width >= std::min(needed, widest), caption.c_str());
            QVERIFY(width <= screen);
        }
    }

    void escapeDeclines()
    {
        WhenModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QCOMPARE(CGuiSeam::ShowMessage(nullptr, "Sure?", {}, CUserSeam::buttonsOkCancel | CUserSeam::defaultDecline,
                                       CUserSeam::iconQuestion),
                 int(CUserSeam::answerCancel));
    }
};

static RegisterViewTest<GuiSeamTest> registered;

#include "GuiSeamTest.moc"
