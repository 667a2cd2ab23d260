// The contents list's order under a clicked column header: natural names, values, folders first, reverse,
// the selection kept, and the column remembered for the next list.
#include "ViewFixture.h"

#include "ContentsModel.h"
#include "KestruneView.h"
#include "RowOrder.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QTreeView>

namespace {

// Names in an order no column gives, sizes that differ from the names' order.
const char* const orderScript = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:
    z.writestr('file10.txt', b'x' * 5)
    z.writestr('zdir/a', b'')
    z.writestr('File2.txt', b'x' * 300)
    z.writestr('file1.txt', b'x' * 40)
    z.writestr('adir/b', b'')
    z.writestr('b.bin', b'')
)";

} // namespace

class ContentsOrderTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<ScriptedSeam> m_seam;
    std::unique_ptr<CKestruneDoc> m_doc;
    std::unique_ptr<CKestruneView> m_view;

    QStringList Names() const
    {
        QStringList names;
        for (int r = 0; r < m_view->Model()->RowCount(); ++r)
            names << QString::fromStdString(m_view->Model()->RowAt(r).name);
        return names;
    }
    void MakeView()
    {
        m_view = std::make_unique<CKestruneView>(*m_doc);
        m_doc->SetCurrentFolder(m_doc->Root());
        m_doc->UpdateAllViews(nullptr, hintShowFolder);
    }
    void Click(int column) // as a click on the header does: same column flips, another starts upward
    {
        QHeaderView* header = m_view->DetailsView()->header();
        const bool same = header->sortIndicatorSection() == column;
        header->setSortIndicator(column, same && header->sortIndicatorOrder() == Qt::AscendingOrder
                                             ? Qt::DescendingOrder
                                             : Qt::AscendingOrder);
    }

private slots:
    void initTestCase()
    {
        m_path = m_dir.filePath(QStringLiteral("order.zip"));
        QVERIFY(MakeArchiveWithPython(m_path, QString::fromLatin1(orderScript)));
    }
    void init()
    {
        QSettings().remove(QStringLiteral("Contents"));
        m_seam = std::make_unique<ScriptedSeam>();
        m_doc = std::make_unique<CKestruneDoc>(*m_seam);
        QVERIFY(m_doc->OpenArchive(m_path.toStdString()));
        MakeView();
    }
    void cleanup()
    {
        m_view.reset();
        m_doc.reset();
        QSettings().remove(QStringLiteral("Contents"));
    }

    void naturalCompare()
    {
        const struct {
            const char *a, *b;
            int sign;
        } cases[] = {
            {"file2", "file10", -1}, {"file10", "file9", 1},  {"File1", "file2", -1}, {"a1b2", "a1b10", -1},
            {"x7", "x007", -1},      {"abc", "abd", -1},      {"ab", "abc", -1},      {"same", "same", 0},
            {"Same", "same", -1},    {"9", "10", -1},         {"z", "Ä", -1},
        };
        for (const auto& c : cases) {
            const int got = NaturalCompare(c.a, c.b);
            QVERIFY2((got > 0) - (got < 0) == c.sign, qPrintable(QStringLiteral("%1 vs %2").arg(c.a, c.b)));
            const int back = NaturalCompare(c.b, c.a);
            QCOMPARE((back > 0) - (back < 0), -c.sign);
        }
    }

    void aClickedHeaderSortsFoldersFirstAndAgainReverses()
    {
        // Until a header is clicked: the folders in the order the archive names them, not by name.
        QCOMPARE(Names().mid(0, 2), QStringList({"zdir", "adir"}));
        QCOMPARE(m_view->DetailsView()->header()->sortIndicatorSection(), -1);

        const struct {
            int column;
            QStringList names;
        } clicks[] = {
            {CContentsModel::colName, {"adir", "zdir", "b.bin", "file1.txt", "File2.txt", "file10.txt"}},
            {CContentsModel::colName, {"zdir", "adir", "file10.txt", "File2.txt", "file1.txt", "b.bin"}},
            {CContentsModel::colSize, {"adir", "zdir", "b.bin", "file10.txt", "file1.txt", "File2.txt"}},
            {CContentsModel::colSize, {"adir", "zdir", "File2.txt", "file1.txt", "file10.txt", "b.bin"}},
            {CContentsModel::colType, {"adir", "zdir", "b.bin", "file1.txt", "File2.txt", "file10.txt"}},
        };
        for (const auto& click : clicks) {
            Click(click.column);
            QCOMPARE(Names(), click.names);
        }
    }

    void theSelectionStaysWithItsRowsAndTheColumnIsRemembered()
    {
        const auto select = [this](const char* name) {
            for (int r = 0; r < m_view->Model()->RowCount(); ++r)
                if (m_view->Model()->RowAt(r).name == name)
                    m_view->DetailsView()->selectionModel()->select(
                        m_view->Model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        };
        select("File2.txt");
        select("adir");
        const std::vector<uint32_t> before = Sorted(m_view->CollectSelection());
        Click(CContentsModel::colSize);
        Click(CContentsModel::colSize);
        QCOMPARE(Sorted(m_view->CollectSelection()), before);
        QCOMPARE(m_view->DetailsView()->selectionModel()->selectedRows().size(), 2);

        // A new list (the next start) sorts the same way, and so does every folder it is filled with.
        const QStringList sorted = Names();
        m_view.reset();
        MakeView();
        QCOMPARE(m_view->DetailsView()->header()->sortIndicatorSection(), int(CContentsModel::colSize));
        QCOMPARE(m_view->DetailsView()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(Names(), sorted);
    }
    void theFilterNarrowsTheFolderOrSearchesTheWholeArchive()
    {
        Click(CContentsModel::colName);
        m_view->ShowFilter();
        QVERIFY(m_view->FilterField()->isVisible() || !m_view->isVisible());
        m_view->FilterField()->setText(QStringLiteral("FILE1"));
        QCOMPARE(Names(), QStringList({"file1.txt", "file10.txt"}));

        // Every folder: files named by their paths, so their folders show.
        m_view->FilterField()->setText(QStringLiteral("a"));
        QCOMPARE(Names(), QStringList({"adir"}));
        m_view->WholeArchiveBox()->setChecked(true);
        QCOMPARE(Names(), QStringList({"adir/b", "zdir/a"}));
        m_view->DetailsView()->selectionModel()->select(m_view->Model()->index(1, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EntryInfo info;
        QVERIFY(m_doc->Engine().GetEntryInfo(m_view->CollectSelection().at(0), info));
        QCOMPARE(info.fileName, std::string("zdir/a"));

        // Esc in the field: the folder's rows come back whole.
        QTest::keyClick(m_view->FilterField(), Qt::Key_Escape);
        QVERIFY(m_view->FilterField()->text().isEmpty());
        QCOMPARE(Names(), QStringList({"adir", "zdir", "b.bin", "file1.txt", "File2.txt", "file10.txt"}));
    }
};

static RegisterViewTest<ContentsOrderTest> registered;

#include "ContentsOrderTest.moc"
