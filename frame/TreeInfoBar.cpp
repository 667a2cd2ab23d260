// CTreeInfoBar: builds the two tab pages and writes the archive comment.
#include "TreeInfoBar.h"

#include "CommandIds.h"
#include "CommentView.h"
#include "ZipException.h"
#include "FolderTreeView.h"
#include "ThemedIcon.h"

#include <QAction>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A tab page: a small tool bar over its view.
QWidget* MakePage(QToolBar* bar, QWidget* view)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(view, 1);
    return page;
}

QToolBar* MakeToolBar(QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setMovable(false);
    return bar;
}

} // namespace

CTreeInfoBar::CTreeInfoBar(CKestruneDoc& doc, QWidget* parent)
    : QDockWidget(QStringLiteral("Explorer"), parent), m_doc(doc), m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("TreeInfoBar"));
    m_tabs->setObjectName(QStringLiteral("TreeInfoTabs"));

    QToolBar* commentBar = MakeToolBar(m_tabs);
    m_saveAction = commentBar->addAction(ThemedIcon("document-save", QStringLiteral(":/res/icons/tree-save.svg")),
                                         QStringLiteral("Save   "));
    m_saveAction->setToolTip(QStringLiteral("Save Comments"));
    m_comments = new CCommentView(m_tabs);

    QToolBar* explorerBar = MakeToolBar(m_tabs);
    m_propertiesAction =
        explorerBar->addAction(ThemedIcon("document-properties", QStringLiteral(":/res/icons/tree-properties.svg")),
                               QStringLiteral("Properties"));
    m_propertiesAction->setToolTip(QStringLiteral("Folder Properties"));
    m_tree = new CFolderTreeView(doc, m_tabs);
    m_tree->SetCommentEditor(m_comments);

    m_tabs->addTab(MakePage(explorerBar, m_tree), ThemedIcon("folder", QStringLiteral(":/res/icons/tree-folder.svg")),
                   QStringLiteral("Explorer"));
    m_tabs->addTab(MakePage(commentBar, m_comments),
                   ThemedIcon("document-edit", QStringLiteral(":/res/icons/tree-comments.svg")),
                   QStringLiteral("Comments"));
    m_tabs->setCurrentIndex(0);
    setWidget(m_tabs);

    connect(m_propertiesAction, &QAction::triggered, this, [this] { emit commandRequested(ID_FOLDER_PROPERTIES); });
    connect(m_saveAction, &QAction::triggered, this, [this] { emit commandRequested(ID_SAVE_COMMENTS); });

    // The initial update: the tree, the comment and the contents list follow the document as it is now.
    m_tree->OnUpdate(nullptr, hintArchiveChanged, nullptr);
}

void CTreeInfoBar::SetOperationsHost(COperationsHost* host)
{
    m_tree->SetOperationsHost(host);
}

bool CTreeInfoBar::OnCommand(int id)
{
    switch (id) {
    case ID_FOLDER_PROPERTIES:
        m_tree->OnCommand(ID_ACTION_PROPERTIES);
        return true;
    case ID_SAVE_COMMENTS:
        SaveComments();
        return true;
    default:
        return false;
    }
}

void CTreeInfoBar::SaveComments()
{
    if (!m_doc.Root()) {
        m_doc.Seam().MessageBox("Please Open a file first!!");
        m_comments->clear();
        return;
    }
    // A comment that is not written must not vanish unseen: the reopen below shows the stored one.
    try {
        if (!m_doc.EngineToChange().SetArchiveComment(m_comments->toPlainText().toStdString()))
            m_doc.Seam().MessageBox("The comment was not saved: the archive is open read-only, or the comment is "
                                    "longer than 65535 bytes.",
                                    std::string(), CUserSeam::buttonsOk, CUserSeam::iconStop);
        else
            m_doc.EngineToChange().Flush();
    } catch (const std::exception& e) {
        m_doc.Seam().MessageBox("The comment was not saved: " + DescribeException(e), std::string(),
                                CUserSeam::buttonsOk, CUserSeam::iconStop);
    }
    // Closing writes the central directory; reopening rebuilds the tree and reloads the comment.
    const std::string path = m_doc.ArchivePath();
    m_doc.CloseArchive();
    m_doc.OpenArchive(path);
}
