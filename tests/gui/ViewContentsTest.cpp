// Contents list: cells read back from a peer-made archive, row order, columns, selection, context menu
// and the hand-over of the five commands.
#include "ViewFixture.h"

#include "ByteSizeText.h"
#include "CommandIds.h"
#include "ContentsModel.h"
#include "KestruneView.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QStyle>
#include <QTreeView>

#include <cstdint>
#include <ctime>
#include <numeric>

#include <zlib.h>

namespace {

// Index order: 0 b.txt, 1 docs/, 2 docs/readme.md, 3 src/main.c, 4 a.txt, 5 empty.bin, 6 big.dat,
// 7 src/lib/util.h, 8 zeta.cfg, 9 m.txt, 10 lock.txt (marked encrypted in its central record).
const char* const archiveScript = R"(
import sys, zipfile
def entry(z, name, data=b'', comment=b'', host=3, attr=None, flags=0):
    zi = zipfile.ZipInfo(name, (2021, 3, 5, 14, 7, 30))
    zi.create_system = host
    zi.external_attr = attr if attr is not None else ((0o40755 << 16) | 0x10 if name.endswith('/') else 0o100644 << 16)
    zi.comment = comment
    z.writestr(zi, data)
    zi.flag_bits |= flags # the central record, written last
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:
    entry(z, 'b.txt', b'hello world\n' * 50)
    entry(z, 'docs/')
    entry(z, 'docs/readme.md', b'# readme\n')
    entry(z, 'src/main.c', b'int main(void) { return 0; }\n')
    entry(z, 'a.txt', b'a', comment=b'c' * 300, host=0, attr=0x21)
    entry(z, 'empty.bin', b'')
    entry(z, 'big.dat', b'x' * 23506)
    entry(z, 'src/lib/util.h', b'#pragma once\n')
    entry(z, 'zeta.cfg', b'z=1\n', host=0, attr=0x06)
    entry(z, 'm.txt', b'm')
    entry(z, 'lock.txt', b'sealed', flags=1)
)";

// Reads the display text through the model's index, the same path a view takes, so the tests
// compare what the user would see.
QString Cell(const CContentsModel& model, int row, int column)
{
    return model.index(row, column).data().toString();
}

// Compares the displayed name exactly and returns the first match, or -1 when the folder shown has
// no such row. Folders are shown without the slash of their zip entry, so "docs" finds the row of
// docs/. Row numbers hold only for the folder shown, so look them up again after each move to
// another folder.
int RowNamed(const CContentsModel& model, const QString& name)
{
    for (int r = 0; r < model.rowCount(); ++r)
        if (Cell(model, r, CContentsModel::colName) == name)
            return r;
    return -1;
}

} // namespace

// The archive is made once for the whole class, while the seam, document, view and host are new
// for every test. Most tests call OpenAndShowRoot first, pick rows by name with SelectRows, run a
// command on the view and then read what the seam and the host recorded.
class ViewContentsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the one fixture archive, inside the temporary directory and so removed with it. The
    // tests share it, and the delete test relies on the host only recording the run: entries and
    // their indexes stay as the script wrote them.
    QString m_path;
    // Answers the document's and view's message boxes from a script and keeps their texts. The
    // document is built on a reference to it, so it has to outlive m_doc.
    std::unique_ptr<ScriptedSeam> m_seam;
    std::unique_ptr<CKestruneDoc> m_doc;
    std::unique_ptr<CKestruneView> m_view;
    // Held by value, with its address given to the view in init. It records the commands handed
    // over: calls holds their names and lists the entry indexes, in the order of the runs.
    RecordingHost m_host;

    // Opens the fixture and shows its root, as the folder tree does on the archive change.
    void OpenAndShowRoot()
    {
        QVERIFY(m_doc->OpenArchive(m_path.toStdString()));
        // The folder is set before the hint goes out, because the hint carries no folder itself:
        // the view takes the one the document holds at that moment.
        m_doc->SetCurrentFolder(m_doc->Root());
        m_doc->UpdateAllViews(nullptr, hintShowFolder);
    }
    int Row(const char* name) const { return RowNamed(*m_view->Model(), QString::fromLatin1(name)); }
    // Replaces the selection rather than adding to it, so an empty list simply clears it. The
    // order of the names does not matter to the commands, which work in row order.
    void SelectRows(std::initializer_list<const char*> names)
    {
        m_view->SelectAll(false);
        // The Rows flag widens each selection from column 0 to the full row. Without it
        // selectedRows() would not count the row, since it reports only rows selected in all
        // columns.
        for (const char* name : names)
            m_view->DetailsView()->selectionModel()->select(
                m_view->Model()->index(Row(name), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private slots:
    // Qt Test runs this once before the first test. If the archive cannot be made, the failure
    // here stops the tests that need it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("fixture.zip"));
        // The script takes the path from sys.argv[1] and stores every entry uncompressed, which is
        // why packed sizes equal sizes in the cell tests.
        QVERIFY(MakeArchiveWithPython(m_path, QString::fromLatin1(archiveScript)));
    }
    // Qt Test runs this before each test. The order follows the references: the document needs the
    // seam, and the view needs the document.
    void init()
    {
        m_seam = std::make_unique<ScriptedSeam>();
        m_doc = std::make_unique<CKestruneDoc>(*m_seam);
        m_view = std::make_unique<CKestruneView>(*m_doc);
        // Assigning a new host drops the calls, lists and callbacks left by the test before, while
        // the address passed to the view stays the same.
        m_host = RecordingHost();
        m_view->SetOperationsHost(&m_host);
    }
    void cleanup()
    {
        // The view refers to the document, so it goes first. The seam stays until the next init
        // replaces it, when no document uses it any more.
        m_view.reset();
        m_doc.reset();
    }

    // The tester is attached while the model is still empty, so it checks the signals of every
    // change: filling the root with 9 rows (2 folders, 7 files), moving to src with 2 rows, and
    // emptying the list again.
    void modelPassesTheModelTester()
    {
        QAbstractItemModelTester tester(m_view->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        OpenAndShowRoot();
        m_view->OpenRow(Row("src"));
        m_doc->CloseArchive();
        // With no current folder the same hint that fills the list has to empty it.
        m_doc->SetCurrentFolder(nullptr);
        m_doc->UpdateAllViews(nullptr, hintShowFolder);
        QCOMPARE(m_view->Model()->rowCount(), 0);
    }

    void headersAlignmentsAndWidths()
    {
        const QStringList headers = {"FILE NAME", "TYPE",       "SIZE", "PACKED SIZE", "RATIO",
                                     "MODIFIED",  "ATTRIBUTES", "CRC",  "COMMENTS"};
        // One flag per header above: only the name, type and comment columns are left-aligned.
        const QList<bool> left = {true, true, false, false, false, false, false, false, true};
        const CContentsModel& model = *m_view->Model();
        QCOMPARE(model.columnCount(), 9);
        const QFontMetrics metrics(m_view->DetailsView()->font());
        for (int c = 0; c < 9; ++c) {
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), headers[c]);
            const int alignment = model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
            // Tests the one bit instead of the whole value, because the role may also carry a
            // vertical alignment flag.
            QCOMPARE(bool(alignment & Qt::AlignLeft), left[c]);
            QVERIFY(m_view->DetailsView()->header()->sectionSize(c) >= metrics.horizontalAdvance(headers[c]));
        }
        // Widths fit the samples: a full date and a 64-bit CRC form.
        QVERIFY(m_view->ColumnWidths()[CContentsModel::colModified] >=
                metrics.horizontalAdvance(QStringLiteral("99 OOO 9999, 99:99:99")));
        QVERIFY(m_view->ColumnWidths()[CContentsModel::colCrc] >=
                metrics.horizontalAdvance(QStringLiteral("0xfffffffffffff")));
    }

    void encryptedFilesCarryALock()
    {
        OpenAndShowRoot();
        const CContentsModel& model = *m_view->Model();
        // The script sets flag bit 0 after the data is written, so it reaches only the central
        // record. The mark must therefore be read from there; the local header and the data
        // themselves are plain.
        const QModelIndex sealed = model.index(Row("lock.txt"), CContentsModel::colName);
        const QModelIndex plain = model.index(Row("m.txt"), CContentsModel::colName);
        QVERIFY(CContentsModel::IsEncrypted(model.RowAt(sealed.row())));
        QVERIFY(!CContentsModel::IsEncrypted(model.RowAt(plain.row())));
        QCOMPARE(sealed.data(Qt::ToolTipRole).toString(), QStringLiteral("Encrypted"));
        QVERIFY(plain.data(Qt::ToolTipRole).isNull());
        // Both are text files: the same picture, with the lock over its lower right corner on one only.
        for (const int side : {16, 32}) {
            const QImage locked = sealed.data(Qt::DecorationRole).value<QIcon>().pixmap(side, side).toImage();
            const QImage open = plain.data(Qt::DecorationRole).value<QIcon>().pixmap(side, side).toImage();
            QCOMPARE(locked.size(), open.size());
            // Counts the pixels that differ inside the area; each comparison adds 0 or 1. QRect's
            // bottom() and right() are the last row and column inside the rectangle, hence the <=
            // in both loops.
            const auto differing = [&](const QRect& area) {
                int count = 0;
                for (int y = area.top(); y <= area.bottom(); ++y)
                    for (int x = area.left(); x <= area.right(); ++x)
                        count += locked.pixel(x, y) != open.pixel(x, y);
                return count;
            };
            // Sizes come from the image and not from side, since an icon may deliver a pixmap of
            // another size than the one asked for.
            const int w = locked.width(), h = locked.height();
            // The lock has to change more than a quarter of the lower right quadrant: at 16 by 16
            // that is over 16 of 64 pixels, at 32 by 32 over 64 of 256. Using w - w / 2 keeps the
            // last column and row in the area for odd sizes.
            QVERIFY2(differing(QRect(w / 2, h / 2, w - w / 2, h - h / 2)) > w * h / 16, qPrintable(QString::number(side)));
            // The upper left third must match exactly, 5 by 5 pixels at size 16, which shows that
            // both icons start from the same base picture.
            QCOMPARE(differing(QRect(0, 0, w / 3, h / 3)), 0);
        }
    }

    // Works on hand-made records without opening the archive, so the widths measured are those the
    // view has right after construction.
    void noValueIsCutOnAFreshStart()
    {
        // The widest values each fixed-form column can show, read through the model's own cell texts:
        // every one fits its column as first measured, with the room the item delegate keeps at the sides.
        std::vector<std::pair<int, EntryInfo>> rows;
        // Every sample starts as a one-byte entry, and fill runs afterwards so that a sample may
        // override that size. The column is kept beside the record to tell which cell to measure.
        const auto add = [&rows](int column, const auto& fill) {
            EntryInfo info;
            info.uncompressedSize = 1;
            fill(info);
            rows.push_back({column, info});
        };
        // Repeats one hex digit eight times, for example 10 gives 0xaaaaaaaa. Digit widths differ
        // between fonts, so trying all sixteen covers the widest one whichever it is.
        for (uint32_t digit = 0; digit < 16; ++digit)
            add(CContentsModel::colCrc, [digit](EntryInfo& i) { i.crc = digit * 0x11111111u; });
        std::vector<uint64_t> sizes = {1023, 1000, UINT64_MAX};
        // Adds sizes one byte below 10, 100 and 1000 of each unit, where the number of digits is
        // about to change: unit 1 with count 10 gives 10239 bytes. In unit 6 only count 10 is
        // used, because 10 << 60 still fits in 64 bits while 100 << 60 does not. With the three
        // above this makes 19 sizes.
        for (int unit = 1; unit <= 6; ++unit)
            for (uint64_t count : {10u, 100u, 1000u})
                if (unit < 6 || count <= 10)
                    sizes.push_back((count << (10 * unit)) - 1);
        for (uint64_t size : sizes) {
            add(CContentsModel::colSize, [size](EntryInfo& i) { i.uncompressedSize = size; });
            add(CContentsModel::colPacked, [size](EntryInfo& i) { i.compressedSize = size; });
        }
        // One byte stored in 29 stands for an entry that grew when packed, so the column must have
        // room for more than 100%.
        add(CContentsModel::colRatio, [](EntryInfo& i) { i.compressedSize = 29, i.uncompressedSize = 1; });
        add(CContentsModel::colRatio, [](EntryInfo& i) { i.compressedSize = 100, i.uncompressedSize = 100; });
        // Month names differ in width, so all twelve are tried. Day 28 exists in each of them, so
        // mktime never rolls a date into the next month.
        for (int month = 0; month < 12; ++month) {
            std::tm local{};
            local.tm_year = 2024 - 1900;
            local.tm_mon = month;
            local.tm_mday = 28;
            local.tm_hour = 23;
            local.tm_min = 58;
            local.tm_sec = 58;
            // A negative value lets mktime work out itself whether daylight saving applies. With a
            // fixed value the hour could shift in some months and the sample would no longer be
            // 23:58:58 local time.
            local.tm_isdst = -1;
            const std::time_t time = std::mktime(&local);
            add(CContentsModel::colModified, [time](EntryInfo& i) { i.modTime = time; });
        }
        // A regular file with all permissions plus the set-user, set-group and sticky bits, a
        // directory, a symbolic link and an ordinary 0644 file, so the type letter and the special
        // permission letters are both measured.
        for (uint32_t mode : {0100777u | 07000u, 0040777u, 0120777u, 0100644u})
            add(CContentsModel::colAttributes, [mode](EntryInfo& i) { i.unixMode = mode; });
        add(CContentsModel::colAttributes,
            [](EntryInfo& i) { i.attributes = attrReadOnly | attrArchive | attrHidden | attrSystem; });

        const CContentsModel& model = *m_view->Model();
        QTreeView* list = m_view->DetailsView();
        const QFontMetrics metrics(list->font());
        // Qt's common style keeps the focus frame margin plus one pixel free on each side of an
        // item's text. A margin of 2, for example, needs 6 extra pixels; text that only just fits
        // without them would be cut with an ellipsis.
        const int sides = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        for (const auto& [column, info] : rows) {
            CContentsModel::Row row;
            row.hasInfo = true;
            row.info = info;
            row.name = "x.bin";
            // CellText picks the column by its header text, so the index is turned into that text
            // first.
            const QString text = model.CellText(row, CContentsModel::HeaderText(column));
            QVERIFY(!text.isEmpty());
            QVERIFY2(list->header()->sectionSize(column) >= metrics.horizontalAdvance(text) + sides,
                     qPrintable(CContentsModel::HeaderText(column) + ": " + text));
        }
    }

    void rowsAreFoldersFirstThenFilesInFileMapOrder()
    {
        OpenAndShowRoot();
        const CContentsModel& model = *m_view->Model();
        QStringList names;
        for (int r = 0; r < model.rowCount(); ++r)
            names << Cell(model, r, CContentsModel::colName);

        QStringList expected = {"docs", "src"}; // child order: as the entries first name them
        // The expected order is taken from the folder's own file map, so the test follows whatever
        // order the map yields instead of fixing one here.
        for (const CFileRecord* file : m_doc->Root()->Files().Ordered())
            expected << QString::fromStdString(file->name);
        QCOMPARE(names, expected);
        // The file-map order is not the alphabetical one here, so a sorted list would fail above.
        QStringList files = names.mid(2);
        QStringList sorted = files;
        sorted.sort();
        QVERIFY(files != sorted);
    }

    void cellsOfFileAndFolderRows()
    {
        OpenAndShowRoot();
        const CContentsModel& model = *m_view->Model();
        const int b = Row("b.txt");
        // The same 12 bytes times 50 that the script writes, 600 in all. The CRC is computed here
        // with zlib, so the cell is checked against a value that does not come from the archive.
        const QByteArray data = QByteArray("hello world\n").repeated(50);
        const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(data.constData()), data.size());
        QCOMPARE(Cell(model, b, CContentsModel::colSize), QStringLiteral("600 bytes"));
        QCOMPARE(Cell(model, b, CContentsModel::colPacked), QStringLiteral("600 bytes"));
        QCOMPARE(Cell(model, b, CContentsModel::colRatio), QStringLiteral("100%"));
        // Zip keeps local date and time fields without a zone, so the text equals the tuple in the
        // script on any machine.
        QCOMPARE(Cell(model, b, CContentsModel::colModified), QStringLiteral("05 Mar 2021, 14:07:30"));
        // Lower-case hex without leading zeros: the field width of 0 adds no padding.
        QCOMPARE(Cell(model, b, CContentsModel::colCrc), QStringLiteral("0x%1").arg(crc, 0, 16));
        QCOMPARE(Cell(model, b, CContentsModel::colComments), QString());
        QVERIFY(!Cell(model, b, CContentsModel::colType).isEmpty());
        QVERIFY(!model.index(b, CContentsModel::colName).data(Qt::DecorationRole).value<QIcon>().isNull());

        // 23506 / 1024 is 22.955, so the text shows that the decimal is cut and not rounded;
        // rounding would give 23.0.
        QCOMPARE(Cell(model, Row("big.dat"), CContentsModel::colSize), QStringLiteral("22.9 KB"));
        // An entry of size 0 has no ratio to compute, so the cell must show 0% instead of dividing
        // by zero.
        QCOMPARE(Cell(model, Row("empty.bin"), CContentsModel::colRatio), QStringLiteral("0%"));
        // A CRC of zero is shown as a bare 0, without the 0x prefix.
        QCOMPARE(Cell(model, Row("empty.bin"), CContentsModel::colCrc), QStringLiteral("0"));

        // Made on Unix: the permissions; made on DOS: the attribute letters.
        QCOMPARE(Cell(model, b, CContentsModel::colAttributes), QStringLiteral("-rw-r--r--"));
        const int a = Row("a.txt");
        // The letters stand in the order r, a, h, s. The script's 0x21 is read-only (0x01) with
        // archive (0x20), and the 0x06 of zeta.cfg is hidden (0x02) with system (0x04).
        QCOMPARE(Cell(model, a, CContentsModel::colAttributes), QStringLiteral("ra--"));
        QCOMPARE(Cell(model, Row("zeta.cfg"), CContentsModel::colAttributes), QStringLiteral("--hs"));
        // The stored comment is 300 characters long; the cell shows the first 255.
        QCOMPARE(Cell(model, a, CContentsModel::colComments), QString(255, QLatin1Char('c')));

        // A folder with an entry of its own shows its time; an implied one shows name and type only.
        const int docs = Row("docs");
        const int src = Row("src");
        QCOMPARE(Cell(model, docs, CContentsModel::colModified), QStringLiteral("05 Mar 2021, 14:07:30"));
        QCOMPARE(Cell(model, src, CContentsModel::colType), Cell(model, docs, CContentsModel::colType));
        QVERIFY(Cell(model, src, CContentsModel::colType) != Cell(model, b, CContentsModel::colType));
        // Relies on the column constants being consecutive from size to comments.
        for (int c = CContentsModel::colSize; c <= CContentsModel::colComments; ++c)
            QCOMPARE(Cell(model, src, c), QString());
    }

    void aDraggedColumnKeepsItsContent()
    {
        OpenAndShowRoot();
        QHeaderView* header = m_view->DetailsView()->header();
        const int b = Row("b.txt");
        const QString crc = Cell(*m_view->Model(), b, CContentsModel::colCrc);
        // Moving a section changes only its visual place. The header's logical index, which is the
        // model column, stays the same, so the section now in front still has to deliver the CRC
        // title and cell.
        header->moveSection(header->visualIndex(CContentsModel::colCrc), 0);
        const int front = header->logicalIndex(0);
        QCOMPARE(m_view->Model()->headerData(front, Qt::Horizontal).toString(), QStringLiteral("CRC"));
        QCOMPARE(Cell(*m_view->Model(), b, front), crc);
    }

    // Two separate guards are checked: the model does not offer the editable flag, and the view
    // has no trigger that would start an editor.
    void namesAreNotEditable()
    {
        OpenAndShowRoot();
        QVERIFY(!(m_view->Model()->flags(m_view->Model()->index(0, 0)) & Qt::ItemIsEditable));
        QCOMPARE(m_view->DetailsView()->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void doubleClickEntersAFolderAndOpensAFile()
    {
        OpenAndShowRoot();
        m_view->OpenRow(Row("b.txt")); // a file row is opened with its application
        QCOMPARE(m_host.calls, std::vector<std::string>{"open"});
        // entryIndex is signed because a folder without an entry has -1, while the host takes
        // unsigned indexes. The cast is fine here since b.txt is a real entry, index 0.
        QCOMPARE(m_host.lists.back(), std::vector<uint32_t>{uint32_t(m_view->Model()->RowAt(Row("b.txt")).entryIndex)});
        QCOMPARE(m_doc->CurrentFolder(), m_doc->Root());
        m_view->OpenRow(Row("src"));
        QCOMPARE(QString::fromStdString(m_doc->CurrentFolder()->Name()), QStringLiteral("src"));
        QStringList names;
        for (int r = 0; r < m_view->Model()->rowCount(); ++r)
            names << Cell(*m_view->Model(), r, 0);
        // Inside src the folder-first rule holds again: lib, known only from the path of util.h,
        // comes before main.c although its entry is later in the archive.
        QCOMPARE(names, QStringList({"lib", "main.c"}));
    }

    void listLayoutsShowWholeNames()
    {
        OpenAndShowRoot();
        // The list lays out its items only when it has a size and is shown, and the events must
        // run after each change of mode. Without these steps visualRect would not give the final
        // cells.
        m_view->resize(900, 500);
        m_view->show();
        for (int mode : {ID_VIEW_LIST, ID_VIEW_SMALLICON}) {
            m_view->SetDisplayMode(mode);
            QCoreApplication::processEvents();
            QListView* list = m_view->IconView();
            const QFontMetrics metrics(list->font());
            for (int r = 0; r < m_view->Model()->RowCount(); ++r) {
                const QString name = Cell(*m_view->Model(), r, CContentsModel::colName);
                const QRect cell = list->visualRect(m_view->Model()->index(r, CContentsModel::colName));
                // A cell must hold at least the 16-pixel icon and the full text of the name.
                QVERIFY2(cell.width() >= 16 + metrics.horizontalAdvance(name), qPrintable(name));
            }
        }
        m_view->SetDisplayMode(ID_VIEW_DETAILS);
    }

    void displayModes()
    {
        QCOMPARE(m_view->DisplayMode(), ID_VIEW_DETAILS);
        QCOMPARE(m_view->CurrentView(), static_cast<QAbstractItemView*>(m_view->DetailsView()));
        const struct {
            int mode;
            QListView::ViewMode viewMode;
            QListView::Flow flow;
            int icon;
        } cases[] = {
            {ID_VIEW_LARGEICON, QListView::IconMode, QListView::LeftToRight, 32},
            {ID_VIEW_SMALLICON, QListView::ListMode, QListView::LeftToRight, 16},
            {ID_VIEW_LIST, QListView::ListMode, QListView::TopToBottom, 16},
        };
        OpenAndShowRoot();
        // Selected before any switch of mode, so the count inside the loop proves that the icon
        // view shares the selection made in the details view.
        SelectRows({"a.txt"});
        for (const auto& c : cases) {
            m_view->SetDisplayMode(c.mode);
            QCOMPARE(m_view->DisplayMode(), c.mode);
            QCOMPARE(m_view->CurrentView(), static_cast<QAbstractItemView*>(m_view->IconView()));
            QCOMPARE(m_view->IconView()->viewMode(), c.viewMode);
            QCOMPARE(m_view->IconView()->flow(), c.flow);
            QCOMPARE(m_view->IconView()->iconSize(), QSize(c.icon, c.icon));
            // One selection for every mode.
            QCOMPARE(m_view->IconView()->selectionModel()->selectedRows().size(), 1);
        }
        m_view->SetDisplayMode(ID_VIEW_DETAILS);
        QCOMPARE(m_view->CurrentView(), static_cast<QAbstractItemView*>(m_view->DetailsView()));
    }

    void selectionCommands()
    {
        m_view->SelectAll(true); // empty list: nothing happens
        m_view->InvertSelection();
        OpenAndShowRoot();
        QItemSelectionModel* selection = m_view->DetailsView()->selectionModel();
        const int rows = m_view->Model()->rowCount();
        m_view->SelectAll(true);
        QCOMPARE(selection->selectedRows().size(), rows);
        m_view->SelectAll(false);
        QCOMPARE(selection->selectedRows().size(), 0);

        // With 9 rows at the root, inverting a selection of 2 leaves 7; inverting again must bring
        // back exactly the first two.
        SelectRows({"a.txt", "docs"});
        m_view->InvertSelection();
        QCOMPARE(selection->selectedRows().size(), rows - 2);
        QVERIFY(!selection->isRowSelected(Row("a.txt"), {}));
        m_view->InvertSelection();
        QCOMPARE(selection->selectedRows().size(), 2);
        QVERIFY(selection->isRowSelected(Row("docs"), {}));
    }

    void collectSelectionExpandsFolderRows()
    {
        OpenAndShowRoot();
        SelectRows({"src", "m.txt"});
        // Row order: the folder row (its subtree: main.c 3, then lib's util.h 7) comes before the file.
        QCOMPARE(m_view->CollectSelection(), std::vector<uint32_t>({3, 7, 9}));
        // docs has an entry of its own, so its index 1 is collected along with the file below it.
        // src above has none and adds only its files.
        SelectRows({"docs"});
        QCOMPARE(m_view->CollectSelection(), std::vector<uint32_t>({1, 2}));
        m_view->SelectAll(false);
        QVERIFY(m_view->CollectSelection().empty());
    }

    void contextMenuOnlyWhileAnArchiveIsOpen()
    {
        // Without an archive the result is a null pointer, not an empty menu, so callers have to
        // test it before use.
        QVERIFY(!m_view->MakeContextMenu());
        OpenAndShowRoot();
        // The lists come back through parameters because QVERIFY ends in a plain return, which
        // needs a function returning void.
        const auto menuOf = [this](QStringList& texts, QList<int>& ids) {
            std::unique_ptr<QMenu> menu = m_view->MakeContextMenu();
            QVERIFY(menu);
            texts.clear();
            ids.clear();
            for (QAction* action : menu->actions()) {
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
                // A separator carries no data and gives 0, so ids keeps the same positions as
                // texts.
                ids << action->data().toInt();
            }
        };
        QStringList texts;
        QList<int> ids;
        menuOf(texts, ids);
        QCOMPARE(texts, QStringList({"View...", "Delete", "Extract...", "-", "Add files/folders ...", "-",
                                     "Properties..."}));
        // The ids are written as numbers on purpose of the check: a change to the values behind
        // the command constants would show up here.
        QCOMPARE(ids, QList<int>({32822, 32823, 32824, 0, 32777, 0, 32826}));

        // One file selected: it can be opened, with the desktop's application or a chosen one.
        SelectRows({"b.txt"});
        menuOf(texts, ids);
        QCOMPARE(texts.mid(0, 4), QStringList({"Open", "Open With...", "-", "View..."}));
        // The second entry is run before the first, so the recorded calls also show that each id
        // leads to its own command.
        QVERIFY(m_view->OnCommand(ids[1]));
        QVERIFY(m_view->OnCommand(ids[0]));
        QCOMPARE(m_host.calls, std::vector<std::string>({"open with", "open"}));
        const uint32_t b = uint32_t(m_view->Model()->RowAt(Row("b.txt")).entryIndex);
        QCOMPARE(m_host.lists, std::vector<std::vector<uint32_t>>({{b}, {b}}));
        // A folder, or two rows: nothing to open.
        for (auto rows : {std::initializer_list<const char*>{"docs"}, {"b.txt", "a.txt"}}) {
            SelectRows(rows);
            menuOf(texts, ids);
            QCOMPARE(texts.front(), QStringLiteral("View..."));
        }
    }

    void commandsWithoutAnArchive()
    {
        for (int id : {ID_ACTION_EXTRACT, ID_ACTION_DELETE, ID_ACTION_PROPERTIES, ID_ACTION_QUICKVIEW, ID_ACTION_ADD}) {
            // Cleared for each command, so the comparison proves exactly one message per command.
            // OnCommand still returns true: the command counts as handled although nothing was
            // run.
            m_seam->messages.clear();
            QVERIFY(m_view->OnCommand(id));
            QCOMPARE(m_seam->Texts(), std::vector<std::string>({"Please Create new Zip file First"}));
        }
        QVERIFY(m_host.calls.empty());
    }

    void deleteAsksThenHandsOverAndReopens()
    {
        OpenAndShowRoot();
        SelectRows({"docs", "b.txt"});
        m_seam->answers = {CUserSeam::answerCancel};
        m_view->OnCommand(ID_ACTION_DELETE);
        QCOMPARE(m_seam->messages.size(), size_t(1));
        QCOMPARE(m_seam->messages[0].caption, std::string("Do you really want to Delete The  selected file/folers(s)?"));
        // Two rows are selected, and docs brings one more entry, readme.md. The entry of docs/
        // itself belongs to the item and is not counted again.
        QCOMPARE(m_seam->messages[0].text, std::string("Delete 2 items and the 1 entry in them?"));
        QCOMPARE(m_seam->messages[0].buttons, int(CUserSeam::buttonsOkCancel));
        QVERIFY(m_host.calls.empty());

        // Created after the archive was opened and the first delete cancelled, so it hears only
        // the hints of the confirmed run.
        HintRecorder recorder(*m_doc);
        m_view->OnCommand(ID_ACTION_DELETE); // answered OK
        QCOMPARE(m_host.calls, std::vector<std::string>({"delete Deleting Files/folders ..."}));
        // Entries go over in row order, not archive order: the folder row comes first with 1 and
        // 2, then b.txt with 0.
        QCOMPARE(m_host.lists[0], std::vector<uint32_t>({1, 2, 0}));
        // Reopened: the views hear of a changed archive.
        QVERIFY(m_doc->Root());
        QCOMPARE(recorder.hints, std::vector<int>({hintArchiveChanged}));
    }

    void deleteQuestionSaysWhatGoes()
    {
        OpenAndShowRoot();
        const struct {
            std::initializer_list<const char*> rows;
            const char* question;
        } cases[] = {
            {{"a.txt"}, "Delete 'a.txt'?"},
            {{"docs"}, "Delete 'docs/' and the 1 entry in it?"},
            // src has no entry of its own; its sub-folder's file counts.
            {{"src"}, "Delete 'src/' and the 2 entries in it?"},
            {{"a.txt", "m.txt"}, "Delete 2 items?"},
            {{"docs", "src", "b.txt"}, "Delete 3 items and the 3 entries in them?"},
        };
        // Each question is cancelled, so no case reaches the host and the archive stays the same
        // for the next one. In the last case docs adds 1 entry and src adds 2, which makes the 3
        // in the text.
        for (const auto& c : cases) {
            SelectRows(c.rows);
            m_seam->messages.clear();
            m_seam->answers = {CUserSeam::answerCancel};
            m_view->OnCommand(ID_ACTION_DELETE);
            QCOMPARE(m_seam->Texts(), std::vector<std::string>({c.question}));
        }
        QVERIFY(m_host.calls.empty());

        // Nothing selected: no question, no box, no run.
        SelectRows({});
        m_seam->messages.clear();
        m_view->OnCommand(ID_ACTION_DELETE);
        QVERIFY(m_seam->messages.empty());
        QVERIFY(m_host.calls.empty());
    }

    void quickViewChecksTheSelection()
    {
        OpenAndShowRoot();
        const struct {
            std::initializer_list<const char*> rows;
            const char* message;
            bool handedOver;
        } cases[] = {
            {{"a.txt", "b.txt"}, "Please select only one file", false},
            {{}, nullptr, false},
            {{"docs"}, "Please select a file", false}, // a folder with an entry of its own
            {{"src"}, "Please select a file", false},  // an implied folder
            {{"m.txt"}, nullptr, true},
        };
        // The host is cleared by hand between cases, so handedOver speaks for one case only. A
        // null message means that no box may appear at all, as with an empty selection.
        for (const auto& c : cases) {
            m_seam->messages.clear();
            m_host.calls.clear();
            m_host.lists.clear();
            SelectRows(c.rows);
            m_view->OnCommand(ID_ACTION_QUICKVIEW);
            QCOMPARE(m_seam->Texts(), c.message ? std::vector<std::string>({c.message}) : std::vector<std::string>());
            QCOMPARE(!m_host.calls.empty(), c.handedOver);
        }
        // Only the last case was handed over, so the first list is that of m.txt, index 9.
        QCOMPARE(m_host.lists[0], std::vector<uint32_t>({9}));
    }

    void extractWithNothingSelectedTakesTheFolderShown()
    {
        OpenAndShowRoot();
        m_view->SelectAll(false);
        m_view->OnCommand(ID_ACTION_EXTRACT); // at the top: every entry of the archive
        m_view->OpenRow(Row("src"));
        m_view->SelectAll(false);
        m_view->OnCommand(ID_ACTION_EXTRACT); // inside src: it with everything beneath it
        QCOMPARE(m_host.calls, std::vector<std::string>({"extract", "extract"}));
        // Builds 0 to 10 for the 11 entries. The host's lists are sorted before comparing, because
        // collecting folder by folder gives another order than the archive's.
        std::vector<uint32_t> every(m_doc->Engine().GetEntryCount());
        std::iota(every.begin(), every.end(), 0u);
        QCOMPARE(Sorted(m_host.lists[0]), every);
        QCOMPARE(Sorted(m_host.lists[1]), std::vector<uint32_t>({3, 7}));
    }

    void extractPropertiesAndAddHandOver()
    {
        OpenAndShowRoot();
        SelectRows({"src", "a.txt"});
        m_view->OnCommand(ID_ACTION_EXTRACT);
        m_view->OnCommand(ID_ACTION_PROPERTIES);
        QCOMPARE(m_host.calls, std::vector<std::string>({"extract", "properties"}));
        // src contributes 3 and 7, then a.txt 4. Extract gets these expanded entries, while
        // properties gets the selected rows themselves, so the folder stays one row there.
        QCOMPARE(m_host.lists[0], std::vector<uint32_t>({3, 7, 4}));
        QCOMPARE(m_host.propertyRows.size(), size_t(2));
        QCOMPARE(m_host.propertyRows[0].name, std::string("src"));
        QVERIFY(m_host.propertyRows[0].isFolder);
        QCOMPARE(m_host.propertyRows[0].entryIndex, -1);
        QCOMPARE(m_host.propertyRows[1].entryIndex, 4);

        // Add: no selection used; the archive is reopened only when a run took place.
        HintRecorder recorder(*m_doc);
        // The host reports no run here, as after a cancelled dialog, and the document must then
        // send no hint. Setting addRuns makes the second call count as a run.
        m_view->OnCommand(ID_ACTION_ADD);
        QVERIFY(recorder.hints.empty());
        m_host.addRuns = true;
        m_view->OnCommand(ID_ACTION_ADD);
        QCOMPARE(recorder.hints, std::vector<int>({hintArchiveChanged}));
    }

    void anEditedCommentShowsWithoutReopening()
    {
        OpenAndShowRoot();
        SelectRows({"b.txt"});
        const int row = Row("b.txt");
        // Plays the part of a properties dialog that writes a comment to the engine. The cells are
        // served from the rows' own records, so the view has to refresh those after the command
        // for the new text to appear.
        m_host.onProperties = [row, this](CKestruneDoc& doc) {
            doc.EngineToChange().SetEntryComment(uint32_t(m_view->Model()->RowAt(row).entryIndex), "a new note");
        };
        m_view->OnCommand(ID_ACTION_PROPERTIES);
        m_host.onProperties = nullptr;
        const CContentsModel& model = *m_view->Model();
        QCOMPARE(model.CellText(model.RowAt(Row("b.txt")), QStringLiteral("COMMENTS")), QStringLiteral("a new note"));
        // The refresh must also leave the selection on the same row.
        QCOMPARE(m_view->DetailsView()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(m_view->DetailsView()->selectionModel()->selectedRows().front().row(), row);
    }

    void addAndDeleteKeepTheFolderShown()
    {
        OpenAndShowRoot();
        m_view->OpenRow(Row("src"));
        m_host.addRuns = true;
        m_view->OnCommand(ID_ACTION_ADD);
        QVERIFY(m_doc->CurrentFolder() && m_doc->CurrentFolder() != m_doc->Root());
        // Compared by name and not with a folder pointer kept from before, since the add has
        // reopened the archive in between.
        QCOMPARE(m_doc->CurrentFolder()->Name(), std::string("src"));
        QVERIFY(Row("main.c") >= 0);

        SelectRows({"main.c"});
        m_seam->answers = {CUserSeam::answerOk};
        m_view->OnCommand(ID_ACTION_DELETE);
        QCOMPARE(m_doc->FolderPath(m_doc->CurrentFolder()), std::vector<std::string>{"src"});
        // The host only records the delete, so main.c is still in the archive after the reopen and
        // must be listed in src again.
        QVERIFY(Row("main.c") >= 0);
    }

    void hintsRunTheCommands()
    {
        OpenAndShowRoot();
        // A single file satisfies every command in the table; quick view would refuse a folder or
        // several rows.
        SelectRows({"m.txt"});
        const struct {
            int hint;
            const char* call;
        } cases[] = {{hintExtract, "extract"}, {hintQuickView, "quick view"}, {hintProperties, "properties"},
                     {hintAdd, "add"}};
        for (const auto& c : cases) {
            m_host.calls.clear();
            // The hint goes through the document, not through OnCommand, and must reach the host
            // exactly once.
            m_doc->UpdateAllViews(nullptr, c.hint);
            QCOMPARE(m_host.calls, std::vector<std::string>({c.call}));
        }
    }

    void withoutAHostCommandsEndAfterTheirChecks()
    {
        m_view->SetOperationsHost(nullptr);
        OpenAndShowRoot();
        SelectRows({"m.txt"});
        for (int id : {ID_ACTION_EXTRACT, ID_ACTION_DELETE, ID_ACTION_PROPERTIES, ID_ACTION_QUICKVIEW, ID_ACTION_ADD})
            QVERIFY(m_view->OnCommand(id));
        // Delete is among the commands and a row is selected, yet no question was asked: without a
        // host the command ends before its confirmation.
        QVERIFY(m_seam->messages.empty());
        QCOMPARE(m_view->Model()->rowCount() > 0, true);
    }

    void rowsDoNotReadTheEngineAfterTheFill()
    {
        OpenAndShowRoot();
        const int b = Row("b.txt");
        // Read before the engine is closed, to have a value to compare with afterwards. A cell
        // that went back to the engine for its data would no longer have an open archive to read.
        const QString size = Cell(*m_view->Model(), b, CContentsModel::colSize);
        // With the engine closed behind the list's back the cells still come from the rows' records.
        m_doc->EngineToChange().Close();
        QCOMPARE(Cell(*m_view->Model(), b, CContentsModel::colSize), size);
        QCOMPARE(Cell(*m_view->Model(), b, CContentsModel::colModified), QStringLiteral("05 Mar 2021, 14:07:30"));
    }
};

// A static object, so its constructor runs at program start. The moc file is included below
// because a class with Q_OBJECT declared in a .cpp file needs its generated code in the same
// translation unit.
static RegisterViewTest<ViewContentsTest> registered;

#include "ViewContentsTest.moc"
