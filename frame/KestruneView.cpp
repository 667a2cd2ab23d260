// CKestruneView: rows of the current folder, display modes, selection, and the hand-over of the five
// archive commands that start from the contents list.
#include "KestruneView.h"

#include "CommandIds.h"
#include "ContentsModel.h"
#include "DeleteQuestion.h"
#include "DocumentRefresh.h"
#include "FileDrop.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSettings>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QHBoxLayout>
#include <QTreeView>
#include <QVBoxLayout>
#include <QUrl>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Column widths, the same for every view in the process; -1 until measured.
int g_columnWidths[CContentsModel::columnCount_] = {-1};

// Samples whose text width a column needs at least (the comments column has none).
const char* const widthSamples[CContentsModel::columnCount_ - 1] = {
    "COOOOOOOOOOOOOOOOOL", "COOOOOOOOOOOOOOOOOL", "999 999 999", "999 999 999",
    "100%",                "99 OOO 9999, 99:99:99", "aaaa",      "0xfffffffffffff",
};

// The widest forms a column's values take, beyond its sample, so that none is cut in any font: '9' stands
// for any decimal digit, and in the CRC column 'f' and 'F' for any hexadecimal one. Names, types and
// comments can be of any length and have none.
std::vector<QString> ValueForms(int column)
{
    std::vector<QString> forms;
    switch (column) {
    case CContentsModel::colSize:
    case CContentsModel::colPacked:
        forms.push_back(QStringLiteral("9999 bytes"));
        for (const char* unit : {"KB", "MB", "GB", "TB", "PB", "EB"})
            for (const char* number : {"9.99", "99.9", "999"})
                forms.push_back(QStringLiteral("%1 %2").arg(QLatin1String(number), QLatin1String(unit)));
        break;
    case CContentsModel::colRatio:
        forms.push_back(QStringLiteral("99999%")); // a tiny file stored with an encryption header
        break;
    case CContentsModel::colModified:
        for (const char* month : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
            forms.push_back(QStringLiteral("99 %1 9999, 99:99:99").arg(QLatin1String(month)));
        break;
    case CContentsModel::colAttributes:
        forms.push_back(QStringLiteral("rahs"));
        forms.push_back(QStringLiteral("-rwxrwxrwx"));
        forms.push_back(QStringLiteral("drwsrwsrwt"));
        break;
    case CContentsModel::colCrc:
        forms.push_back(QStringLiteral("0xffffffff"));
        forms.push_back(QStringLiteral("FFFFFFFF"));
        break;
    default:
        break;
    }
    return forms;
}

QChar WidestOf(const QFontMetrics& metrics, std::string_view characters)
{
    QChar widest = QLatin1Char(characters.front());
    for (const char c : characters)
        if (metrics.horizontalAdvance(QLatin1Char(c)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(c);
    return widest;
}

// The width of a form with each placeholder taken as the font's widest digit of its kind; hex: 'f' and 'F'
// stand for hexadecimal digits too.
int FormWidth(const QFontMetrics& metrics, const QString& form, bool hex)
{
    QString text = form;
    for (QChar& c : text) {
        if (c == QLatin1Char('9'))
            c = WidestOf(metrics, "0123456789");
        else if (hex && c == QLatin1Char('f'))
            c = WidestOf(metrics, "0123456789abcdef");
        else if (hex && c == QLatin1Char('F'))
            c = WidestOf(metrics, "0123456789ABCDEF");
    }
    return metrics.horizontalAdvance(text);
}

// Every row is as large as the grid's cell (List and Small icons: as wide; Large icons: the whole cell),
// so the one size the view takes from the first row fits every other row too, and a large folder lays out
// without measuring each name.
class CGridCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* list = qobject_cast<const QListView*>(parent());
        if (list && list->gridSize().isValid() && list->viewMode() == QListView::IconMode)
            return list->gridSize() - QSize(4, 4); // the icon and two lines of name, whatever the name
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (list && list->gridSize().isValid())
            size.setWidth(list->gridSize().width() - 2);
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* list = qobject_cast<const QListView*>(parent());
        if (list && list->viewMode() == QListView::IconMode) // the name centred right under its icon
            option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    }
};

const QString deleteCaption = QStringLiteral("Deleting Files/folders ...");
const QString sortColumnKey = QStringLiteral("Contents/Sort Column");
const QString sortOrderKey = QStringLiteral("Contents/Sort Order");

} // namespace

CKestruneView::CKestruneView(CKestruneDoc& doc, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_model(new CContentsModel(this)), m_details(new QTreeView(this)),
      m_icons(new QListView(this)), m_pathBar(new QLineEdit(this)), m_filterBar(new QWidget(this)),
      m_filter(new QLineEdit(m_filterBar)), m_wholeArchive(new QCheckBox(QStringLiteral("Whole archive"), m_filterBar)),
      m_stack(new QStackedLayout),
      m_mode(ID_VIEW_DETAILS)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    m_pathBar->setObjectName(QStringLiteral("pathBar"));
    m_pathBar->setClearButtonEnabled(false);
    connect(m_pathBar, &QLineEdit::returnPressed, this, &CKestruneView::GoToTypedPath);
    outer->addWidget(m_pathBar);
    auto* filterRow = new QHBoxLayout(m_filterBar);
    filterRow->setContentsMargins(0, 0, 0, 0);
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setPlaceholderText(QStringLiteral("Show only names holding..."));
    m_filter->installEventFilter(this);
    m_wholeArchive->setObjectName(QStringLiteral("wholeArchive"));
    filterRow->addWidget(m_filter, 1);
    filterRow->addWidget(m_wholeArchive);
    connect(m_filter, &QLineEdit::textChanged, this, &CKestruneView::ApplyFilter);
    connect(m_wholeArchive, &QCheckBox::toggled, this, &CKestruneView::ApplyFilter);
    m_filterBar->hide();
    outer->addWidget(m_filterBar);
    outer->addLayout(m_stack);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_details->setModel(m_model);
    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setUniformRowHeights(true);
    m_details->setAllColumnsShowFocus(true);
    QHeaderView* header = m_details->header();
    header->setSectionsMovable(true);  // columns reorder by dragging their headers
    header->setStretchLastSection(false);
    // The folder's own order until a header is clicked; then that column, remembered for the next start.
    const QSettings settings;
    header->setSortIndicator(settings.value(sortColumnKey, -1).toInt(),
                             settings.value(sortOrderKey, 0).toInt() == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_details->setSortingEnabled(true);
    m_model->SortBy(header->sortIndicatorSection(), header->sortIndicatorOrder());
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        m_model->SortBy(column, order);
        QSettings settings;
        settings.setValue(sortColumnKey, column);
        settings.setValue(sortOrderKey, order == Qt::DescendingOrder ? 1 : 0);
    });

    m_icons->setModel(m_model);
    m_icons->setModelColumn(CContentsModel::colName);
    m_icons->setItemDelegate(new CGridCellDelegate(m_icons));
    m_icons->setUniformItemSizes(true);
    m_icons->setTextElideMode(Qt::ElideMiddle); // a cut name keeps its extension in sight
    // Both views show one selection, so changing the mode keeps what is selected.
    QItemSelectionModel* own = m_icons->selectionModel();
    m_icons->setSelectionModel(m_details->selectionModel());
    delete own;

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_details), static_cast<QAbstractItemView*>(m_icons)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // Rows drag out as files; drops onto the list are taken by the window (it adds them).
        view->setDragDropMode(QAbstractItemView::DragOnly);
        view->setDefaultDropAction(Qt::CopyAction);
        // Double-click, or Enter (or a single click where the desktop opens items that way).
        connect(view, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
            if (index.isValid())
                OpenRow(index.row());
        });
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            ShowContextMenu(view->viewport()->mapToGlobal(pos));
        });
        m_stack->addWidget(view);
    }
    setFocusProxy(m_details);
    m_model->SetDragCopies([this](const std::vector<int>& rows) { return DragCopies(rows); });

    MeasureColumns();
    for (int c = 0; c < CContentsModel::columnCount_; ++c)
        header->resizeSection(c, g_columnWidths[c] & 0xFFFF);

    SetDisplayMode(ID_VIEW_DETAILS);
    m_doc.AddView(this);
    Refill();
}

CKestruneView::~CKestruneView()
{
    m_doc.RemoveView(this);
}

const int* CKestruneView::ColumnWidths()
{
    return g_columnWidths;
}

void CKestruneView::MeasureColumns()
{
    if (g_columnWidths[0] != -1)
        return;
    const QFontMetrics metrics(m_details->font());
    // The frame pad, and at least what the item delegate keeps free on either side of a cell's text.
    const int cellMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_details) + 1);
    const int pad = std::max(4 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this), cellMargin + 2);
    const int average = metrics.averageCharWidth();
    for (int c = 0; c < CContentsModel::columnCount_; ++c) {
        int width = metrics.horizontalAdvance(CContentsModel::HeaderText(c)) + 2 * average;
        if (c < CContentsModel::columnCount_ - 1) {
            width = std::max(width, metrics.horizontalAdvance(QString::fromLatin1(widthSamples[c])));
            for (const QString& form : ValueForms(c))
                width = std::max(width, FormWidth(metrics, form, c == CContentsModel::colCrc));
            width += pad;
        }
        g_columnWidths[c] = width;
    }
}

QAbstractItemView* CKestruneView::CurrentView() const
{
    return m_mode == ID_VIEW_DETAILS ? static_cast<QAbstractItemView*>(m_details) : m_icons;
}

void CKestruneView::SetDisplayMode(int layoutCommandId)
{
    switch (layoutCommandId) {
    case ID_VIEW_SMALLICON: // small icons in rows, left to right
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setWrapping(true);
        m_icons->setIconSize(QSize(16, 16));
        break;
    case ID_VIEW_LARGEICON: // large icons with the name below
        m_icons->setViewMode(QListView::IconMode);
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setWrapping(true);
        m_icons->setIconSize(QSize(32, 32));
        // Room for about twelve characters on two lines below the icon, in whatever font is in use.
        m_icons->setGridSize(QSize(std::max(96, 12 * fontMetrics().averageCharWidth() + 8),
                                   32 + 2 * fontMetrics().lineSpacing() + 12));
        m_icons->setWordWrap(true);
        m_icons->setMovement(QListView::Static);
        break;
    case ID_VIEW_LIST: // small icons in columns, top to bottom
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setFlow(QListView::TopToBottom);
        m_icons->setWrapping(true);
        m_icons->setIconSize(QSize(16, 16));
        break;
    case ID_VIEW_DETAILS:
        break;
    default:
        return;
    }
    m_icons->setUniformItemSizes(true);
    if (layoutCommandId != ID_VIEW_LARGEICON)
        m_icons->setWordWrap(false);
    m_icons->setResizeMode(QListView::Adjust);
    const bool hadFocus = CurrentView()->hasFocus();
    m_mode = layoutCommandId;
    FitListGrid();
    m_stack->setCurrentWidget(CurrentView());
    setFocusProxy(CurrentView());
    if (hadFocus)
        CurrentView()->setFocus();
}

void CKestruneView::OnUpdate(CDocView* /*sender*/, int hint, const void* /*hintObject*/)
{
    switch (hint) {
    case hintShowFolder:
        Refill();
        break;
    case hintDelete:
        OnCommand(ID_ACTION_DELETE);
        break;
    case hintProperties:
        OnCommand(ID_ACTION_PROPERTIES);
        break;
    case hintExtract:
        OnCommand(ID_ACTION_EXTRACT);
        break;
    case hintQuickView:
        OnCommand(ID_ACTION_QUICKVIEW);
        break;
    case hintAdd:
        OnCommand(ID_ACTION_ADD);
        break;
    default:
        break;
    }
}

bool CKestruneView::OnCommand(int id)
{
    switch (id) {
    case ID_ACTION_EXTRACT:
        OnExtract();
        return true;
    case ID_ACTION_DELETE:
        OnDelete();
        return true;
    case ID_ACTION_PROPERTIES:
        OnProperties();
        return true;
    case ID_ACTION_QUICKVIEW:
        OnQuickView();
        return true;
    case ID_ACTION_ADD:
        OnAdd();
        return true;
    case ID_ACTION_OPEN:
    case ID_ACTION_OPENWITH:
        OnOpen(id == ID_ACTION_OPENWITH);
        return true;
    default:
        return false;
    }
}

void CKestruneView::ShowFilter()
{
    m_filterBar->show();
    m_filter->setFocus(Qt::ShortcutFocusReason);
    m_filter->selectAll();
}

void CKestruneView::HideFilter()
{
    m_filter->clear(); // the folder's rows come back whole
    m_wholeArchive->setChecked(false);
    m_filterBar->hide();
    CurrentView()->setFocus();
}

void CKestruneView::ApplyFilter()
{
    m_model->SetFilter(m_doc, m_filter->text(), m_wholeArchive->isChecked());
    FitListGrid();
}

bool CKestruneView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_filter && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        HideFilter();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CKestruneView::FitListGrid()
{
    if (m_mode != ID_VIEW_LIST && m_mode != ID_VIEW_SMALLICON)
        return;
    // Every cell as wide as the longest name (up to a limit) in the font in use: all cells keep one size,
    // so a folder of many rows lays out at once, and no name that fits is cut.
    const QFontMetrics metrics(m_icons->font());
    int widest = 0;
    for (int r = 0; r < m_model->RowCount(); ++r)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(m_model->RowAt(r).name)));
    const int text = std::min(widest, 40 * metrics.averageCharWidth());
    m_icons->setGridSize(QSize(16 + text + 3 * metrics.averageCharWidth(), std::max(18, metrics.height() + 4)));
}

void CKestruneView::Refill()
{
    m_model->Fill(m_doc);
    FitListGrid();
    if (m_wholeArchive->isChecked())
        ApplyFilter(); // the archive's rows are read again for the archive as it is now
    m_pathBar->setText(m_doc.Root() ? "/" + QString::fromStdString(JoinFolderPath(m_doc.FolderPath(m_doc.CurrentFolder())))
                                    : QString());
    m_pathBar->setEnabled(m_doc.Root() != nullptr);
}

void CKestruneView::GoToTypedPath()
{
    std::vector<std::string> names;
    for (const QString& part : m_pathBar->text().split(QLatin1Char('/'), Qt::SkipEmptyParts))
        names.push_back(part.toStdString());
    CFolderNode* folder = m_doc.Root();
    for (const std::string& name : names) {
        if (!folder)
            break;
        CFolderNode* next = nullptr;
        for (const auto& child : folder->Children())
            if (child->Name() == name)
                next = child.get();
        folder = next;
    }
    if (!folder) {
        Refill(); // the shown folder's path comes back
        return;
    }
    m_doc.SetCurrentFolder(folder);
    Refill();
    m_doc.UpdateAllViews(this, hintShowPath, &names); // the tree follows
    CurrentView()->setFocus();
}

std::vector<int> CKestruneView::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_details->selectionModel()->selectedRows(CContentsModel::colName))
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CKestruneView::SelectAll(bool select)
{
    if (m_model->RowCount() == 0)
        return;
    const QItemSelection all(m_model->index(0, 0),
                             m_model->index(m_model->RowCount() - 1, CContentsModel::columnCount_ - 1));
    // Only the selected state changes: the current row and the scroll position stay.
    m_details->selectionModel()->select(all, select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void CKestruneView::InvertSelection()
{
    if (m_model->RowCount() == 0)
        return;
    const QItemSelection all(m_model->index(0, 0),
                             m_model->index(m_model->RowCount() - 1, CContentsModel::columnCount_ - 1));
    m_details->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

std::vector<uint32_t> CKestruneView::CollectSelection() const
{
    return CollectRows(SelectedRows());
}

std::vector<uint32_t> CKestruneView::CollectRows(const std::vector<int>& rows) const
{
    std::vector<uint32_t> indexes;
    const CFolderNode* current = m_doc.CurrentFolder();
    for (int r : rows) {
        const CContentsModel::Row& row = m_model->RowAt(r);
        if (row.entryIndex != -1 && !row.isFolder) {
            indexes.push_back(static_cast<uint32_t>(row.entryIndex));
            continue;
        }
        if (!current)
            continue;
        for (const auto& child : current->Children()) {
            if (child->Name() == row.name) {
                m_doc.CollectFolderIndexes(indexes, child.get());
                break;
            }
        }
    }
    return indexes;
}

std::vector<CDeletedItem> CKestruneView::SelectedForDelete() const
{
    std::vector<CDeletedItem> items;
    const CFolderNode* current = m_doc.CurrentFolder();
    for (int r : SelectedRows()) {
        const CContentsModel::Row& row = m_model->RowAt(r);
        CDeletedItem item{row.name, row.isFolder, 0};
        if (row.isFolder && current) {
            for (const auto& child : current->Children())
                if (child->Name() == row.name) {
                    item = DeletedFolder(m_doc, *child);
                    break;
                }
        }
        items.push_back(item);
    }
    return items;
}

void CKestruneView::OpenRow(int r)
{
    if (r < 0 || r >= m_model->RowCount())
        return;
    const CContentsModel::Row& row = m_model->RowAt(r);
    if (row.isFolder)
        EnterChildFolder(std::string(row.name));
    else if (m_host && row.entryIndex >= 0)
        m_host->RunOpenEntry(m_doc, this, static_cast<uint32_t>(row.entryIndex), false);
}

std::unique_ptr<QMenu> CKestruneView::MakeContextMenu()
{
    if (!m_doc.Root())
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    const auto add = [&](const char* text, int id) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setData(id);
        // An archive that is only read offers its reading commands alone.
        action->setEnabled(!ChangesArchive(id) || m_doc.CanChange());
    };
    if (SelectedFileRow() >= 0) {
        add("Open", ID_ACTION_OPEN);
        add("Open With...", ID_ACTION_OPENWITH);
        menu->addSeparator();
    }
    add("View...", ID_ACTION_QUICKVIEW);
    add("Delete", ID_ACTION_DELETE);
    add("Extract...", ID_ACTION_EXTRACT);
    menu->addSeparator();
    add("Add files/folders ...", ID_ACTION_ADD);
    menu->addSeparator();
    add("Properties...", ID_ACTION_PROPERTIES);
    return menu;
}

void CKestruneView::ShowContextMenu(const QPoint& globalPos)
{
    std::unique_ptr<QMenu> menu = MakeContextMenu();
    if (!menu)
        return;
    // The menu's commands go straight to this view; the frame's enabling rule does not apply to them.
    if (QAction* chosen = menu->exec(globalPos))
        OnCommand(chosen->data().toInt());
}

bool CKestruneView::CheckArchiveOpen()
{
    if (m_doc.Root())
        return true;
    m_doc.Seam().MessageBox("Please Create new Zip file First");
    return false;
}

void CKestruneView::ReopenArchive()
{
    ::ReopenArchive(m_doc);
}

bool CKestruneView::EnterChildFolder(const std::string& name)
{
    CFolderNode* current = m_doc.CurrentFolder();
    if (!current)
        return false;
    for (const auto& child : current->Children()) {
        if (child->Name() == name) {
            const std::string entered = name; // the refill replaces the row the name may come from
            m_doc.SetCurrentFolder(child.get());
            Refill();
            m_doc.UpdateAllViews(this, hintFolderEntered, &entered);
            return true;
        }
    }
    return false;
}

void CKestruneView::OnExtract()
{
    if (!CheckArchiveOpen() || !m_host)
        return;
    // Nothing selected stands for the folder shown, with everything beneath it.
    std::vector<uint32_t> indexes;
    if (SelectedRows().empty())
        m_doc.CollectFolderIndexes(indexes, m_doc.CurrentFolder());
    else
        indexes = CollectSelection();
    m_host->RunExtract(m_doc, this, indexes);
}

void CKestruneView::OnDelete()
{
    if (!CheckArchiveOpen() || !m_host || !m_doc.CanChange())
        return;
    const std::vector<uint32_t> indexes = CollectSelection();
    if (indexes.empty())
        return; // nothing selected: nothing to ask about
    if (!ConfirmDelete(m_doc, DeleteQuestionText(SelectedForDelete())))
        return;
    m_host->RunDelete(m_doc, this, deleteCaption.toStdString(), indexes);
    // The indexes the tree and the rows hold are out of date now.
    ReopenArchive();
}

void CKestruneView::OnProperties()
{
    if (!CheckArchiveOpen() || !m_host)
        return;
    std::vector<CSelectedRow> rows;
    for (int r : SelectedRows()) {
        const CContentsModel::Row& row = m_model->RowAt(r);
        rows.push_back(CSelectedRow{row.entryIndex, row.name, row.isFolder});
    }
    m_host->RunProperties(m_doc, this, rows);
    // An edited comment shows in its column at once.
    m_model->Reread(m_doc);
}

void CKestruneView::OnQuickView()
{
    CurrentView()->setFocus();
    if (!CheckArchiveOpen())
        return;
    const std::vector<int> rows = SelectedRows();
    if (rows.size() >= 2) {
        m_doc.Seam().MessageBox("Please select only one file");
        return;
    }
    if (rows.empty())
        return;
    const CContentsModel::Row& row = m_model->RowAt(rows.front());
    if (row.isFolder) {
        m_doc.Seam().MessageBox("Please select a file");
        return;
    }
    if (m_host)
        m_host->RunQuickView(m_doc, this, static_cast<uint32_t>(row.entryIndex));
}

void CKestruneView::OnAdd()
{
    if (!CheckArchiveOpen() || !m_host || !m_doc.CanChange())
        return;
    if (m_host->RunAdd(m_doc, this))
        ReopenArchive();
}

int CKestruneView::SelectedFileRow() const
{
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1 || m_model->RowAt(rows.front()).isFolder || m_model->RowAt(rows.front()).entryIndex < 0)
        return -1;
    return rows.front();
}

void CKestruneView::OnOpen(bool chooseProgram)
{
    const int row = SelectedFileRow();
    if (row < 0 || !m_host || !m_doc.Root())
        return;
    m_host->RunOpenEntry(m_doc, this, static_cast<uint32_t>(m_model->RowAt(row).entryIndex), chooseProgram);
}

QList<QUrl> CKestruneView::DragCopies(const std::vector<int>& rows)
{
    QList<QUrl> urls;
    if (!m_host || !m_doc.Root() || rows.empty())
        return urls;
    // Each row by its path in the archive: the rows of a whole-archive search are named by theirs already.
    const std::string shown = JoinFolderPath(m_doc.FolderPath(m_doc.CurrentFolder()));
    std::vector<std::string> paths;
    for (int r : rows) {
        const std::string& name = m_model->RowAt(r).name;
        paths.push_back(m_model->ShowsWholeArchive() || shown.empty() ? name : shown + "/" + name);
    }
    for (const std::string& path : m_host->ExtractForDrag(m_doc, this, CollectRows(rows), paths))
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
    return urls;
}

CSelectionTotals CKestruneView::SelectionTotals() const
{
    CSelectionTotals totals;
    std::vector<int> folders;
    for (int r : SelectedRows()) {
        const CContentsModel::Row& row = m_model->RowAt(r);
        ++totals.rows;
        if (row.isFolder)
            folders.push_back(r);
        else if (row.hasInfo)
            totals.bytes += row.info.uncompressedSize;
    }
    // A folder's files are read from the engine only when a folder is selected.
    EntryInfo info;
    for (uint32_t index : CollectRows(folders))
        if (std::as_const(m_doc).Engine().GetEntryInfo(index, info) && !info.isFolder)
            totals.bytes += info.uncompressedSize;
    return totals;
}
