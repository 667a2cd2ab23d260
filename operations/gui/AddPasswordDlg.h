// CAddPasswordDlg: the one password an add run encrypts every item with, typed twice so a typo cannot
// lock a file away; or, when chosen, a question for each file as the run reaches it.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

// Why a password typed twice to encrypt with cannot serve (empty, the two differ, outside ASCII); "" when it can.
QString EncryptPasswordRefusal(const QString& typed, const QString& again);

class CAddPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAddPasswordDlg(QWidget* parent = nullptr);

    std::string Password() const;
    bool AskForEachFile() const;
    // The reason OK was refused, "" when it was not.
    QString Refusal() const;

    QLineEdit* PasswordEdit() const { return m_password; }
    QLineEdit* ConfirmEdit() const { return m_confirm; }
    QCheckBox* AskEachBox() const { return m_askEach; }

    // Asks modally; false on Cancel. askEach: the run asks for each file instead (password is then empty).
    // Tests answer through the hook instead of a window.
    static bool Ask(QWidget* parent, std::string& password, bool& askEach);
    using Hook = std::function<bool(std::string& password, bool& askEach)>;
    static Hook& TestHook();

    // OK and Enter: closes only on an empty-free, matching, ASCII password (or with the per-file choice).
    void accept() override;

private:
    void Refuse(const QString& reason);

    QLineEdit* m_password;
    QLineEdit* m_confirm;
    QCheckBox* m_askEach;
    QLabel* m_refusal;
};
