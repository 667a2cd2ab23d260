// CConvertDlg: the output with its Browse button, the level list, the password pair, OK and Cancel.
#include "ConvertDlg.h"

#include "RefusalLine.h"
#include "AddPasswordDlg.h"
#include "FlatButton.h"
#include "UserSeam.h"
#include "ZipEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The level list's rows, strongest last; the engine's default is chosen at first.
constexpr int kLevels[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, CZipEngine::kLevelUltra};
constexpr int kDefaultRow = 6;

QString LevelText(int level)
{
    switch (level) {
    case 0: return QStringLiteral("0 - Store (no compression)");
    case 1: return QStringLiteral("1 - Fastest");
    case 6: return QStringLiteral("6 - Normal");
    case 9: return QStringLiteral("9 - Strong");
    case CZipEngine::kLevelUltra: return QStringLiteral("Ultra - smallest, about ten times slower");
    default: return QString::number(level);
    }
}

} // namespace

CConvertDlg::CConvertDlg(CUserSeam& seam, const std::string& proposed, QWidget* parent) : QDialog(parent), m_seam(seam)
{
    setWindowTitle(QStringLiteral("Convert to ZIP"));
    auto* layout = new QGridLayout(this);

    auto* outputLabel = new QLabel(QStringLiteral("&Write the ZIP archive"), this);
    layout->addWidget(outputLabel, 0, 0, 1, 2);
    m_output = new QLineEdit(QString::fromStdString(proposed), this);
    m_output->setObjectName(QStringLiteral("output"));
    outputLabel->setBuddy(m_output);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("browse"));
    connect(browse, &QPushButton::clicked, this, &CConvertDlg::Browse);
    layout->addWidget(m_output, 1, 0);
    layout->addWidget(browse, 1, 1);

    auto* levelLabel = new QLabel(QStringLiteral("&Compression"), this);
    layout->addWidget(levelLabel, 2, 0, 1, 2);
    m_level = new QComboBox(this);
    m_level->setObjectName(QStringLiteral("level"));
    for (int level : kLevels)
        m_level->addItem(LevelText(level), level);
    m_level->setCurrentIndex(kDefaultRow);
    levelLabel->setBuddy(m_level);
    layout->addWidget(m_level, 3, 0, 1, 2);

    m_encrypt = new QCheckBox(QStringLiteral("&Encrypt every entry with a password"), this);
    m_encrypt->setObjectName(QStringLiteral("encrypt"));
    layout->addWidget(m_encrypt, 4, 0, 1, 2);
    const auto maskedEdit = [this](const QString& placeholder, const QString& name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setEchoMode(QLineEdit::Password);
        edit->setPlaceholderText(placeholder);
        edit->setEnabled(false);
        return edit;
    };
    m_password = maskedEdit(QStringLiteral("Password"), QStringLiteral("password"));
    m_confirm = maskedEdit(QStringLiteral("Type it again"), QStringLiteral("confirm"));
    layout->addWidget(m_password, 5, 0, 1, 2);
    layout->addWidget(m_confirm, 6, 0, 1, 2);
    m_aes = new QCheckBox(QStringLiteral("WinZip &AES-256 (stronger; older unzip programs cannot read it)"), this);
    m_aes->setObjectName(QStringLiteral("aes"));
    m_aes->setEnabled(false);
    layout->addWidget(m_aes, 7, 0, 1, 2);
    connect(m_encrypt, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : {static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_confirm), static_cast<QWidget*>(m_aes)})
            w->setEnabled(on);
        m_refusal->hide();
    });

    m_refusal = new QLabel(this);
    m_refusal->setObjectName(QStringLiteral("refusal"));
    m_refusal->setWordWrap(true);
    m_refusal->hide();
    layout->addWidget(m_refusal, 8, 0, 1, 2);
    layout->addLayout(OkCancelRow(this), 9, 0, 1, 2);
    m_output->setFocus();
    resize(420, 0);
}

std::string CConvertDlg::Output() const
{
    return m_output->text().trimmed().toStdString();
}

int CConvertDlg::Level() const
{
    return m_level->currentData().toInt();
}

std::string CConvertDlg::Password() const
{
    return m_encrypt->isChecked() ? m_password->text().toStdString() : std::string();
}

bool CConvertDlg::EncryptWithAes() const
{
    return m_encrypt->isChecked() && m_aes->isChecked();
}

QString CConvertDlg::Refusal() const
{
    return m_refusal->isHidden() ? QString() : m_refusal->text();
}

void CConvertDlg::Browse()
{
    const std::string path =
        m_seam.SaveFileDialog("Convert to ZIP", "zip", Output(), "ZIP archives (*.zip)|*.zip|All Files (*)|*|");
    if (!path.empty())
        m_output->setText(QString::fromStdString(path));
}

void CConvertDlg::Refuse(const QString& reason)
{
    ShowRefusal(*this, *m_refusal, reason);
}

void CConvertDlg::accept()
{
    const QString output = QString::fromStdString(Output());
    if (output.isEmpty())
        return Refuse(QStringLiteral("Name the ZIP archive to write"));
    const QFileInfo file(output);
    if (file.isDir())
        return Refuse(QStringLiteral("'%1' is a folder: name the ZIP archive to write").arg(output));
    if (!file.absoluteDir().exists())
        return Refuse(QStringLiteral("There is no folder '%1'").arg(file.absolutePath()));
    if (m_encrypt->isChecked()) {
        if (const QString refusal = EncryptPasswordRefusal(m_password->text(), m_confirm->text()); !refusal.isEmpty()) {
            m_password->setFocus();
            m_password->selectAll();
            return Refuse(refusal);
        }
    }
    if (file.exists() && m_seam.MessageBox("'" + Output() + "' exists.\n\nReplace it with the converted archive?",
                                           "Convert to ZIP", CUserSeam::buttonsYesNo | CUserSeam::defaultDecline,
                                           CUserSeam::iconQuestion) != CUserSeam::answerYes)
        return;
    QDialog::accept();
}
