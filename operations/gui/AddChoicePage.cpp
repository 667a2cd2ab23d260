// CAddChoicePage: the radio group and where Next leads.
#include "AddChoicePage.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The label is a child of parent, which deletes it; wrapping lets the long explanations break to
// the page's width.
QLabel* Text(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The widgets are rebuilt from choice, which ReadChoice fills from the buttons, so an earlier
// answer is checked again when a new window is built. The button pointers are owned by the
// window's widget tree and must not be used after it is gone.
void CAddChoicePage::BuildPage(QWidget* window)
{
    auto* layout = new QVBoxLayout(window);
    auto* group = new QGroupBox(QStringLiteral("Add File(s)/Folder"), window);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(Text(QStringLiteral("Do you want to add file(s) or an entire folder?"), group));
    inner->addWidget(Text(QStringLiteral("Choose if you want to add one or more files, or if you want to add the "
                                         "content of a folder; if you decide to add a folder the other subfolders "
                                         "will be added automatically"),
                          group));
    m_files = new QRadioButton(QStringLiteral("F&iles"), group);
    m_files->setObjectName(QStringLiteral("Files"));
    inner->addWidget(m_files);
    inner->addWidget(Text(QStringLiteral("Choose this option if you want to add only one or more files to the archive"),
                          group));
    m_folder = new QRadioButton(QStringLiteral("&One folder"), group);
    m_folder->setObjectName(QStringLiteral("OneFolder"));
    inner->addWidget(m_folder);
    inner->addWidget(Text(QStringLiteral("Choose this option if you want to add the content of a folder and it's sub "
                                         "folders too."),
                          group));
    auto* buttons = new QButtonGroup(group);
    // The group's ids match the values of choice: 0 for files, 1 for the folder.
    buttons->addButton(m_files, 0);
    buttons->addButton(m_folder, 1);
    // With choice at -1 both calls pass false and neither button starts checked.
    m_files->setChecked(choice == 0);
    m_folder->setChecked(choice == 1);
    layout->addWidget(group);
    layout->addStretch();
    layout->addWidget(Text(QStringLiteral("Click \"Next\" to proceed..."), window));
}

void CAddChoicePage::ReadChoice()
{
    choice = m_files->isChecked() ? 0 : m_folder->isChecked() ? 1 : -1;
}

// With nothing chosen the focus falls to the files button, the first of the two.
QWidget* CAddChoicePage::FirstFocus() const
{
    return m_folder->isChecked() ? m_folder : m_files;
}

int CAddChoicePage::OnWizardNext()
{
    // The buttons do not update choice when clicked, so it must be read before it decides the next
    // page.
    ReadChoice();
    return choice != 0 ? AddPageId::folder : AddPageId::files;
}
