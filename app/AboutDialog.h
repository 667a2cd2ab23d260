// CAboutDialog: the program's name, version, maker and contact link.
#pragma once

#include <QDialog>

class CLinkLabel;
class QPushButton;

class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDialog(QWidget* parent = nullptr);

    CLinkLabel* Link() const { return m_link; }
    QPushButton* OkButton() const { return m_ok; }

    // The maker's contact address (a build setting).
    static QString ContactAddress();

private:
    CLinkLabel* m_link;
    QPushButton* m_ok;
};
