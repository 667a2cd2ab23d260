// CContentsModel: row snapshot of the current folder and cell texts made on request.
#include "ContentsModel.h"

#include "ByteSizeText.h"
#include "EntryAttributesText.h"
#include "EntryTimeText.h"
#include "FileIcons.h"
#include "KestruneDoc.h"
#include "RowOrder.h"

#include <QMimeData>

#include <algorithm>
#include <cstdio>

namespace {

// The order must match the col... constants: HeaderText indexes this table by column, and
// ColumnOfHeader returns a position in it that is compared with those constants.
const char* const headerNames[CContentsModel::columnCount_] = {
    "FILE NAME", "TYPE", "SIZE", "PACKED SIZE", "RATIO", "MODIFIED", "ATTRIBUTES", "CRC", "COMMENTS",
};

// The first 255 characters of a comment of 256 or more; cut on a character boundary of the UTF-8 text.
std::string CutComment(const std::string& comment)
{
    size_t chars = 0;
    for (size_t i = 0; i < comment.size(); ++i) {
        if ((static_cast<unsigned char>(comment[i]) & 0xC0) == 0x80)
            continue; // continuation byte
        // Reached at the first byte of the 256th character, so the cut never splits one. 300 ASCII
        // letters are cut to 255 bytes, while 200 two-byte characters (400 bytes) come back whole.
        if (chars == 255)
            return comment.substr(0, i);
        ++chars;
    }
    return comment;
}

} // namespace

CContentsModel::CContentsModel(QObject* parent) : QAbstractTableModel(parent) {}

QString CContentsModel::HeaderText(int column)
{
    if (column < 0 || column >= columnCount_)
        return {};
    return QString::fromLatin1(headerNames[column]);
}

// The reverse of HeaderText, ignoring case; -1 when no column has that title.
int CContentsModel::ColumnOfHeader(const QString& text)
{
    for (int c = 0; c < columnCount_; ++c)
        if (text.compare(QLatin1String(headerNames[c]), Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

Qt::Alignment CContentsModel::ColumnAlignment(int column)
{
    const bool left = column == colName || column == colType || column == colComments;
    return (left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
}

// m_shown holds pointers into the two row vectors, so it must be emptied along with them, inside
// the one reset.
void CContentsModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_archiveRows.clear();
    m_shown.clear();
    endResetModel();
}

// Takes folders first, then files, each in the folder's own order. The filter text and the sort
// column survive a fill and are applied again by ShowMatching, but a search of the whole archive
// ends here.
void CContentsModel::Fill(const CKestruneDoc& doc)
{
    beginResetModel();
    m_rows.clear();
    m_archiveRows.clear(); // the archive may have changed since it was last searched
    m_wholeArchive = false;
    if (const CFolderNode* folder = doc.CurrentFolder()) {
        const CZipEngine& engine = doc.Engine();
        m_rows.reserve(folder->Children().size() + folder->Files().Count());
        for (const auto& child : folder->Children()) {
            Row row;
            row.entryIndex = child->EntryIndex();
            row.name = child->Name();
            row.isFolder = true;
            // A negative index means the folder has no entry of its own in the archive; hasInfo
            // then stays false and its date cell is blank.
            if (row.entryIndex >= 0)
                row.hasInfo = engine.GetEntryInfo(static_cast<uint32_t>(row.entryIndex), row.info);
            m_rows.push_back(std::move(row));
        }
        folder->Files().ForEach([&](const CFileRecord& file) {
            Row row;
            row.entryIndex = file.index;
            row.name = file.name;
            if (row.entryIndex >= 0)
                row.hasInfo = engine.GetEntryInfo(static_cast<uint32_t>(row.entryIndex), row.info);
            // A folder entry stored under a file record still shows as a folder.
            row.isFolder = row.entryIndex < 0 || (row.hasInfo && row.info.isFolder);
            m_rows.push_back(std::move(row));
        });
    }
    // Must come after the last push_back: growing m_rows could move the rows that m_shown points
    // to.
    ShowMatching();
    endResetModel();
}

namespace {

// Folds A to Z only. Bytes of multi-byte UTF-8 characters pass unchanged, so names stay intact,
// but "É" does not match "é".
char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// lowerText must already be folded, as SetFilter does, since only the name's side is folded here.
// ShowMatching tests for an empty filter itself, because an empty name would fail this search even
// then.
bool HoldsNoCase(const std::string& name, const std::string& lowerText)
{
    return std::search(name.begin(), name.end(), lowerText.begin(), lowerText.end(),
                       [](char a, char b) { return FoldCase(a) == b; }) != name.end();
}

} // namespace

void CContentsModel::SetFilter(const CKestruneDoc& doc, const QString& text, bool wholeArchive)
{
    beginResetModel();
    m_filter = text.toStdString();
    std::transform(m_filter.begin(), m_filter.end(), m_filter.begin(), FoldCase);
    m_wholeArchive = wholeArchive && doc.Root();
    // Fill and Clear empty m_archiveRows, which is what makes the next whole-archive search read
    // the entries afresh.
    if (m_wholeArchive && m_archiveRows.empty()) {
        // Read once; each key typed after that only looks through these rows.
        const CZipEngine& engine = doc.Engine();
        const uint32_t count = engine.GetEntryCount();
        m_archiveRows.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            Row row;
            row.entryIndex = static_cast<int>(i);
            if (!engine.GetEntryInfo(i, row.info) || row.info.isFolder)
                continue;
            row.hasInfo = true;
            row.name = row.info.fileName;
            m_archiveRows.push_back(std::move(row));
        }
    }
    ShowMatching();
    endResetModel();
}

void CContentsModel::ShowMatching()
{
    m_shown.clear();
    // The pointers lead into whichever vector is chosen, so neither adding nor removing rows there
    // is allowed without calling this again.
    for (const Row& row : m_wholeArchive ? m_archiveRows : m_rows)
        if (m_filter.empty() || HoldsNoCase(row.name, m_filter))
            m_shown.push_back(&row);
    // The returned order is not needed: both callers are inside a model reset, which drops
    // persistent indexes anyway.
    ApplySort();
}

void CContentsModel::SortBy(int column, Qt::SortOrder order)
{
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    // Back to the folder's own order takes a fill; the view asks for one when it wants it.
    m_sortColumn = column >= 0 && column < columnCount_ ? column : -1;
    m_sortOrder = order;
    if (m_sortColumn < 0)
        return;
    // Qt requires this signal before the persistent indexes are read, since views may create some
    // in response to it.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    const std::vector<int> moved = ApplySort(); // the new rows as positions of the old ones
    // Turns the order round, from "new row shows old row" to "old row is now at". With moved = {2,
    // 0, 1}, newRowOf becomes {1, 2, 0}, so a selected row 2 follows its entry to row 0.
    std::vector<int> newRowOf(moved.size());
    for (size_t i = 0; i < moved.size(); ++i)
        newRowOf[size_t(moved[i])] = int(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after << this->index(newRowOf[size_t(index.row())], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Reorders m_shown and returns, for each new position, the old one; empty when no column is
// sorted, leaving the rows as they were filled.
std::vector<int> CContentsModel::ApplySort()
{
    if (m_sortColumn < 0)
        return {};
    // The sorter is given this model itself, so m_shown is replaced only after it has returned.
    const std::vector<int> order = SortedRowOrder(*this, m_sortColumn, m_sortOrder);
    std::vector<const Row*> sorted;
    sorted.reserve(m_shown.size());
    for (int r : order)
        sorted.push_back(m_shown[size_t(r)]);
    m_shown = std::move(sorted);
    return order;
}

// Refreshes the entry details in place. The vectors keep their size, so m_shown's pointers and the
// view's selection stay good. Names, filter and sort order are not redone, so the indexes must
// still mean the same entries.
void CContentsModel::Reread(const CKestruneDoc& doc)
{
    for (std::vector<Row>* rows : {&m_rows, &m_archiveRows})
        for (Row& row : *rows)
            if (row.entryIndex >= 0)
                row.hasInfo = doc.Engine().GetEntryInfo(static_cast<uint32_t>(row.entryIndex), row.info);
    // With no rows the last index would be row -1, hence the test.
    if (!m_shown.empty())
        emit dataChanged(index(0, 0), index(RowCount() - 1, columnCount() - 1));
}

// The column is found by its title, not its number. Checks run from the least demanding cell to
// the most: name and type need no entry details, the date needs them, and the rest are for files
// alone.
QString CContentsModel::CellText(const Row& row, const QString& header) const
{
    const int column = ColumnOfHeader(header);
    if (column == colName)
        return QString::fromStdString(row.name);
    if (column == colType)
        return row.isFolder ? CFileIcons::Instance().FolderType()
                            : CFileIcons::Instance().FileType(QString::fromStdString(row.name));
    if (column == colModified)
        return row.hasInfo ? EntryTimeText(row.info.modTime) : QString();
    if (row.isFolder || !row.hasInfo)
        return {};

    const EntryInfo& info = row.info;
    // Another format records no packed size or CRC of its own: those cells stay blank, not 0.
    if (!info.zipRecord && (column == colPacked || column == colRatio || column == colCrc))
        return {};
    char text[64];
    switch (column) {
    case colSize:
        return QString::fromStdString(ByteSizeText(info.uncompressedSize));
    case colPacked:
        return QString::fromStdString(ByteSizeText(info.compressedSize));
    case colRatio:
        // Avoids dividing by zero for empty files.
        if (info.uncompressedSize == 0)
            return QStringLiteral("0%");
        // The packed size as a share of the original, not the saving: 250 of 1000 bytes gives
        // "25%". Data that grew when packed shows more than 100%.
        std::snprintf(text, sizeof text, "%.0f%%",
                      static_cast<double>(info.compressedSize) * 100.0 / static_cast<double>(info.uncompressedSize));
        return QString::fromLatin1(text);
    case colAttributes:
        return QString::fromStdString(EntryAttributesText(info));
    case colCrc:
        // Written with 0x and without leading zeros; a CRC of zero comes out as plain "0", because
        // # adds no prefix to zero.
        std::snprintf(text, sizeof text, "%#lx", static_cast<unsigned long>(info.crc));
        return QString::fromLatin1(text);
    case colComments:
        // The size is in bytes and CutComment counts characters, but fewer than 256 bytes cannot
        // hold 256 characters, so short comments skip the count.
        return QString::fromStdString(info.comment.size() >= 256 ? CutComment(info.comment) : info.comment);
    default:
        return {};
    }
}

bool CContentsModel::IsEncrypted(const Row& row)
{
    return !row.isFolder && row.hasInfo && row.info.IsEncrypted();
}

int CContentsModel::rowCount(const QModelIndex& parent) const
{
    // A table has no rows below a cell, so a valid parent gets 0.
    return parent.isValid() ? 0 : RowCount();
}

int CContentsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant CContentsModel::data(const QModelIndex& index, int role) const
{
    // An index kept from before the list shrank may lie past the end; it gets an empty value, and
    // RowAt is not called.
    if (!index.isValid() || index.row() >= RowCount())
        return {};
    const Row& row = RowAt(index.row());
    const QString header = headerData(index.column(), Qt::Horizontal).toString();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(row, header);
    case Qt::DecorationRole:
        if (ColumnOfHeader(header) != colName)
            return {};
        if (row.isFolder)
            return CFileIcons::Instance().FolderIcon();
        if (IsEncrypted(row))
            return CFileIcons::Instance().EncryptedFileIcon(QString::fromStdString(row.name));
        return CFileIcons::Instance().FileIcon(QString::fromStdString(row.name));
    case Qt::ToolTipRole:
        // Says in words what the lock on the icon means.
        if (ColumnOfHeader(header) == colName && IsEncrypted(row))
            return QStringLiteral("Encrypted");
        return {};
    case Qt::TextAlignmentRole:
        return static_cast<int>(ColumnAlignment(ColumnOfHeader(header)));
    default:
        return {};
    }
}

QVariant CContentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return HeaderText(section);
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(ColumnAlignment(section));
    return {};
}

Qt::ItemFlags CContentsModel::flags(const QModelIndex& index) const
{
    // Never editable: names are not renamed in place.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
}

QStringList CContentsModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* CContentsModel::mimeData(const QModelIndexList& indexes) const
{
    // Without a drag handler, or with no URLs from it, the null result makes the view start no
    // drag.
    if (!m_dragCopies)
        return nullptr;
    std::vector<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid())
            rows.push_back(index.row());
    // unique drops only neighbouring duplicates, so the sort must come first. Two selected rows of
    // nine columns give 18 indexes and end as two rows, in list order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end()); // one index per column of each row
    const QList<QUrl> urls = m_dragCopies(rows);
    if (urls.isEmpty())
        return nullptr;
    // Ownership passes to the caller, as Qt expects of mimeData.
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}
