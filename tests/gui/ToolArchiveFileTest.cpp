// Archive file commands from the window: copy, move, rename and delete the open archive's file through the
// save dialog, the rename dialog and the question; the reopen rules and the error box naming the file.
#include "OpFixture.h"

#include "ArchiveTools.h"
#include "CommandIds.h"
#include "RenameDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <sys/stat.h>

class ToolArchiveFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_top;
    QString m_folder;   // a fresh folder per test
    QString m_archive;  // <folder>/a.zip, open in m_doc
    QByteArray m_bytes; // its contents
    std::unique_ptr<ScriptedSeam> m_seam;
    std::unique_ptr<CKestruneDoc> m_doc;
    std::unique_ptr<HintRecorder> m_hints;
    std::unique_ptr<CArchiveTools> m_tools;
    int m_count = 0;

    QString Path(const QString& name) const { return m_folder + "/" + name; }
    void Run(int command) { m_tools->ManageArchiveFile(nullptr, command); }
    // Renames through the dialog, typing toName (or cancelling when toName is null).
    QString Rename(const QString& toName)
    {
        QString shownFrom, shownTo;
        WhenModal<CRenameDlg>([&](CRenameDlg* dlg) {
            shownFrom = dlg->FromLabel()->text();
            shownTo = dlg->ToEdit()->text();
            if (toName.isNull()) {
                dlg->reject();
                return;
            }
            dlg->ToEdit()->setText(toName);
            dlg->accept();
        });
        Run(ID_FILE_RENAMEARCHIVE);
        return shownFrom + "|" + shownTo;
    }

private slots:
    void initTestCase() { QVERIFY(m_top.isValid()); }
    void init()
    {
        m_folder = m_top.filePath(QString("case%1").arg(++m_count));
        QVERIFY(QDir().mkpath(m_folder));
        m_archive = Path("a.zip");
        QVERIFY(MakeArchiveWithPython(m_archive, QStringLiteral("import sys, zipfile\n"
                                                                "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                                "    z.writestr('docs/one.txt', b'1')\n")));
        m_bytes = ReadFile(m_archive);
        m_seam = std::make_unique<ScriptedSeam>();
        m_doc = std::make_unique<CKestruneDoc>(*m_seam);
        QVERIFY(m_doc->OpenArchive(m_archive.toStdString()));
        m_hints = std::make_unique<HintRecorder>(*m_doc);
        m_tools = std::make_unique<CArchiveTools>(*m_doc);
    }
    void cleanup()
    {
        m_tools.reset();
        m_hints.reset();
        m_doc.reset();
        m_seam.reset();
    }

    void copyLeavesTheArchiveOpen()
    {
        m_seam->savePaths = {std::string()}; // Cancel
        Run(ID_FILE_COPYARCHIVE);
        m_seam->savePaths = {Path("copy.zip").toStdString()};
        Run(ID_FILE_COPYARCHIVE);
        QCOMPARE(m_seam->saveRequests.size(), size_t(2));
        const ScriptedSeam::SaveRequest& asked = m_seam->saveRequests[1];
        QCOMPARE(asked.title, std::string("Create New Archive..."));
        QCOMPARE(asked.initialName, std::string("archive1"));
        QCOMPARE(asked.defaultExtension, std::string("zip"));
        QCOMPARE(asked.filter, std::string("All Files (*.zip)|*.zip|"));
        QCOMPARE(ReadFile(Path("copy.zip")), m_bytes);
        QVERIFY(m_doc->Root());
        QCOMPARE(m_doc->ArchivePath(), m_archive.toStdString());
        QVERIFY(m_hints->hints.empty());
        QVERIFY(m_seam->messages.empty());
    }

    void moveReopensAtTheNewPlaceAndReplacesAFileThere()
    {
        QVERIFY(QDir().mkpath(Path("sub")));
        QVERIFY(WriteFile(Path("sub/b.zip"), "older file"));
        m_seam->savePaths = {Path("sub/b.zip").toStdString()};
        Run(ID_FILE_MOVEARCHIVE);
        QVERIFY(!QFileInfo::exists(m_archive));
        QCOMPARE(ReadFile(Path("sub/b.zip")), m_bytes);
        QCOMPARE(m_doc->ArchivePath(), Path("sub/b.zip").toStdString());
        QVERIFY(m_doc->Root() && m_doc->Root()->FindChildNoCase("docs"));
        QCOMPARE(m_hints->hints, std::vector<int>{hintArchiveChanged});
        QVERIFY(m_seam->messages.empty());
    }

    void moveAcrossFileSystemsCopiesThenRemoves()
    {
        // /dev/shm is a tmpfs; the test's folder is usually elsewhere.
        QTemporaryDir other(QStringLiteral("/dev/shm/kestrune-XXXXXX"));
        if (!other.isValid())
            QSKIP("no /dev/shm to move to");
        struct stat here {}, there {};
        QVERIFY(::stat(m_folder.toLocal8Bit().constData(), &here) == 0);
        QVERIFY(::stat(other.path().toLocal8Bit().constData(), &there) == 0);
        if (here.st_dev == there.st_dev)
            QSKIP("/dev/shm is on the same file system as the temporary folder");
        const QString target = other.filePath("moved.zip");
        m_seam->savePaths = {target.toStdString()};
        Run(ID_FILE_MOVEARCHIVE);
        QVERIFY(m_seam->messages.empty());
        QVERIFY(!QFileInfo::exists(m_archive));
        QCOMPARE(ReadFile(target), m_bytes);
        QCOMPARE(m_doc->ArchivePath(), target.toStdString());
        QVERIFY(m_doc->Root());
    }

    void failedMoveNamesTheFileAndLeavesTheArchiveClosed()
    {
        const QString target = Path("missing/b.zip");
        m_seam->savePaths = {target.toStdString()};
        Run(ID_FILE_MOVEARCHIVE);
        QCOMPARE(m_seam->messages.size(), size_t(1));
        QCOMPARE(m_seam->messages[0].caption, std::string("Error Moving File"));
        QCOMPARE(m_seam->messages[0].icon, int(CUserSeam::iconStop));
        QCOMPARE(m_seam->messages[0].text, "Cannot move " + m_archive.toStdString() + " to " + target.toStdString() +
                                               ".\n" + m_archive.toStdString() + ": No such file or directory");
        QVERIFY(!m_doc->Root());
        QCOMPARE(ReadFile(m_archive), m_bytes);
        // The views let go of the freed tree.
        QCOMPARE(m_hints->hints, std::vector<int>{hintArchiveChanged});
    }

    void renameCases()
    {
        // Cancel and an unchanged name do nothing; the dialog shows the current name twice.
        QCOMPARE(Rename(QString()), QString("a.zip|a.zip"));
        QCOMPARE(Rename("a.zip"), QString("a.zip|a.zip"));
        QVERIFY(m_doc->Root());
        QVERIFY(m_hints->hints.empty());

        // Only the letter case changes: still a rename, and the archive opens under the new name.
        Rename("A.zip");
        QCOMPARE(m_doc->ArchivePath(), Path("A.zip").toStdString());
        QVERIFY(m_doc->Root());
        QVERIFY(QFileInfo::exists(Path("A.zip")) && !QFileInfo::exists(m_archive));
        QCOMPARE(m_hints->hints, std::vector<int>{hintArchiveChanged});
        QVERIFY(m_seam->messages.empty());

        // A name that is taken: the error names it, the other file is kept and the archive stays closed.
        QVERIFY(WriteFile(Path("taken.zip"), "other"));
        m_hints->hints.clear();
        QCOMPARE(Rename("taken.zip"), QString("A.zip|A.zip"));
        QCOMPARE(m_seam->messages.size(), size_t(1));
        QCOMPARE(m_seam->messages[0].caption, std::string("Error Renaming File"));
        QCOMPARE(m_seam->messages[0].text, "Cannot rename A.zip to taken.zip.\n" + Path("taken.zip").toStdString() +
                                               ": A file with this name already exists");
        QCOMPARE(ReadFile(Path("taken.zip")), QByteArray("other"));
        QCOMPARE(ReadFile(Path("A.zip")), m_bytes);
        QVERIFY(!m_doc->Root());
        QCOMPARE(m_hints->hints, std::vector<int>{hintArchiveChanged});
        Run(ID_FILE_RENAMEARCHIVE); // closed now: nothing is asked
        QCOMPARE(m_seam->messages.size(), size_t(1));
    }

    void deleteAsksThenRemovesForGood()
    {
        m_seam->answers = {CUserSeam::answerCancel};
        Run(ID_FILE_DELETEARCHIVE);
        QVERIFY(QFileInfo::exists(m_archive));
        QVERIFY(m_doc->Root());

        m_seam->answers = {CUserSeam::answerOk};
        Run(ID_FILE_DELETEARCHIVE);
        QCOMPARE(m_seam->Texts(), std::vector<std::string>(2, "Do you really want to Delete this archive ?"));
        QCOMPARE(m_seam->messages[1].buttons, int(CUserSeam::buttonsOkCancel));
        QVERIFY(!QFileInfo::exists(m_archive));
        QVERIFY(!m_doc->Root());
        QCOMPARE(m_doc->ArchivePath(), m_archive.toStdString());
        QCOMPARE(m_hints->hints, std::vector<int>{hintArchiveChanged});
    }
};

static RegisterViewTest<ToolArchiveFileTest> registered;

#include "ToolArchiveFileTest.moc"
