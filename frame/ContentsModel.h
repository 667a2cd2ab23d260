// CContentsModel: the rows of the contents list (one folder's sub-folders, then its files) and their cells.
#pragma once

#include "EntryInfo.h"

#include <QAbstractTableModel>
#include <QUrl>

#include <functional>

#include <string>
#include <vector>

class CKestruneDoc;

class CContentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colName, colType, colSize, colPacked, colRatio, colModified, colAttributes, colCrc, colComments };
    static constexpr int columnCount_ = 9;

    // One row: the entry it shows and the entry's record as it was when the folder was shown, so that
    // painting never reads the engine (a run may own it).
    struct Row {
        int entryIndex = -1; // -1: a folder with no entry of its own
        std::string name;    // own name, no path
        bool isFolder = false;
        bool hasInfo = false; // info holds the entry's record
        EntryInfo info;
    };

    explicit CContentsModel(QObject* parent = nullptr);

    // Header text of a column, and the column a header text names (ignoring case); -1 for none.
    static QString HeaderText(int column);
    static int ColumnOfHeader(const QString& text);
    static Qt::Alignment ColumnAlignment(int column);

    // Shows the document's current folder: child folders in child order, then files in file-map order.
    // Reads every row's record now; nothing is read later.
    void Fill(const CKestruneDoc& doc);
    void Clear();
    // Reads the shown rows' records again (a comment was edited): same rows, new texts, selection kept.
    void Reread(const CKestruneDoc& doc);
    // Shows only the rows whose names hold text (letter case aside): of the folder shown, or with
    // wholeArchive every file of the archive, named by its whole path. "" and false show the folder whole.
    void SetFilter(const CKestruneDoc& doc, const QString& text, bool wholeArchive);
    // The rows are the archive's files from every folder, named by their paths.
    bool ShowsWholeArchive() const { return m_wholeArchive; }

    const Row& RowAt(int row) const { return *m_shown[static_cast<size_t>(row)]; }
    int RowCount() const { return static_cast<int>(m_shown.size()); }

    // A file row whose entry is encrypted: its icon carries a lock.
    static bool IsEncrypted(const Row& row);
    // The text of one cell, chosen by the column's header text.
    QString CellText(const Row& row, const QString& header) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Orders the rows by a column (-1: the folder's own order, as filled); later fills keep that order.
    // The view calls it when its header's sort indicator moves.
    void SortBy(int column, Qt::SortOrder order);
    int SortColumn() const { return m_sortColumn; }

    // Rows dragged out of the list: copies is asked for the files that stand for the rows (it extracts
    // them); an empty answer starts no drag.
    using DragCopies = std::function<QList<QUrl>(const std::vector<int>& rows)>;
    void SetDragCopies(DragCopies copies) { m_dragCopies = std::move(copies); }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    // Puts the shown rows in the chosen order; returns the new rows as positions of the old ones.
    std::vector<int> ApplySort();

    // Picks the shown rows from the folder's or the archive's rows, in the chosen order.
    void ShowMatching();

    std::vector<Row> m_rows;        // the folder's rows
    std::vector<Row> m_archiveRows; // every file of the archive, read once the whole archive is searched
    std::vector<const Row*> m_shown;
    std::string m_filter;           // lower case
    bool m_wholeArchive = false;
    DragCopies m_dragCopies;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
