// CTreeInfoBar: the docking bar with the tabs "Explorer" (the folder tree) and "Comments" (the archive
// comment editor), each under a small tool bar of one button.
#pragma once

#include "CommandTarget.h"
#include "KestruneDoc.h"

#include <QDockWidget>

class CCommentView;
class CFolderTreeView;
class COperationsHost;
class QAction;
class QTabWidget;
class QToolBar;

class CTreeInfoBar : public QDockWidget, public CCommandTarget {
    Q_OBJECT
public:
    CTreeInfoBar(CKestruneDoc& doc, QWidget* parent = nullptr);

    // 818: the folder tree's Properties; 819: Save Comments.
    bool OnCommand(int id) override;

    void SetOperationsHost(COperationsHost* host);

    CFolderTreeView* TreeView() const { return m_tree; }
    CCommentView* CommentEditor() const { return m_comments; }
    QTabWidget* Tabs() const { return m_tabs; }
    QAction* PropertiesButton() const { return m_propertiesAction; }
    QAction* SaveButton() const { return m_saveAction; }

signals:
    // A tool-bar button was clicked; the frame routes the id (818 or 819) back to this bar.
    void commandRequested(int id);

private:
    void SaveComments();

    CKestruneDoc& m_doc;
    QTabWidget* m_tabs;
    CFolderTreeView* m_tree;
    CCommentView* m_comments;
    QAction* m_propertiesAction;
    QAction* m_saveAction;
};
