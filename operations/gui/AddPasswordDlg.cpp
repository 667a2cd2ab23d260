// CAddPasswordDlg: two masked edits, the per-file choice, and the flat OK and Cancel buttons.
#include "AddPasswordDlg.h"

#include "RefusalLine.h"
#include "FlatButton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

QString EncryptPasswordRefusal(const QString& typed, const QString& again)
{
    if (typed.isEmpty())
        return QStringLiteral("Empty password: type a password to encrypt the files");
    if (typed != again)
        return QStringLiteral("The two passwords differ: type the same password twice");
    const std::string bytes = typed.toStdString();
    if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) > 127; }))
        return QStringLiteral("The password holds characters outside ASCII, which ZIP encryption cannot take");
    return {};
}

CAddPasswordDlg::CAddPasswordDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Password"));
    auto* layout = new QGridLayout(this);
    // A labelled masked edit at the given row.
    const auto maskedEdit = [this, layout](const QString& label, const QString& name, int row) {
        auto* prompt = new QLabel(label, this);
        layout->addWidget(prompt, row, 0);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setEchoMode(QLineEdit::Password);
        layout->addWidget(edit, row + 1, 0);
        prompt->setBuddy(edit);
        return edit;
    };
    m_password = maskedEdit(QStringLiteral("&Enter the password for the files"), QStringLiteral("password"), 0);
    m_confirm = maskedEdit(QStringLiteral("Type it a&gain"), QStringLiteral("confirm"), 2);
    m_askEach = new QCheckBox(QStringLiteral("&Ask again for each file"), this);
    layout->addWidget(m_askEach, 4, 0);
    m_refusal = new QLabel(this);
    m_refusal->setObjectName(QStringLiteral("refusal"));
    m_refusal->setWordWrap(true);
    m_refusal->hide();
    layout->addWidget(m_refusal, 5, 0);
    // Asked for each file, the run-wide password has no use.
    connect(m_askEach, &QCheckBox::toggled, this, [this](bool each) {
        m_password->setEnabled(!each);
        m_confirm->setEnabled(!each);
        m_refusal->hide();
    });

    layout->addLayout(OkCancelRow(this), 6, 0);
    m_password->setFocus();
    resize(340, 0);
}

std::string CAddPasswordDlg::Password() const
{
    return AskForEachFile() ? std::string() : m_password->text().toStdString();
}

bool CAddPasswordDlg::AskForEachFile() const
{
    return m_askEach->isChecked();
}

QString CAddPasswordDlg::Refusal() const
{
    return m_refusal->isHidden() ? QString() : m_refusal->text();
}

void CAddPasswordDlg::Refuse(const QString& reason)
{
    ShowRefusal(*this, *m_refusal, reason);
    m_password->setFocus();
    m_password->selectAll();
}

void CAddPasswordDlg::accept()
{
    if (!AskForEachFile()) {
        if (const QString refusal = EncryptPasswordRefusal(m_password->text(), m_confirm->text()); !refusal.isEmpty())
            return Refuse(refusal);
    }
    QDialog::accept();
}

CAddPasswordDlg::Hook& CAddPasswordDlg::TestHook()
{
    static Hook hook;
    return hook;
}

bool CAddPasswordDlg::Ask(QWidget* parent, std::string& password, bool& askEach)
{
    if (TestHook())
        return TestHook()(password, askEach);
    CAddPasswordDlg dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    password = dlg.Password();
    askEach = dlg.AskForEachFile();
    return true;
}
