// Opening an entry with a desktop application: the private copy, the watch and the update of the entry.
#include "OpFixture.h"

#include "ArchiveScratch.h"
#include "EntryOpener.h"

#include "DocumentRefresh.h"

#include <QDir>
#include <QFileInfo>

class EntryOpenerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_archive;
    std::unique_ptr<ScriptedSeam> m_seam;
    std::unique_ptr<CKestruneDoc> m_doc;
    std::unique_ptr<CArchiveScratch> m_scratch;
    std::vector<std::pair<QString, QString>> m_started; // path, program
    bool m_starts = true;

    int IndexOf(const std::string& name)
    {
        EntryInfo info;
        for (uint32_t i = 0; i < m_doc->Engine().GetEntryCount(); ++i)
            if (m_doc->Engine().GetEntryInfo(i, info) && info.fileName == name)
                return int(i);
        return -1;
    }
    std::string Content(const std::string& name)
    {
        std::vector<uint8_t> data;
        m_doc->EngineToChange().ExtractEntryToMemory(uint32_t(IndexOf(name)), data);
        return std::string(data.begin(), data.end());
    }

private slots:
    void init()
    {
        m_archive = m_dir.filePath(QStringLiteral("open.zip"));
        QFile::remove(m_archive);
        QVERIFY(MakeArchiveWithPython(m_archive, QStringLiteral("import sys, zipfile\n"
                                                                "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                                "    z.writestr('docs/a.txt', 'alpha')\n"
                                                                "    z.writestr('b.txt', 'beta')\n")));
        m_seam = std::make_unique<ScriptedSeam>();
        m_doc = std::make_unique<CKestruneDoc>(*m_seam);
        QVERIFY(m_doc->OpenArchive(m_archive.toStdString()));
        m_scratch = std::make_unique<CArchiveScratch>();
        m_scratch->Attach(*m_doc);
        m_started.clear();
        m_starts = true;
        CEntryOpener::TestHook() = [this](const QString& path, const QString& program) {
            m_started.emplace_back(path, program);
            return m_starts;
        };
    }
    void cleanup()
    {
        CEntryOpener::TestHook() = nullptr;
        m_scratch.reset();
        m_doc.reset();
        m_seam.reset();
    }

    void anEntryOpensFromAPrivateCopy()
    {
        CEntryOpener opener(*m_scratch);
        QVERIFY(opener.Open(*m_doc, nullptr, uint32_t(IndexOf("docs/a.txt")), QStringLiteral("kate")));
        QCOMPARE(m_started.size(), size_t(1));
        QVERIFY2(m_started[0].first.startsWith(m_scratch->Root() + "/") && m_started[0].first.endsWith("/docs/a.txt"),
                 qPrintable(m_started[0].first));
        QCOMPARE(m_started[0].second, QStringLiteral("kate"));
        QCOMPARE(ReadFile(m_started[0].first), QByteArray("alpha"));
        // Only the user may look into the folder of the copies.
        QCOMPARE(QFileInfo(m_scratch->Root()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
        QVERIFY(m_seam->messages.empty()); // no end message for a clean extract

        m_starts = false;
        QVERIFY(!opener.Open(*m_doc, nullptr, uint32_t(IndexOf("b.txt"))));
        QCOMPARE(m_seam->Texts(), std::vector<std::string>{"No application could open 'b.txt'"});
    }

    void aChangedCopyUpdatesTheEntryWhenTheUserSaysYes()
    {
        CEntryOpener opener(*m_scratch);
        QVERIFY(opener.Open(*m_doc, nullptr, uint32_t(IndexOf("docs/a.txt"))));
        const QString copy = m_started.at(0).first;

        opener.CheckChangesNow(); // nothing changed: nothing asked
        QVERIFY(m_seam->messages.empty());

        QVERIFY(WriteFile(copy, QByteArray("alpha, kept out")));
        m_seam->answers = {CUserSeam::answerNo};
        opener.CheckChangesNow();
        QCOMPARE(m_seam->Texts(), std::vector<std::string>{"Update 'docs/a.txt' in the archive?"});
        QCOMPARE(Content("docs/a.txt"), std::string("alpha"));

        QVERIFY(WriteFile(copy, QByteArray("alpha, edited")));
        m_seam->messages.clear();
        m_seam->answers = {CUserSeam::answerYes};
        opener.CheckChangesNow();
        QCOMPARE(m_seam->Texts(), std::vector<std::string>{"Update 'docs/a.txt' in the archive?"});
        QCOMPARE(m_doc->Engine().GetEntryCount(), 2u);
        QCOMPARE(Content("docs/a.txt"), std::string("alpha, edited"));
    }

    void theCopiesGoWhenTheArchiveCloses()
    {
        CEntryOpener opener(*m_scratch);
        QVERIFY(opener.Open(*m_doc, nullptr, uint32_t(IndexOf("b.txt"))));
        const QString copies = m_scratch->Root();
        QVERIFY(QFileInfo::exists(m_started.at(0).first));

        // Reading the same archive again (after an add or delete) keeps them.
        QVERIFY(ReopenArchive(*m_doc));
        QVERIFY(QFileInfo::exists(m_started.at(0).first));

        // Another archive: the last one's copies are gone, and so is their watch.
        const QString other = m_dir.filePath(QStringLiteral("other.zip"));
        QFile::remove(other);
        QVERIFY(QFile::copy(m_archive, other));
        QVERIFY(m_doc->OnOpenDocument(other.toStdString()));
        QVERIFY(!QFileInfo::exists(copies));
        QVERIFY(opener.Open(*m_doc, nullptr, uint32_t(IndexOf("b.txt"))));
        QVERIFY(m_scratch->Root() != copies);

        // Closed (File > Close): gone too.
        const QString second = m_scratch->Root();
        m_doc->CloseArchive();
        m_doc->UpdateAllViews(nullptr, hintArchiveChanged);
        QVERIFY(!QFileInfo::exists(second));
        opener.CheckChangesNow(); // nothing is left to ask about
        QVERIFY(m_seam->messages.empty());
    }

    void anEncryptedEntryAsksForThePassword()
    {
        const QString locked = m_dir.filePath(QStringLiteral("locked.zip"));
        QFile::remove(locked);
        QVERIFY(WriteFile(m_dir.filePath(QStringLiteral("secret.txt")), QByteArray("hidden words")));
        QVERIFY(AddEncryptedWithZip(locked, m_dir.filePath(QStringLiteral("secret.txt")), QStringLiteral("pw")));
        QVERIFY(m_doc->OnOpenDocument(locked.toStdString()));
        CEntryOpener opener(*m_scratch);

        ScriptedPasswords passwords;
        passwords.answers = {ScriptedPasswords::cancel};
        QVERIFY(!opener.Open(*m_doc, nullptr, uint32_t(IndexOf("secret.txt"))));
        QVERIFY(m_started.empty()); // no password, nothing opened

        passwords.answers = {"pw"};
        QVERIFY(opener.Open(*m_doc, nullptr, uint32_t(IndexOf("secret.txt"))));
        QCOMPARE(passwords.askedFor.size(), size_t(2));
        QCOMPARE(ReadFile(m_started.at(0).first), QByteArray("hidden words"));
    }
};

static RegisterViewTest<EntryOpenerTest> registered;

#include "EntryOpenerTest.moc"
