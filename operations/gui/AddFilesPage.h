// CAddFilesPage: the Add wizard's list of files to add, without duplicates, with its count.
#pragma once

#include "AddPageIds.h"
#include "WizardPage.h"

#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QTreeWidget;

class CAddFilesPage : public CWizardPage {
public:
    static constexpr int kId = AddPageId::files;

    std::string count;              // the number of rows as shown beside "Files :"; blank until the list changes
    std::vector<std::string> paths; // the rows, stored when the page's window goes

    // "Add Files": the file-open dialog; each chosen path not yet listed (exact text) is appended.
    void OnAddFiles();
    // Appends the paths not yet listed, in order, and updates the count.
    void AddPaths(const QStringList& chosen);
    // "Remove from list": every selected row goes.
    void OnRemove();

    int OnWizardNext() override;
    int OnWizardBack() override;

    QTreeWidget* List() const { return m_list; }

    // Tests answer instead of the file dialog: (title, filter) -> chosen paths, empty for Cancel.
    using Hook = std::function<QStringList(const QString& title, const QString& filter)>;
    static Hook& TestHook();

protected:
    void BuildPage(QWidget* window) override;
    void StoreValues() override;

private:
    void UpdateCount();

    QTreeWidget* m_list = nullptr;
    QLabel* m_count = nullptr;
};
