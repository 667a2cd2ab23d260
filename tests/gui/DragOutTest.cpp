// Rows dragged out of the contents list: the drag carries file URLs of copies extracted into the archive's
// private folder, with their paths below the folder shown, and asks for the password of encrypted rows.
#include "OpFixture.h"

#include "ArchiveOperations.h"
#include "ArchiveScratch.h"
#include "ContentsModel.h"
#include "KestruneView.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QTreeView>

class DragOutTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedSeam> m_seam;
    std::unique_ptr<CKestruneDoc> m_doc;
    std::unique_ptr<CArchiveOperations> m_ops;
    std::unique_ptr<CKestruneView> m_view;

    void Open(const QString& archive)
    {
        QVERIFY(m_doc->OpenArchive(archive.toStdString()));
        m_doc->SetCurrentFolder(m_doc->Root());
        m_doc->UpdateAllViews(nullptr, hintShowFolder);
    }
    QModelIndexList Rows(std::initializer_list<const char*> names) const
    {
        QModelIndexList indexes;
        CContentsModel* model = m_view->Model();
        for (const char* name : names)
            for (int r = 0; r < model->RowCount(); ++r)
                if (model->RowAt(r).name == name)
                    for (int c = 0; c < model->columnCount(); ++c) // a view hands over every cell of a row
                        indexes << model->index(r, c);
        return indexes;
    }
    QList<QUrl> Drag(std::initializer_list<const char*> names)
    {
        std::unique_ptr<QMimeData> data(m_view->Model()->mimeData(Rows(names)));
        return data ? data->urls() : QList<QUrl>();
    }

private slots:
    void init()
    {
        m_seam = std::make_unique<ScriptedSeam>();
        m_doc = std::make_unique<CKestruneDoc>(*m_seam);
        m_ops = std::make_unique<CArchiveOperations>();
        m_ops->Attach(*m_doc);
        m_view = std::make_unique<CKestruneView>(*m_doc);
        m_view->SetOperationsHost(m_ops.get());
    }
    void cleanup()
    {
        m_view.reset();
        m_ops.reset();
        m_doc.reset();
        m_seam.reset();
    }

    void draggedRowsAreFilesWithTheirTreesBelowTheFolderShown()
    {
        const QString archive = m_dir.filePath(QStringLiteral("drag.zip"));
        QVERIFY(MakeArchiveWithPython(archive, QStringLiteral("import sys, zipfile\n"
                                                              "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                              "    z.writestr('top.txt', 'top')\n"
                                                              "    z.writestr('docs/a.txt', 'alpha')\n"
                                                              "    z.writestr('docs/sub/b.txt', 'beta')\n"
                                                              "    z.writestr('docs/sub/deep/c.txt', 'gamma')\n")));
        Open(archive);
        m_view->OpenRow(0); // docs
        QCOMPARE(QString::fromStdString(m_doc->CurrentFolder()->Name()), QStringLiteral("docs"));

        const QList<QUrl> urls = Drag({"sub", "a.txt"});
        QCOMPARE(urls.size(), 2);
        const QString sub = urls[0].toLocalFile();
        const QString a = urls[1].toLocalFile();
        // Only what was dragged: the folder with everything below it, the file beside it, nothing above.
        QVERIFY2(sub.startsWith(m_ops->Scratch().Root() + "/") && sub.endsWith("/docs/sub"), qPrintable(sub));
        QCOMPARE(QFileInfo(a).absolutePath(), QFileInfo(sub).absolutePath());
        QCOMPARE(ReadFile(a), QByteArray("alpha"));
        QCOMPARE(ReadFile(sub + "/b.txt"), QByteArray("beta"));
        QCOMPARE(ReadFile(sub + "/deep/c.txt"), QByteArray("gamma"));
        QVERIFY(!QFileInfo::exists(QFileInfo(sub).absolutePath() + "/../top.txt"));
        QVERIFY(m_seam->messages.empty()); // a clean extract says nothing

        // A second drag of the same row gets its own copy; the first one is not overwritten under a drop.
        const QList<QUrl> again = Drag({"a.txt"});
        QCOMPARE(again.size(), 1);
        QVERIFY(again[0] != urls[1]);

        // The copies go with the archive.
        const QString root = m_ops->Scratch().Root();
        m_doc->CloseArchive();
        m_doc->UpdateAllViews(nullptr, hintArchiveChanged);
        QVERIFY(!QFileInfo::exists(root));
    }

    void encryptedRowsAskForThePassword()
    {
        const QString archive = m_dir.filePath(QStringLiteral("locked.zip"));
        QVERIFY(WriteFile(m_dir.filePath(QStringLiteral("secret.txt")), QByteArray("hidden")));
        QVERIFY(AddEncryptedWithZip(archive, m_dir.filePath(QStringLiteral("secret.txt")), QStringLiteral("pw")));
        Open(archive);

        ScriptedPasswords passwords;
        passwords.answers = {ScriptedPasswords::cancel};
        QVERIFY(Drag({"secret.txt"}).isEmpty()); // no password: nothing to drag
        passwords.answers = {"pw"};
        const QList<QUrl> urls = Drag({"secret.txt"});
        QCOMPARE(urls.size(), 1);
        QCOMPARE(ReadFile(urls[0].toLocalFile()), QByteArray("hidden"));
        QCOMPARE(passwords.askedFor, (std::vector<std::string>{"secret.txt", "secret.txt"}));
    }
};

static RegisterViewTest<DragOutTest> registered;

#include "DragOutTest.moc"
