// CFavouritesDlg: "My Favourites": the stored list of archive paths, loaded when the object is made and
// stored when it goes, with Open and Delete.
#pragma once

#include "RegBinaryValue.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class CFlatButton;
class QTreeWidget;

class CFavouritesDlg : public QDialog {
    Q_OBJECT
public:
    // Opens an archive as the document (the application's open path); false when it could not.
    using OpenDocument = std::function<bool(const std::string& path)>;

    explicit CFavouritesDlg(OpenDocument openDocument, QWidget* parent = nullptr);
    // Stores the list, however the dialog was closed and also when it was never shown.
    ~CFavouritesDlg() override;

    // Appends path (duplicates allowed).
    void AddPath(const std::string& path) { m_paths.push_back(path); }
    const std::vector<std::string>& Paths() const { return m_paths; }
    // The archive's file moved or went: its entries follow (in place) or go.
    void FollowMovedFile(const std::string& from, const std::string& to);
    void DropDeletedFile(const std::string& path);

    // Open (1, Enter): opens the first selected row's archive and closes; with none selected just closes.
    void Open();
    // Delete (3): removes the first selected row from the list and the dialog stays open.
    void DeleteSelected();

    QTreeWidget* List() const { return m_list; }
    CFlatButton* OpenButton() const { return m_open; }
    CFlatButton* CancelButton() const { return m_cancel; }
    CFlatButton* DeleteButton() const { return m_delete; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    int FirstSelectedRow() const;

    CFlatButton* m_delete;
    CFlatButton* m_cancel;
    CFlatButton* m_open;
    QTreeWidget* m_list;
    std::vector<std::string> m_paths;
    CRegBinaryValue m_value;
    OpenDocument m_openDocument;
    bool m_filled = false;
};
