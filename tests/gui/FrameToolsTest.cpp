// The frame's tool commands: the HTML file list and the self-extractor through their save dialogs,
// and a failed write that leaves the archive open and says why.
#include "ViewFixture.h"

#include "ArchiveTools.h"

#include <QFile>
#include <QFileInfo>

class FrameToolsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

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

    void sfxIsStubThenArchiveAndTheArchiveStaysOpen()
    {
        ScriptedSeam seam;
        CKestruneDoc doc(seam);
        QVERIFY(doc.OpenArchive(m_path.toStdString()));
        CArchiveTools tools(doc);
        const QString out = m_dir.filePath(QStringLiteral("tools.run"));
        seam.savePaths.push_back(out.toStdString());
        tools.CreateSfx(nullptr);
        const QByteArray archive = Read(m_path);
        const QByteArray sfx = Read(out);
        QVERIFY(sfx.size() > archive.size());
        QVERIFY(sfx.endsWith(archive));
        QVERIFY(QFileInfo(out).isExecutable());
        QVERIFY(doc.Root() != nullptr);

        seam.savePaths.push_back(m_dir.filePath(QStringLiteral("missing/folder/x.run")).toStdString());
        tools.CreateSfx(nullptr);
        QCOMPARE(seam.messages.size(), size_t(1));
        QVERIFY(doc.Root() != nullptr); // the failed write did not leave the archive closed
    }
};

static RegisterViewTest<FrameToolsTest> registered;

#include "FrameToolsTest.moc"
