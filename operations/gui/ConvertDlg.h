// CConvertDlg: what "Convert to ZIP..." asks before its run: the ZIP archive to write, the compression level
// and, when chosen, the password every entry is encrypted with.
#pragma once

#include <QDialog>

#include <string>

class CUserSeam;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CConvertDlg : public QDialog {
    Q_OBJECT
public:
    // proposed: the output path shown at first.
    CConvertDlg(CUserSeam& seam, const std::string& proposed, QWidget* parent = nullptr);

    std::string Output() const;
    int Level() const; // 0-9, or CZipEngine::kLevelUltra
    std::string Password() const; // "" when not encrypting
    bool EncryptWithAes() const;
    // The reason OK was refused, "" when it was not.
    QString Refusal() const;

    QLineEdit* OutputEdit() const { return m_output; }
    QComboBox* LevelBox() const { return m_level; }
    QCheckBox* EncryptBox() const { return m_encrypt; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QLineEdit* ConfirmEdit() const { return m_confirm; }
    QCheckBox* AesBox() const { return m_aes; }

    // OK and Enter: closes only on an output that is no folder (one already there replaced after a question)
    // and, when encrypting, a password typed the same twice.
    void accept() override;

private:
    void Browse();
    void Refuse(const QString& reason);

    CUserSeam& m_seam;
    QLineEdit* m_output;
    QComboBox* m_level;
    QCheckBox* m_encrypt;
    QLineEdit* m_password;
    QLineEdit* m_confirm;
    QCheckBox* m_aes;
    QLabel* m_refusal;
};
