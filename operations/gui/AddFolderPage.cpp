// CAddFolderPage: the folder tree over QFileSystemModel, the path box, and Next's check.
#include "AddFolderPage.h"

#include "UserSeam.h"
#include "WizardSite.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

// Keeps the tree and the path box in step: a change of the tree's current folder writes its path
// to the box, and finished typing goes through SelectFolder back to the tree. The tree holds the
// answer; SelectedFolder reads it there, never from the box.
void CAddFolderPage::BuildPage(QWidget* window)
{
    auto* layout = new QVBoxLayout(window);
    auto* group = new QGroupBox(QStringLiteral("&Select a folder to add"), window);
    auto* inner = new QVBoxLayout(group);
    m_model = new QFileSystemModel(window);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    m_model->setRootPath(QDir::rootPath());
    m_tree = new QTreeView(group);
    m_tree->setObjectName(QStringLiteral("folders"));
    m_tree->setModel(m_model);
    // Column 0 holds the name; the model's other columns are hidden, leaving a plain folder tree.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    inner->addWidget(m_tree);
    auto* row = new QHBoxLayout;
    auto* pathLabel = new QLabel(QStringLiteral("&Path : "), group);
    row->addWidget(pathLabel);
    m_path = new QLineEdit(group);
    pathLabel->setBuddy(m_path);
    m_path->setObjectName(QStringLiteral("path"));
    row->addWidget(m_path);
    inner->addLayout(row);
    layout->addWidget(group);
    layout->addWidget(new QLabel(QStringLiteral("Click \"Next\" to proceed..."), window));

    // Tree to box: the selected folder's path. Box to tree: a typed folder is selected and shown.
    QObject::connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, window,
                     [this](const QModelIndex& current) { m_path->setText(m_model->filePath(current)); });
    // Enter emits both returnPressed and editingFinished, so SelectFolder runs twice; the second
    // call finds the folder already current. Its result is ignored: text that names no folder
    // leaves the tree's selection unchanged.
    QObject::connect(m_path, &QLineEdit::returnPressed, window, [this] { SelectFolder(m_path->text()); });
    QObject::connect(m_path, &QLineEdit::editingFinished, window, [this] { SelectFolder(m_path->text()); });
    m_tree->setCurrentIndex(QModelIndex());
}

bool CAddFolderPage::SelectFolder(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return false;
    // A relative path is resolved against the working directory: in "/home", typing "docs" selects
    // "/home/docs".
    const QModelIndex index = m_model->index(info.absoluteFilePath());
    if (!index.isValid())
        return false;
    // When this changes the current folder, the tree's signal rewrites the box with the model's
    // path. Setting the text from code does not emit editingFinished, so the two do not call each
    // other in a loop.
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    return true;
}

std::string CAddFolderPage::SelectedFolder() const
{
    const QModelIndex current = m_tree->currentIndex();
    // Current and selected are separate states in Qt; an item that is current but no longer
    // selected does not count as chosen.
    if (!current.isValid() || !m_tree->selectionModel()->isSelected(current))
        return {};
    return m_model->filePath(current).toStdString();
}

int CAddFolderPage::OnWizardNext()
{
    // Typed text counts only once SelectFolder has put it in the tree, so a mistyped path with
    // nothing selected brings up the message.
    if (!SelectedFolder().empty())
        return AddPageId::options;
    Site()->Seam().MessageBox("Please Choose a folder first");
    return -1;
}

int CAddFolderPage::OnWizardBack()
{
    return AddPageId::choice;
}
