// CPasswordDlg: asks for the password of one file; the typed text is only handed back, never kept or shown.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
class QLabel;

class CPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPasswordDlg(QWidget* parent = nullptr);

    void SetFileName(const std::string& name);
    // The typed text after OK.
    std::string Password() const;

    // Asks modally; false on Cancel. Tests answer through the hook instead of a window.
    static bool Ask(QWidget* parent, const std::string& fileName, std::string& password);
    using Hook = std::function<bool(QWidget* parent, const std::string& fileName, std::string& password)>;
    static Hook& TestHook();

private:
    QLabel* m_fileName;
    QLineEdit* m_password;
};
