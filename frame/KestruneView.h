// CKestruneView: the contents list: the current folder's rows in four display modes, and the start of the
// archive commands that act on the selected rows.
#pragma once

#include "ArchiveStatus.h"
#include "CommandTarget.h"
#include "KestruneDoc.h"
#include "OperationsHost.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class CContentsModel;
struct CDeletedItem;
class QAbstractItemView;
class QCheckBox;
class QLineEdit;
class QListView;
class QMenu;
class QStackedLayout;
class QTreeView;

class CKestruneView : public QWidget, public CDocView, public CCommandTarget {
    Q_OBJECT
public:
    CKestruneView(CKestruneDoc& doc, QWidget* parent = nullptr);
    ~CKestruneView() override;

    void OnUpdate(CDocView* sender, int hint, const void* hintObject) override;
    bool OnCommand(int id) override;

    // The display mode by its layout command: 59408 small icons, 59409 large icons, 59410 list, 59411 details.
    void SetDisplayMode(int layoutCommandId);
    int DisplayMode() const { return m_mode; }

    void SelectAll(bool select);
    void InvertSelection();
    // Entry indexes of the selected rows in row order; a folder row stands for its whole subtree.
    std::vector<uint32_t> CollectSelection() const;
    // The same for any rows.
    std::vector<uint32_t> CollectRows(const std::vector<int>& rows) const;
    // How many rows are selected and the size of the files they stand for.
    CSelectionTotals SelectionTotals() const;

    // Where the operations go once their parameters are gathered; null ends each command after its checks.
    void SetOperationsHost(COperationsHost* host) { m_host = host; }

    // The context menu (132) for the current state: null while no archive is open.
    std::unique_ptr<QMenu> MakeContextMenu();

    CContentsModel* Model() const { return m_model; }
    QTreeView* DetailsView() const { return m_details; }
    QListView* IconView() const { return m_icons; }
    QAbstractItemView* CurrentView() const;
    // The editable path above the list: where the list is, and where to go when a path is typed.
    QLineEdit* PathBar() const { return m_pathBar; }
    // The filter above the list (Ctrl+F): shown with the keyboard in its field; Esc clears and hides it.
    void ShowFilter();
    void HideFilter();
    QLineEdit* FilterField() const { return m_filter; }
    QCheckBox* WholeArchiveBox() const { return m_wholeArchive; }
    // The process-wide column widths, measured once with the first view's font.
    static const int* ColumnWidths();

    // What a double-click on a row does (also used by the views' signal).
    void OpenRow(int row);

private:
    void Refill();
    std::vector<int> SelectedRows() const;
    // The selected rows as the Delete question names them.
    std::vector<CDeletedItem> SelectedForDelete() const;
    void ShowContextMenu(const QPoint& globalPos);
    void MeasureColumns();
    bool CheckArchiveOpen();
    void ReopenArchive();
    // Makes the current folder's child of that name the folder shown (the tree follows); false when none.
    bool EnterChildFolder(const std::string& name);
    // Goes to the folder typed into the path bar; an unknown path puts the shown one back.
    void GoToTypedPath();
    void ApplyFilter();
    // The List and Small icon layouts' cell, from the widest name shown.
    void FitListGrid();
    bool eventFilter(QObject* watched, QEvent* event) override;

    void OnExtract();
    void OnDelete();
    void OnProperties();
    void OnQuickView();
    void OnAdd();
    void OnOpen(bool chooseProgram);
    // The one selected row when it is a file, else -1.
    int SelectedFileRow() const;
    // The copies standing for dragged rows (extracted by the host).
    QList<QUrl> DragCopies(const std::vector<int>& rows);

    CKestruneDoc& m_doc;
    COperationsHost* m_host = nullptr;
    CContentsModel* m_model;
    QTreeView* m_details;
    QListView* m_icons;
    QLineEdit* m_pathBar;
    QWidget* m_filterBar;
    QLineEdit* m_filter;
    QCheckBox* m_wholeArchive;
    QStackedLayout* m_stack;
    int m_mode;
};
