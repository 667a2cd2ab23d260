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
    // Reading takes an empty answer as "no password"; encrypting refuses it, since it would store the file
    // in the clear.
    enum class Use { reading, encrypting };

    explicit CPasswordDlg(QWidget* parent = nullptr);

    void SetFileName(const std::string& name);
    void SetUse(Use use) { m_use = use; }
    // Asked again because the last password did not open the file: the dialog says so.
    void SetWrongPassword(bool wrong);
    // The line that says so ("" while hidden), for tests.
    QString WrongPasswordLine() const;
    // The typed text after OK.
    std::string Password() const;

    // Asks modally; false on Cancel. wrongPassword: the last one tried on the file was wrong. Tests answer
    // through the hook instead of a window.
    static bool Ask(QWidget* parent, const std::string& fileName, std::string& password, Use use = Use::reading,
                    bool wrongPassword = false);
    using Hook = std::function<bool(QWidget* parent, const std::string& fileName, bool wrongPassword,
                                    std::string& password)>;
    static Hook& TestHook();

    // OK and Enter: closes, unless the answer is refused for its use.
    void accept() override;

private:
    QLabel* m_fileName;
    QLineEdit* m_password;
    QLabel* m_refusal;
    QLabel* m_wrong;
    Use m_use = Use::reading;
};
