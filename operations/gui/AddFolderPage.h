// CAddFolderPage: the Add wizard's folder choice: a file-system folder tree with a path box kept in step.
#pragma once

#include "AddPageIds.h"
#include "WizardPage.h"

#include <string>

class QFileSystemModel;
class QLineEdit;
class QTreeView;

class CAddFolderPage : public CWizardPage {
public:
    static constexpr int kId = AddPageId::folder;

    std::string folder; // the tree's selected folder, stored when the page's window goes ("" when none)

    // The tree's selected folder now ("" when nothing is selected).
    std::string SelectedFolder() const;
    // Selects a folder in the tree as typing it in the path box does; false when it is no folder.
    bool SelectFolder(const QString& path);

    int OnWizardNext() override;
    int OnWizardBack() override;

    QTreeView* Tree() const { return m_tree; }
    QLineEdit* PathBox() const { return m_path; }

protected:
    void BuildPage(QWidget* window) override;
    void StoreValues() override { folder = SelectedFolder(); }

private:
    QFileSystemModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    QLineEdit* m_path = nullptr;
};
