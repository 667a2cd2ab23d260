// CAddFilesPage: the file dialog, the list without duplicates, removal and the count.
#include "AddFilesPage.h"

#include "FlatButton.h"
#include "UserSeam.h"
#include "WizardSite.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

// The hook is created on first use and returned by reference, so a test installs its answer by
// assigning to the result. While it is empty, OnAddFiles opens the real dialog.
CAddFilesPage::Hook& CAddFilesPage::TestHook()
{
    static Hook hook;
    return hook;
}

// Builds the list, its two buttons and the count label. The rows live in the tree widget alone
// while the window exists; StoreValues copies them to paths, and AddPaths and OnRemove both finish
// in UpdateCount to keep the number in step.
void CAddFilesPage::BuildPage(QWidget* window)
{
    auto* layout = new QVBoxLayout(window);
    auto* group = new QGroupBox(QStringLiteral("&Select files to add"), window);
    auto* grid = new QGridLayout(group);
    m_list = new QTreeWidget(group);
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("File Pathes")});
    m_list->setColumnWidth(0, 120);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(m_list, 0, 0, 1, 4);
    auto* add = new CFlatButton(QStringLiteral("&Add Files"), 1012, group);
    add->setObjectName(QStringLiteral("AddFiles"));
    add->SetIcons(OpsIcon(141), OpsIcon(141), CFlatButton::iconLeft);
    add->setMinimumSize(110, 28);
    auto* remove = new CFlatButton(QStringLiteral("&Remove from list"), 1010, group);
    remove->setObjectName(QStringLiteral("Remove"));
    remove->SetIcons(OpsIcon(172), OpsIcon(172), CFlatButton::iconLeft);
    remove->setMinimumSize(140, 28);
    grid->addWidget(add, 1, 0);
    grid->addWidget(remove, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Files :"), group), 1, 2, Qt::AlignRight);
    m_count = new QLabel(QString::fromStdString(count), group);
    m_count->setObjectName(QStringLiteral("count"));
    grid->addWidget(m_count, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Click \"Next\" to continue ..."), group), 2, 0, 1, 4);
    layout->addWidget(group);
    layout->addWidget(new QLabel(QStringLiteral("Click \"Next\" to proceed..."), window));
    // The window is the connection's context, so both connections end with it and the lambdas
    // cannot run on widgets already deleted. The page object itself must outlive the window, since
    // they capture this.
    QObject::connect(add, &QPushButton::clicked, window, [this] { OnAddFiles(); });
    QObject::connect(remove, &QPushButton::clicked, window, [this] { OnRemove(); });
}

void CAddFilesPage::OnAddFiles()
{
    const QString title = QStringLiteral("Add Files To Archive");
    const QString filter = QStringLiteral("All Files (*.*)");
    const QStringList chosen = TestHook() ? TestHook()(title, filter)
                                          : QFileDialog::getOpenFileNames(Window(), title, QString(), filter);
    // Cancel gives an empty list; the rows and the count then stay as they are.
    if (chosen.isEmpty())
        return;
    AddPaths(chosen);
}

void CAddFilesPage::AddPaths(const QStringList& chosen)
{
    // Seeded with the rows already shown, so one set catches repeats of old rows and repeats
    // within chosen. With "/a" listed and "/a", "/b", "/b" chosen, only one "/b" row is added.
    // Paths are not normalised: "/a/b" and "/a//b" count as two.
    std::set<QString> listed; // exact, case-sensitive texts
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        listed.insert(m_list->topLevelItem(i)->text(0));
    for (const QString& path : chosen)
        if (listed.insert(path).second)
            m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{path}));
    UpdateCount();
}

void CAddFilesPage::OnRemove()
{
    // Deleting a tree item also takes it out of its tree, so no separate removal is needed.
    // selectedItems() returns its own list, which the deletions do not alter.
    qDeleteAll(m_list->selectedItems());
    UpdateCount();
}

void CAddFilesPage::UpdateCount()
{
    // The text in count and the label are set together; a change to the rows that skips this call
    // leaves both out of date.
    count = std::to_string(m_list->topLevelItemCount());
    m_count->setText(QString::fromStdString(count));
}

int CAddFilesPage::OnWizardNext()
{
    // Asks the widget rather than paths, which is filled only by StoreValues and may not hold the
    // current rows yet.
    if (m_list->topLevelItemCount() > 0)
        return AddPageId::options;
    Site()->Seam().MessageBox("Please Add files first");
    return -1;
}

int CAddFilesPage::OnWizardBack()
{
    return AddPageId::choice;
}

void CAddFilesPage::StoreValues()
{
    // Cleared first, so storing twice does not double the paths.
    paths.clear();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        paths.push_back(m_list->topLevelItem(i)->text(0).toStdString());
}
