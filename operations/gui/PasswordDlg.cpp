// CPasswordDlg: a masked edit under the name of the file concerned, with the flat OK and Cancel buttons.
#include "PasswordDlg.h"

#include "FlatButton.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

// Asks modally for one file's password and hands back the typed text. Ask is the way in: it
// answers through the test hook if one is set, else it builds a dialog on the stack, sets name,
// use and wrong-password line, and runs it. Those setters come before exec because accept judges
// an empty box by the use set. The caller's string is written only after OK.
CPasswordDlg::CPasswordDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Dialog"));
    auto* layout = new QGridLayout(this);
    auto* prompt = new QLabel(QStringLiteral("&Enter the password for the file"), this);
    layout->addWidget(prompt, 0, 0, 1, 2);
    m_fileName = new QLabel(this);
    m_fileName->setObjectName(QStringLiteral("fileName"));
    // A file name with angle brackets or ampersands is shown literally instead of being read as
    // rich text.
    m_fileName->setTextFormat(Qt::PlainText);
    layout->addWidget(m_fileName, 1, 0, 1, 2);
    m_wrong = new QLabel(QStringLiteral("Wrong password: type it again"), this);
    m_wrong->setObjectName(QStringLiteral("wrongPassword"));
    m_wrong->hide(); // shown when the file is asked for again
    layout->addWidget(m_wrong, 2, 0, 1, 2);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_password, 3, 0, 1, 2);
    // The buddy makes the label's Alt+E shortcut move the focus to the box.
    prompt->setBuddy(m_password);
    m_password->setFocus(); // typing starts in the box; Enter is OK
    m_refusal = new QLabel(QStringLiteral("Empty password: type a password to encrypt the file"), this);
    m_refusal->setObjectName(QStringLiteral("refusal"));
    m_refusal->hide(); // shown only when OK is pressed on an empty box for encrypting
    layout->addWidget(m_refusal, 4, 0, 1, 2);

    layout->addLayout(OkCancelRow(this), 5, 0, 1, 2);
    resize(324, 132);
}

void CPasswordDlg::SetFileName(const std::string& name)
{
    m_fileName->setText(QString::fromStdString(name));
}

void CPasswordDlg::SetWrongPassword(bool wrong)
{
    m_wrong->setVisible(wrong);
}

QString CPasswordDlg::WrongPasswordLine() const
{
    // isHidden tells whether the label itself was hidden, so the answer is right even before the
    // dialog is on screen, when isVisible would be false.
    return m_wrong->isHidden() ? QString() : m_wrong->text();
}

std::string CPasswordDlg::Password() const
{
    return m_password->text().toStdString();
}

void CPasswordDlg::accept()
{
    if (m_use == Use::encrypting && m_password->text().isEmpty()) {
        m_refusal->show();
        m_password->setFocus();
        // Returning without QDialog::accept keeps exec running, so the user can type again or
        // cancel.
        return;
    }
    QDialog::accept();
}

CPasswordDlg::Hook& CPasswordDlg::TestHook()
{
    // An empty function tests as false, so Ask shows the window until a hook is assigned through
    // this reference.
    static Hook hook;
    return hook;
}

bool CPasswordDlg::Ask(QWidget* parent, const std::string& fileName, std::string& password, Use use,
                       bool wrongPassword)
{
    // The hook is not told the use, so the refusal of an empty password does not apply to its
    // answers.
    if (TestHook())
        return TestHook()(parent, fileName, wrongPassword, password);
    CPasswordDlg dlg(parent);
    dlg.SetFileName(fileName);
    dlg.SetUse(use);
    dlg.SetWrongPassword(wrongPassword);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    password = dlg.Password();
    return true;
}
