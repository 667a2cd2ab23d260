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
#include <unistd.h>

namespace {

// What the document tells the lists that follow the archive's file.
struct FileEvents : CArchiveFileListener {
    std::vector<std::string> events;
    void OnArchiveFileMoved(const std::string& from, const std::string& to) override
    {
        events.push_back("moved " + from + " -> " + to);
    }
    void OnArchiveFileDeleted(const std::string& path) override { events.push_back("deleted " + path); }
};

} // namespace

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
    FileEvents m_events;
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

    void renameDialogIsWideEnoughForItsCaption_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("small") << 7;
        QTest::newRow("usual") << 10;
        QTest::newRow("large") << 20;
        QTest::newRow("very large") << 32;
    }
    void renameDialogIsWideEnoughForItsCaption()
    {
        QFETCH(int, points);
        const QFont before = QApplication::font();
        QFont font = before;
        font.setPointSize(points);
        QApplication::setFont(font);
        CRenameDlg dlg;
        dlg.show();
        const int shown = dlg.width();
        dlg.close();
        QApplication::setFont(before);

        QFont bold = font;
        bold.setBold(true);
        // The caption in a bold title-bar font, with room at least for the close button and the icon.
        const int needed = QFontMetrics(bold).horizontalAdvance("Choose a new file name") +
                           2 * QFontMetrics(bold).height();
        QVERIFY2(shown >= needed, qPrintable(QString("%1 < %2").arg(shown).arg(needed)));
    }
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
        m_events.events.clear();
        m_doc->AddFileListener(&m_events);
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
        QVERIFY(m_events.events.empty()); // a copy leaves the lists naming the archive alone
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
        QCOMPARE(m_events.events, std::vector<std::string>{"moved " + m_archive.toStdString() + " -> " +
                                                           Path("sub/b.zip").toStdString()});
    }

    void moveIntoAFolderKeepsTheNameAndReopensThere()
    {
        QVERIFY(QDir().mkpath(Path("sub")));
        m_seam->savePaths = {Path("sub").toStdString()};
        Run(ID_FILE_MOVEARCHIVE);
        QVERIFY(m_seam->messages.empty());
        QCOMPARE(ReadFile(Path("sub/a.zip")), m_bytes);
        QCOMPARE(m_doc->ArchivePath(), Path("sub/a.zip").toStdString());
        QVERIFY(m_doc->Root());
        QCOMPARE(m_events.events, std::vector<std::string>{"moved " + m_archive.toStdString() + " -> " +
                                                           Path("sub/a.zip").toStdString()});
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

    void failedMoveOrRenameLeavesTheArchiveOpenAsItWas()
    {
        QVERIFY(WriteFile(Path("taken.zip"), "other"));
        QVERIFY(WriteFile(Path("blocker"), "a file, not a folder"));
        const std::string archive = m_archive.toStdString();
        struct Case {
            int command;
            QString target; // the save dialog's answer, or the name typed for a rename
            std::string caption, text;
        };
        std::vector<Case> cases = {
            {ID_FILE_MOVEARCHIVE, Path("missing/b.zip"), "Error Moving File",
             "Cannot move " + archive + " to " + Path("missing/b.zip").toStdString() + ".\n" + archive +
                 ": No such file or directory"},
            {ID_FILE_MOVEARCHIVE, Path("blocker/b.zip"), "Error Moving File",
             "Cannot move " + archive + " to " + Path("blocker/b.zip").toStdString() + ".\n" + archive +
                 ": Not a directory"},
            {ID_FILE_RENAMEARCHIVE, "taken.zip", "Error Renaming File",
             "Cannot rename a.zip to taken.zip.\n" + Path("taken.zip").toStdString() +
                 ": A file with this name already exists"},
            {ID_FILE_RENAMEARCHIVE, "", "Error Renaming File",
             "Cannot rename a.zip.\n" + archive + ": A new name is needed: the name is empty"},
            {ID_FILE_RENAMEARCHIVE, "sub/b.zip", "Error Renaming File",
             "Cannot rename a.zip to sub/b.zip.\n" + Path("sub/b.zip").toStdString() +
                 ": The new name must be a plain file name without '/'"},
        };
        // Permissions do not stop root, so a read-only folder only fails for others.
        if (::geteuid() != 0) {
            QVERIFY(QDir().mkpath(Path("locked")));
            QVERIFY(QFile(Path("locked")).setPermissions(QFile::ReadOwner | QFile::ExeOwner));
            cases.push_back({ID_FILE_MOVEARCHIVE, Path("locked/b.zip"), "Error Moving File",
                             "Cannot move " + archive + " to " + Path("locked/b.zip").toStdString() + ".\n" +
                                 archive + ": Permission denied"});
        }
        // The view shows the docs folder; it must still show it afterwards.
        CFolderNode* const root = m_doc->Root();
        CFolderNode* const docs = root->FindChildNoCase("docs");
        for (const Case& c : cases) {
            m_doc->SetCurrentFolder(docs);
            m_seam->messages.clear();
            if (c.command == ID_FILE_MOVEARCHIVE) {
                m_seam->savePaths = {c.target.toStdString()};
                Run(c.command);
            } else {
                Rename(c.target);
            }
            QCOMPARE(m_seam->messages.size(), size_t(1));
            QCOMPARE(m_seam->messages[0].caption, c.caption);
            QCOMPARE(m_seam->messages[0].icon, int(CUserSeam::iconStop));
            QCOMPARE(m_seam->messages[0].text, c.text);
            QCOMPARE(m_doc->Root(), root);
            QCOMPARE(m_doc->CurrentFolder(), docs);
            QCOMPARE(m_doc->ArchivePath(), archive);
            QCOMPARE(m_doc->Engine().GetEntryCount(), uint32_t(1));
            QCOMPARE(ReadFile(m_archive), m_bytes);
        }
        QVERIFY(m_hints->hints.empty());
        QVERIFY(m_events.events.empty());
        QCOMPARE(ReadFile(Path("taken.zip")), QByteArray("other"));
        QFile(Path("locked")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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

        QCOMPARE(m_events.events, std::vector<std::string>{"moved " + m_archive.toStdString() + " -> " +
                                                           Path("A.zip").toStdString()});
    }

    void deleteAsksThenRemovesForGood()
    {
        m_seam->answers = {CUserSeam::answerCancel};
        Run(ID_FILE_DELETEARCHIVE);
        QVERIFY(QFileInfo::exists(m_archive));
        QVERIFY(m_doc->Root());

        m_seam->answers = {CUserSeam::answerOk};
        Run(ID_FILE_DELETEARCHIVE);
        QCOMPARE(m_seam->Texts(), std::vector<std::string>(2, "Do you really want to Delete this archive ?\n\n" +
                                                                  m_archive.toStdString()));
        QCOMPARE(m_seam->messages[1].buttons, int(CUserSeam::buttonsOkCancel | CUserSeam::defaultDecline));
        QVERIFY(!QFileInfo::exists(m_archive));
        QVERIFY(!m_doc->Root());
        QCOMPARE(m_doc->ArchivePath(), m_archive.toStdString());
        QCOMPARE(m_hints->hints, std::vector<int>{hintArchiveChanged});
        QCOMPARE(m_events.events, std::vector<std::string>{"deleted " + m_archive.toStdString()});
    }
};

static RegisterViewTest<ToolArchiveFileTest> registered;

#include "ToolArchiveFileTest.moc"
