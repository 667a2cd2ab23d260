// The window after opening a damaged archive: the damage line in the status bar and in one message box, once
// per open; a sound archive's open says nothing and puts the status bar back to "Ready".
#include "AppFixture.h"
#include "MainFrame.h"
#include "ViewFixture.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

class OpenNoticeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_sound, m_damaged;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        UseTemporaryProfile(m_dir);
        EnableSplash(false);
        m_sound = m_dir.filePath("sound.zip");
        QVERIFY(MakeSampleArchive(m_sound));
        m_damaged = m_dir.filePath("damaged.zip");
        QVERIFY(MakeDamagedArchive(m_damaged));
    }

    void damageIsSaidOncePerOpenInTheStatusBarAndABox()
    {
        RecordedUser user;
        CGuiSeam seam;
        CKestruneDoc doc(seam);
        CMainFrame frame(doc);
        frame.show();
        const QString expected = QStringLiteral("The archive is damaged: the end record states 5 entries; the central "
                                                "directory holds 2");

        QVERIFY(doc.OnOpenDocument(m_damaged.toStdString()));
        QCOMPARE(doc.Root()->Files().Count(), size_t(2)); // what could be read is shown
        QCOMPARE(frame.MessagePane()->text(), expected);
        QVERIFY(user.boxes.empty()); // the box comes once the window shows the archive
        QTRY_COMPARE(user.boxes.size(), size_t(1));
        QCOMPARE(QString::fromStdString(user.boxes[0].text), expected);
        QCOMPARE(user.boxes[0].icon, int(CUserSeam::iconWarning));

        // A later change of the open archive is no new open: nothing is said again.
        doc.UpdateAllViews(nullptr, hintArchiveChanged);
        QTest::qWait(50);
        QCOMPARE(user.boxes.size(), size_t(1));
        QCOMPARE(frame.MessagePane()->text(), expected);

        // A sound archive says nothing; the status bar is ready again.
        QVERIFY(doc.OnOpenDocument(m_sound.toStdString()));
        QTest::qWait(50);
        QCOMPARE(user.boxes.size(), size_t(1));
        QCOMPARE(frame.MessagePane()->text(), QStringLiteral("Ready"));

        // The damaged one opened again is said again.
        QVERIFY(doc.OnOpenDocument(m_damaged.toStdString()));
        QTRY_COMPARE(user.boxes.size(), size_t(2));
        doc.CloseArchive();
        doc.UpdateAllViews(nullptr, hintArchiveChanged);
        QCOMPARE(frame.MessagePane()->text(), QStringLiteral("Ready"));
    }

    // A file at the journal's name that is not the archive's own journal: left alone, said, and the archive
    // open read-only.
    void aJournalLeftAloneIsSaidAndTheArchiveIsReadOnly()
    {
        RecordedUser user;
        CGuiSeam seam;
        CKestruneDoc doc(seam);
        CMainFrame frame(doc);
        frame.show();
        const QString archive = m_dir.filePath("journalled.zip");
        QVERIFY(QFile::copy(m_sound, archive));
        QFile journal(m_dir.filePath(".journalled.zip.kestrune-journal"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write("not a journal");
        journal.close();

        QVERIFY(doc.OnOpenDocument(archive.toStdString()));
        QVERIFY(doc.Engine().IsReadOnly());
        QVERIFY(frame.MessagePane()->text().contains(QStringLiteral("was not applied (it is damaged")));
        QTRY_COMPARE(user.boxes.size(), size_t(1));
        QVERIFY(QString::fromStdString(user.boxes[0].text).contains(QStringLiteral(".journalled.zip.kestrune-journal")));
        QVERIFY(journal.exists());
        doc.CloseArchive();
    }
};

static RegisterViewTest<OpenNoticeTest> registered;

#include "OpenNoticeTest.moc"
