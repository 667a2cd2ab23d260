// CRenameDlg: "Choose a new file name": the archive's current name and an edit for the new one.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;

class CRenameDlg : public QDialog {
    Q_OBJECT
public:
    explicit CRenameDlg(QWidget* parent = nullptr);

    // Set before exec: "From:" shows fromName, the "To:" box starts with toName. After OK, toName holds
    // the box's text.
    std::string fromName;
    std::string toName;

    int exec() override;
    void accept() override;

    QLabel* FromLabel() const { return m_from; }
    QLineEdit* ToEdit() const { return m_to; }

private:
    QLabel* m_from;
    QLineEdit* m_to;
};
