// CFolderTreeView: the archive's folders as a tree whose children are made when an item opens; the second
// view of the document beside the contents list.
#pragma once

#include "CommandTarget.h"
#include "KestruneDoc.h"
#include "OperationsHost.h"

#include <QTreeWidget>

#include <memory>

class QMenu;
class QPlainTextEdit;

class CFolderTreeView : public QTreeWidget, public CDocView, public CCommandTarget {
    Q_OBJECT
public:
    CFolderTreeView(CKestruneDoc& doc, QWidget* parent = nullptr);
    ~CFolderTreeView() override;

    // Handles hintArchiveChanged and hintFolderEntered (its hint object: the sub-folder's name, a
    // const std::string*); every other hint is ignored.
    void OnUpdate(CDocView* sender, int hint, const void* hintObject) override;
    // Delete, Extract, Properties on the current folder; Add passed on to the contents list.
    bool OnCommand(int id) override;

    // The folder node an item stands for, found again from the item's labels.
    CFolderNode* FindFolderNode(QTreeWidgetItem* item) const;
    // Shows the folder above the current one (the list follows); false at the top or with no archive.
    bool ShowParentFolder();
    // Shows the folder of these names from the top, opening the items on the way; false when there is none.
    bool ShowFolderPath(const std::vector<std::string>& names);

    // The item of the document's current folder; null while no archive is open.
    QTreeWidgetItem* CurrentFolderItem() const { return m_current; }

    // The editor that shows the archive comment; it is reloaded on every archive change.
    void SetCommentEditor(QPlainTextEdit* editor) { m_commentEditor = editor; }
    void SetOperationsHost(COperationsHost* host) { m_host = host; }

    // The context menu (133) for an item: null when no item is given.
    std::unique_ptr<QMenu> MakeContextMenu(QTreeWidgetItem* item);

private:
    void Rebuild();
    void OnItemExpanded(QTreeWidgetItem* item);
    void OnItemCollapsed(QTreeWidgetItem* item);
    void OnSelectionChanged();
    void ShowContextMenu(const QPoint& pos);
    // What the Delete question says for a folder; the root stands for the whole archive.
    std::string DeleteQuestionFor(const CFolderNode& folder) const;
    QTreeWidgetItem* MakeItem(const CFolderNode& node);
    static void SortChildren(QTreeWidgetItem* item);

    CKestruneDoc& m_doc;
    COperationsHost* m_host = nullptr;
    QPlainTextEdit* m_commentEditor = nullptr;
    QTreeWidgetItem* m_current = nullptr;
    bool m_changingItems = false; // items are being made or removed: their selection changes are no choice
    QIcon m_folderIcon;
};
