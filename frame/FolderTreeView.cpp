// CFolderTreeView: lazy folder items, the current folder they set, and the tree's folder commands.
#include "FolderTreeView.h"

#include "CommandIds.h"
#include "DeleteQuestion.h"
#include "ThemedIcon.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>

#include <algorithm>
#include <utility>

namespace {

const char* const treeDeleteCaption = "Deleting Filed/folders ...";

} // namespace

CFolderTreeView::CFolderTreeView(CKestruneDoc& doc, QWidget* parent) : QTreeWidget(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("FolderTreeView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false); // children are sorted when made, not on every change
    setContextMenuPolicy(Qt::CustomContextMenu);
    setMouseTracking(true); // items highlight under the pointer
    setIconSize(QSize(16, 16));
    // Deep folders keep their names: the column is as wide as its widest name, with a scroll bar to reach it.
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Closed folder normally, open folder while selected.
    // Both from the icon theme where it has them, else both the program's own, so they always match.
    const QIcon closed = ThemedIcon("folder", QIcon());
    const QIcon open = ThemedIcon("folder-open", QIcon());
    if (closed.isNull() || open.isNull()) {
        m_folderIcon.addFile(QStringLiteral(":/res/icons/tree-folder.svg"), QSize(16, 16), QIcon::Normal);
        m_folderIcon.addFile(QStringLiteral(":/res/icons/tree-folder-open.svg"), QSize(16, 16), QIcon::Selected);
    } else {
        for (qreal scale : {1.0, 2.0}) {
            m_folderIcon.addPixmap(closed.pixmap(QSize(16, 16), scale), QIcon::Normal);
            m_folderIcon.addPixmap(open.pixmap(QSize(16, 16), scale), QIcon::Selected);
        }
    }

    connect(this, &QTreeWidget::itemExpanded, this, &CFolderTreeView::OnItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &CFolderTreeView::OnItemCollapsed);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CFolderTreeView::OnSelectionChanged);
    connect(this, &QWidget::customContextMenuRequested, this, &CFolderTreeView::ShowContextMenu);

    m_doc.AddView(this);
}

CFolderTreeView::~CFolderTreeView()
{
    m_doc.RemoveView(this);
}

QTreeWidgetItem* CFolderTreeView::MakeItem(const CFolderNode& node)
{
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(node.Name())));
    item->setIcon(0, m_folderIcon);
    // The expand button shows exactly when the folder has sub-folders; they are made when it opens.
    item->setChildIndicatorPolicy(node.Children().empty() ? QTreeWidgetItem::DontShowIndicator
                                                          : QTreeWidgetItem::ShowIndicator);
    return item;
}

CFolderNode* CFolderTreeView::FindFolderNode(QTreeWidgetItem* item) const
{
    if (!item || !m_doc.Root())
        return nullptr;
    // The labels from below the root item down to this item; the root item stands for the root folder.
    std::vector<QString> labels;
    for (QTreeWidgetItem* it = item; it->parent(); it = it->parent())
        labels.push_back(it->text(0));
    CFolderNode* node = m_doc.Root();
    for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
        const std::string name = label->toStdString();
        CFolderNode* next = nullptr;
        for (const auto& child : node->Children()) {
            if (child->Name() == name) {
                next = child.get();
                break;
            }
        }
        if (!next)
            return nullptr; // the tree no longer matches the document
        node = next;
    }
    return node;
}

void CFolderTreeView::OnUpdate(CDocView* /*sender*/, int hint, const void* hintObject)
{
    if (hint == hintArchiveChanged) {
        Rebuild();
        return;
    }
    if (hint == hintShowPath && hintObject) {
        ShowFolderPath(*static_cast<const std::vector<std::string>*>(hintObject));
        return;
    }
    if (hint != hintFolderEntered || !m_current || !hintObject)
        return;
    const QString name = QString::fromStdString(*static_cast<const std::string*>(hintObject));
    if (m_current->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator || m_current->childCount() > 0)
        expandItem(m_current);
    for (int i = 0; i < m_current->childCount(); ++i) {
        QTreeWidgetItem* child = m_current->child(i);
        if (child->text(0) == name) {
            m_current = child;
            setCurrentItem(child); // selects it: the selection step makes it the current folder
            return;
        }
    }
}

bool CFolderTreeView::ShowParentFolder()
{
    if (!m_current || !m_current->parent())
        return false;
    setCurrentItem(m_current->parent()); // the selection step makes it the current folder
    return true;
}

bool CFolderTreeView::ShowFolderPath(const std::vector<std::string>& names)
{
    QTreeWidgetItem* item = topLevelItem(0);
    for (const std::string& name : names) {
        if (!item)
            return false;
        expandItem(item); // its children are made as it opens
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (item->child(i)->text(0) == QString::fromStdString(name))
                next = item->child(i);
        item = next;
    }
    if (!item)
        return false;
    setCurrentItem(item);
    return true;
}

void CFolderTreeView::Rebuild()
{
    m_changingItems = true;
    clear();
    m_current = nullptr;
    if (CFolderNode* root = m_doc.Root()) {
        const std::string& path = m_doc.ArchivePath();
        const size_t slash = path.find_last_of('/');
        QTreeWidgetItem* rootItem = MakeItem(*root);
        rootItem->setText(0, QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1)));
        addTopLevelItem(rootItem);
        m_current = rootItem; // neither selected nor expanded
    }
    m_changingItems = false;
    m_doc.SetCurrentFolder(m_doc.Root());

    if (m_commentEditor) {
        std::string comment;
        if (m_doc.Root()) {
            try {
                comment = std::as_const(m_doc).Engine().GetArchiveComment();
            } catch (const std::exception&) {
                // An archive whose comment cannot be read shows none.
            }
        }
        m_commentEditor->setPlainText(QString::fromStdString(comment));
        // Other formats have no comment to write; nothing typed there could be kept.
        m_commentEditor->setReadOnly(m_doc.Root() && !m_doc.CanChange());
    }
    m_doc.UpdateAllViews(this, hintShowFolder);
}

void CFolderTreeView::OnItemExpanded(QTreeWidgetItem* item)
{
    if (item->childCount() > 0)
        return; // already made
    const CFolderNode* node = FindFolderNode(item);
    if (!node)
        return;
    m_changingItems = true;
    for (const auto& child : node->Children())
        item->addChild(MakeItem(*child));
    SortChildren(item);
    m_changingItems = false;
}

void CFolderTreeView::OnItemCollapsed(QTreeWidgetItem* item)
{
    // Children are dropped on closing and made again on opening.
    m_changingItems = true;
    qDeleteAll(item->takeChildren());
    m_changingItems = false;

    m_current = item;
    m_doc.SetCurrentFolder(FindFolderNode(item));
    m_doc.UpdateAllViews(this, hintShowFolder);
}

void CFolderTreeView::SortChildren(QTreeWidgetItem* item)
{
    QList<QTreeWidgetItem*> children = item->takeChildren();
    std::stable_sort(children.begin(), children.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const int byCase = a->text(0).compare(b->text(0), Qt::CaseInsensitive);
        return byCase != 0 ? byCase < 0 : a->text(0) < b->text(0);
    });
    item->addChildren(children);
}

void CFolderTreeView::OnSelectionChanged()
{
    if (m_changingItems)
        return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    m_current = selected.front();
    m_doc.SetCurrentFolder(FindFolderNode(m_current));
    m_doc.UpdateAllViews(this, hintShowFolder);
}

std::unique_ptr<QMenu> CFolderTreeView::MakeContextMenu(QTreeWidgetItem* item)
{
    if (!item)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    QAction* remove = menu->addAction(QStringLiteral("Delete"));
    remove->setData(ID_ACTION_DELETE);
    remove->setEnabled(m_doc.CanChange()); // an archive that is only read keeps its entries
    menu->addAction(QStringLiteral("Extract..."))->setData(ID_ACTION_EXTRACT);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Properties..."))->setData(ID_ACTION_PROPERTIES);
    return menu;
}

void CFolderTreeView::ShowContextMenu(const QPoint& pos)
{
    QTreeWidgetItem* item = itemAt(pos);
    if (!item)
        return; // beside all items: no menu
    setCurrentItem(item);
    std::unique_ptr<QMenu> menu = MakeContextMenu(item);
    // The chosen command goes to this view, past the frame's enabling rule.
    if (QAction* chosen = menu->exec(viewport()->mapToGlobal(pos)))
        OnCommand(chosen->data().toInt());
}

std::string CFolderTreeView::DeleteQuestionFor(const CFolderNode& folder) const
{
    if (&folder != m_doc.Root())
        return DeleteQuestionText({DeletedFolder(m_doc, folder)});
    // The root item stands for the whole archive and carries its file name.
    const std::string& path = m_doc.ArchivePath();
    const size_t slash = path.find_last_of('/');
    return DeleteAllQuestionText(slash == std::string::npos ? path : path.substr(slash + 1),
                                 DeletedFolder(m_doc, folder).entriesInside);
}

bool CFolderTreeView::OnCommand(int id)
{
    switch (id) {
    case ID_ACTION_EXTRACT:
    case ID_ACTION_DELETE: {
        CFolderNode* folder = m_doc.CurrentFolder();
        if (!folder || !m_host)
            return true;
        std::vector<uint32_t> indexes;
        m_doc.CollectFolderIndexes(indexes, folder);
        if (id == ID_ACTION_EXTRACT) {
            m_host->RunExtract(m_doc, this, indexes);
            return true;
        }
        if (indexes.empty() || !m_doc.CanChange() || !ConfirmDelete(m_doc, DeleteQuestionFor(*folder)))
            return true;
        m_host->RunDelete(m_doc, this, treeDeleteCaption, indexes);
        // The tree's and the list's indexes are out of date: rebuild from the engine's entries.
        m_doc.BuildFolderTree();
        m_doc.UpdateAllViews(nullptr, hintArchiveChanged);
        return true;
    }
    case ID_ACTION_PROPERTIES:
        if (m_host && m_doc.Root() && m_doc.CurrentFolder())
            m_host->RunFolderProperties(m_doc, this, m_doc.CurrentFolder());
        return true;
    case ID_ACTION_ADD:
        m_doc.UpdateAllViews(this, hintAdd);
        return true;
    default:
        return false; // Quick View has no handler here
    }
}
