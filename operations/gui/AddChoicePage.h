// CAddChoicePage: the Add wizard's first page: files or one folder.
#pragma once

#include "AddPageIds.h"
#include "WizardPage.h"

class QRadioButton;

class CAddChoicePage : public CWizardPage {
public:
    static constexpr int kId = AddPageId::choice;

    int choice = -1; // 0 Files, 1 One folder, -1 none chosen (the folder page follows)

    int OnWizardNext() override;

protected:
    void BuildPage(QWidget* window) override;
    // The chosen button: Tab enters a radio group at its checked button.
    QWidget* FirstFocus() const override;
    void StoreValues() override { ReadChoice(); }

private:
    void ReadChoice();

    QRadioButton* m_files = nullptr;
    QRadioButton* m_folder = nullptr;
};
