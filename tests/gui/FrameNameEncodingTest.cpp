// File > "Reopen with Encoding...": the archive's names read in the chosen character set, the choice kept per
// archive across openings; and the Add wizard's encryption choice beside the password box.
#include "AppFixture.h"

#include "AddOptionsPage.h"
#include "CommandIds.h"
#include "Cp866ArchiveScript.h"
#include "MainFrame.h"
#include "NameEncodingChoice.h"
#include "WizardHost.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>

namespace {

class FrameNameEncodingTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_archive, m_other;
    std::unique_ptr<RecordedUser> m_user;
    std::unique_ptr<CGuiSeam> m_seam;
    std::unique_ptr<CKestruneDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
    QStringList m_answers; // the next answers of the question; empty = Cancel
    QStringList m_currents;

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        EntryInfo info;
        for (uint32_t i = 0; i < m_doc->Engine().GetEntryCount(); ++i)
            if (m_doc->Engine().GetEntryInfo(i, info)) names.push_back(info.fileName);
        return names;
    }
    const std::vector<std::string> m_decoded{"Привет.txt", "папка/файл.txt"};

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        UseTemporaryProfile(m_dir);
        EnableSplash(false);
        m_archive = m_dir.filePath("cp866.zip");
        m_other = m_dir.filePath("other.zip");
        QVERIFY(MakeArchiveWithPython(m_archive, kCp866ArchiveScript));
        QVERIFY(MakeArchiveWithPython(m_other, kCp866ArchiveScript));
        CNameEncodingChoice::AskHook() = [this](QWidget*, const QStringList& choices, const QString& current,
                                                QString& chosen) {
            m_currents << current;
            if (m_answers.isEmpty()) return false;
            const QString answer = m_answers.takeFirst();
            chosen = answer == "automatic" ? choices.front() : answer;
            return true;
        };
    }
    void cleanupTestCase() { CNameEncodingChoice::AskHook() = nullptr; }
    void init()
    {
        QSettings().clear();
        m_answers.clear();
        m_currents.clear();
        m_user = std::make_unique<RecordedUser>();
        m_seam = std::make_unique<CGuiSeam>();
        m_doc = std::make_unique<CKestruneDoc>(*m_seam);
        m_frame = std::make_unique<CMainFrame>(*m_doc);
    }
    void cleanup()
    {
        m_frame.reset();
        m_doc.reset();
        m_user.reset();
    }

    void commandNeedsAnOpenArchive()
    {
        QVERIFY(!m_frame->Action(ID_FILE_NAMEENCODING)->isEnabled());
        QVERIFY(!m_frame->Dispatch(ID_FILE_NAMEENCODING));
        QVERIFY(m_currents.isEmpty());
        QVERIFY(m_doc->OnOpenDocument(m_archive.toStdString()));
        QVERIFY(m_frame->Action(ID_FILE_NAMEENCODING)->isEnabled());
    }

    void chosenEncodingReopensAndIsKeptForThatArchiveOnly()
    {
        QVERIFY(m_doc->OnOpenDocument(m_archive.toStdString()));
        QVERIFY(Names() != m_decoded);
        HintRecorder hints(*m_doc);
        m_answers << "CP866";
        QVERIFY(m_frame->Dispatch(ID_FILE_NAMEENCODING));
        QCOMPARE(m_currents, QStringList{CNameEncodingChoice::AutomaticText()});
        QCOMPARE(Names(), m_decoded);
        QVERIFY(m_doc->Root()->FindChildNoCase("папка") != nullptr);
        QVERIFY(!hints.hints.empty() && hints.hints.back() == hintArchiveChanged);
        QCOMPARE(CNameEncodingChoice::Remembered(m_archive), QString("CP866"));

        // Kept: opened again, the names read the same; another archive reads as before.
        QVERIFY(m_doc->OnOpenDocument(m_other.toStdString()));
        QVERIFY(Names() != m_decoded);
        QVERIFY(m_doc->OnOpenDocument(m_archive.toStdString()));
        QCOMPARE(Names(), m_decoded);

        // The question starts from the kept choice; Automatic forgets it.
        m_answers << "automatic";
        QVERIFY(m_frame->Dispatch(ID_FILE_NAMEENCODING));
        QCOMPARE(m_currents.back(), QString("CP866"));
        QVERIFY(Names() != m_decoded);
        QCOMPARE(CNameEncodingChoice::Remembered(m_archive), QString());
    }

    void unknownEncodingIsRefusedAndCancelChangesNothing()
    {
        QVERIFY(m_doc->OnOpenDocument(m_archive.toStdString()));
        const std::vector<std::string> before = Names();
        m_answers << "NO-SUCH-SET";
        m_frame->Dispatch(ID_FILE_NAMEENCODING);
        QCOMPARE(m_user->boxes.size(), size_t(1));
        QCOMPARE(m_user->boxes[0].text, std::string("The character set 'NO-SUCH-SET' is not known"));
        QCOMPARE(CNameEncodingChoice::Remembered(m_archive), QString());
        m_frame->Dispatch(ID_FILE_NAMEENCODING); // no answer: Cancel
        QCOMPARE(Names(), before);
        QVERIFY(m_doc->Root() != nullptr);
    }

    void addOptionsOfferAesBesideThePasswordDefaultingToTraditional()
    {
        CAddOptionsPage options, plain; // pages outlive their host
        CDynDialogEx wizard(*m_seam);
        wizard.AddPage(&options, CAddOptionsPage::kId);
        QVERIFY(options.CreatePage(&wizard));
        QComboBox* box = options.EncryptionBox();
        auto* password = options.Window()->findChild<QCheckBox*>("usePassword");
        QVERIFY(box && password);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->currentText(), QString("Traditional ZIP encryption"));
        QVERIFY(!box->isEnabledTo(options.Window()));
        password->setChecked(true);
        QVERIFY(box->isEnabledTo(options.Window()));
        box->setCurrentIndex(1);
        options.DestroyPage();
        QCOMPARE(options.usePassword, 1);
        QCOMPARE(options.aesEncryption, 1);

        // AES without the password box means no encryption at all.
        wizard.AddPage(&plain, CAddOptionsPage::kId + 1);
        QVERIFY(plain.CreatePage(&wizard));
        plain.EncryptionBox()->setCurrentIndex(1);
        plain.DestroyPage();
        QCOMPARE(plain.aesEncryption, 0);
    }
};

RegisterViewTest<FrameNameEncodingTest> registered;

} // namespace

#include "FrameNameEncodingTest.moc"
