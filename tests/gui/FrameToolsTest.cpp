// The frame's tool commands: the HTML file list and the self-extractor through their save dialogs, a
// failed write that leaves the archive open and says why, and a folder backup from the window.
#include "OpFixture.h"

#include "ArchiveTools.h"
#include "ZipEngine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

namespace {

// Records, with every message, what the progress dialog showed at that moment (its caption and bar).
struct ProgressWatchingSeam : ScriptedSeam {
    std::vector<QString> captions;
    std::vector<int> bars;
    int MessageBox(const std::string& text, const std::string& caption, int buttons, int icon) override
    {
        auto* dlg = qobject_cast<COperationDlg*>(QApplication::activeModalWidget());
        captions.push_back(dlg ? dlg->windowTitle() : QString());
        bars.push_back(dlg ? dlg->BarValue() : -1);
        return ScriptedSeam::MessageBox(text, caption, buttons, icon);
    }
};

// Entry name -> bytes ("" for folders), read with an engine of its own.
std::map<std::string, QByteArray> ArchiveContents(const QString& path)
{
    std::map<std::string, QByteArray> out;
    CZipEngine engine;
    engine.Open(path.toStdString(), CZipEngine::zipOpenReadOnly);
    EntryInfo info;
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
        if (!engine.GetEntryInfo(i, info))
            continue;
        std::vector<uint8_t> data;
        if (!info.isFolder)
            engine.ExtractEntryToMemory(i, data);
        out[info.fileName] = QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    }
    engine.Close(CZipEngine::afterAbandon);
    return out;
}

} // namespace

class FrameToolsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

    void cleanup() { CFolderPicker::TestHook() = nullptr; }

    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("tools.zip"));
        QVERIFY(MakeArchiveWithPython(m_path, QStringLiteral("import sys, zipfile\n"
                                                             "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                             "    z.writestr('a&b.txt', b'1' * 100)\n"
                                                             "    z.writestr('docs/c.txt', b'2')\n")));
    }

    void htmlListIsWrittenWhereTheDialogSays()
    {
        ScriptedSeam seam;
        CKestruneDoc doc(seam);
        QVERIFY(doc.OpenArchive(m_path.toStdString()));
        CArchiveTools tools(doc);
        const QString out = m_dir.filePath(QStringLiteral("list.htm"));
        seam.savePaths.push_back(out.toStdString());
        tools.ExportHtmlList(nullptr);
        const QByteArray page = Read(out);
        QVERIFY(page.contains("<title>Kestrune 1.0 - tools.zip</title>"));
        QVERIFY(page.contains("a&amp;b.txt"));
        QVERIFY(seam.messages.empty());

        seam.savePaths.push_back(std::string()); // Cancel writes nothing
        tools.ExportHtmlList(nullptr);
        QCOMPARE(seam.saveRequests.back().title, std::string("Save Files List..."));
    }

    void testFromTheFrameNamesTheDamagedEntry()
    {
        // One sound entry and one whose stored bytes were changed after the archive was written.
        const QString damaged = m_dir.filePath(QStringLiteral("damaged.zip"));
        QVERIFY(MakeArchiveWithPython(damaged, QStringLiteral("import sys, zipfile\n"
                                                              "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                              "    z.writestr('good.txt', b'GOODDATA')\n"
                                                              "    z.writestr('bad.txt', b'BADDATA')\n")));
        QByteArray bytes = Read(damaged);
        const qsizetype at = bytes.indexOf("BADDATA");
        QVERIFY(at > 0);
        bytes[at] = 'X';
        QVERIFY(WriteFile(damaged, bytes));

        ProgressWatchingSeam seam;
        CKestruneDoc doc(seam);
        QVERIFY(doc.OpenArchive(damaged.toStdString()));
        CArchiveTools tools(doc);
        tools.TestArchive(nullptr);

        QCOMPARE(seam.captions.size(), size_t(1));
        QCOMPARE(seam.captions[0], QString("Testing ..."));
        const std::string text = seam.Texts().at(0);
        QVERIFY2(text.find("Operation done with errors: 1 item failed") == 0, text.c_str());
        QVERIFY2(text.find("bad.txt: ") != std::string::npos, text.c_str());
        QVERIFY2(text.find("good.txt") == std::string::npos, text.c_str());
        QVERIFY(doc.Root()); // testing leaves the archive open as it was
    }

    void sfxIsStubThenArchiveAndTheArchiveStaysOpen()
    {
        ScriptedSeam seam;
        CKestruneDoc doc(seam);
        QVERIFY(doc.OpenArchive(m_path.toStdString()));
        CArchiveTools tools(doc);
        const QString out = m_dir.filePath(QStringLiteral("tools.run"));
        seam.savePaths.push_back(out.toStdString());
        tools.CreateSfx(nullptr);
        // Proposed beside the archive under its name, no ".exe", and any file may be chosen.
        QCOMPARE(seam.saveRequests.size(), size_t(1));
        QCOMPARE(seam.saveRequests[0].initialName, m_dir.filePath(QStringLiteral("tools")).toStdString());
        QCOMPARE(seam.saveRequests[0].defaultExtension, std::string());
        QCOMPARE(seam.saveRequests[0].filter, std::string("All Files (*)|*|"));
        const QByteArray archive = Read(m_path);
        const QByteArray sfx = Read(out);
        QVERIFY(sfx.size() > archive.size());
        // The archive follows the stub, its entries byte for byte (only the offsets in its directory moved).
        const qsizetype stub = sfx.size() - archive.size();
        QVERIFY(stub > 0);
        const qsizetype firstRecord = archive.indexOf(QByteArray("PK\x01\x02", 4));
        QVERIFY(firstRecord > 0);
        QCOMPARE(sfx.mid(stub, firstRecord), archive.left(firstRecord));
        QVERIFY(QFileInfo(out).isExecutable());
        QVERIFY(doc.Root() != nullptr);

        seam.savePaths.push_back(m_dir.filePath(QStringLiteral("missing/folder/x.run")).toStdString());
        tools.CreateSfx(nullptr);
        QCOMPARE(seam.messages.size(), size_t(1));
        QVERIFY(doc.Root() != nullptr); // the failed write did not leave the archive closed
    }

    void backupPacksTheFolderAndLeavesTheDocumentAlone()
    {
        // A nested tree under its canonical path (the stored names are the full paths).
        const QString src = QFileInfo(m_dir.path()).canonicalFilePath() + "/src";
        QVERIFY(QDir().mkpath(src + "/sub/deep") && QDir().mkpath(src + "/empty"));
        QVERIFY(WriteFile(src + "/top.txt", "top"));
        const QByteArray zeros(300000, '\0');
        QVERIFY(WriteFile(src + "/sub/deep/zeros.bin", zeros));

        ProgressWatchingSeam seam;
        CKestruneDoc doc(seam);
        QVERIFY(doc.OpenArchive(m_path.toStdString()));
        const CFolderNode* root = doc.Root();
        HintRecorder hints(doc);
        CArchiveTools tools(doc);
        std::vector<std::string> picked;
        CFolderPicker::TestHook() = [&](const std::string& title, const std::string& initial) {
            picked.push_back(title + "|" + initial);
            return src.toStdString();
        };
        ScriptedPasswords passwords;
        const QString out = m_dir.filePath(QStringLiteral("backup.zip"));
        QVERIFY(WriteFile(out, "an older file that the backup replaces"));
        seam.savePaths.push_back(out.toStdString());
        tools.BackupFolder(nullptr);

        QCOMPARE(picked, std::vector<std::string>{"Choose a folder to backup|"});
        QCOMPARE(seam.saveRequests.size(), size_t(1));
        QCOMPARE(seam.saveRequests[0].title, std::string("Where do you want to save output..."));
        QCOMPARE(seam.saveRequests[0].initialName, std::string("backup1"));
        QCOMPARE(seam.saveRequests[0].defaultExtension, std::string("zip"));
        QCOMPARE(seam.saveRequests[0].filter, std::string("All Files (*.zip)|*.zip|"));
        QCOMPARE(seam.Texts(), std::vector<std::string>{"Operation done Successful,No errors"});
        QCOMPARE(seam.captions[0], QString("Backup Archive ..."));
        QCOMPARE(seam.bars[0], 100); // the bytes of the backup's own engine moved the bar
        QVERIFY(passwords.askedFor.empty());

        const std::string base = src.mid(1).toStdString();
        const std::map<std::string, QByteArray> expected = {
            {base + "/", ""},           {base + "/top.txt", "top"},         {base + "/sub/", ""},
            {base + "/sub/deep/", ""}, {base + "/sub/deep/zeros.bin", zeros}, {base + "/empty/", ""}};
        QCOMPARE(ArchiveContents(out), expected);

        // The open archive is as it was, and closes normally.
        QCOMPARE(doc.Root(), root);
        QCOMPARE(doc.ArchivePath(), m_path.toStdString());
        QVERIFY(hints.hints.empty());
        doc.CloseArchive();
        QVERIFY(!doc.Root());
    }

    void backupThatStartsNoRun()
    {
        ProgressWatchingSeam seam;
        CKestruneDoc doc(seam);
        CArchiveTools tools(doc);
        CFolderPicker::TestHook() = [](const std::string&, const std::string&) { return std::string(); };
        tools.BackupFolder(nullptr); // no folder: no save dialog
        QVERIFY(seam.saveRequests.empty());

        CFolderPicker::TestHook() = [&](const std::string&, const std::string&) { return m_dir.path().toStdString(); };
        tools.BackupFolder(nullptr); // save dialog cancelled
        QCOMPARE(seam.saveRequests.size(), size_t(1));
        QVERIFY(seam.messages.empty());

        seam.savePaths.push_back(m_dir.filePath(QStringLiteral("missing/b.zip")).toStdString());
        tools.BackupFolder(nullptr);
        QVERIFY(!doc.OpenFailure().empty());
        QCOMPARE(seam.Texts(), std::vector<std::string>{"CANN'T OPEN FILE\n\n" +
                                                        m_dir.filePath(QStringLiteral("missing/b.zip")).toStdString() +
                                                        "\n" + doc.OpenFailure()});
        QCOMPARE(seam.messages[0].caption, std::string("FAILED"));
        QCOMPARE(seam.captions[0], QString()); // no progress dialog was shown
    }
};

static RegisterViewTest<FrameToolsTest> registered;

#include "FrameToolsTest.moc"
