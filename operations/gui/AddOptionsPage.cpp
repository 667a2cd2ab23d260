// CAddOptionsPage: the level slider 0-9 starting at 9 with Ultra beyond it, the two check boxes with the
// encryption choice beside the password, and back to the page it came from.
#include "AddOptionsPage.h"

#include "ZipEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

void CAddOptionsPage::BuildPage(QWidget* window)
{
    auto* layout = new QVBoxLayout(window);
    auto* levelGroup = new QGroupBox(QStringLiteral("Select compression &level"), window);
    auto* grid = new QGridLayout(levelGroup);
    m_level = new QSlider(Qt::Horizontal, levelGroup);
    m_level->setObjectName(QStringLiteral("level"));
    m_level->setTickPosition(QSlider::TicksBothSides);
    m_level->setTickInterval(1);
    m_level->setPageStep(1);
    m_level->setRange(0, 9);
    m_level->setValue(9);
    grid->addWidget(m_level, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("No Compression"), levelGroup), 1, 0, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Medium"), levelGroup), 1, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("Brutal"), levelGroup), 1, 2, Qt::AlignRight);
    // Ultra goes past the slider's strongest step: a few percent smaller, several times the time of level 9.
    m_ultra = new QCheckBox(QStringLiteral("Ultra: &smallest, slowest"), levelGroup);
    m_ultra->setObjectName(QStringLiteral("ultra"));
    m_ultra->setToolTip(QStringLiteral("Only at the strongest level: the smallest archive, taking several times as long"));
    QObject::connect(m_level, &QSlider::valueChanged, m_ultra, [this](int value) {
        m_ultra->setEnabled(value == m_level->maximum());
        if (value != m_level->maximum()) m_ultra->setChecked(false);
    });
    grid->addWidget(m_ultra, 2, 0, 1, 3);
    layout->addWidget(levelGroup);

    auto* other = new QGroupBox(QStringLiteral("Other Options"), window);
    auto* inner = new QVBoxLayout(other);
    m_fullPath = new QCheckBox(QStringLiteral("&Add full path"), other);
    m_fullPath->setObjectName(QStringLiteral("fullPath"));
    m_fullPath->setChecked(fullPath != 0);
    inner->addWidget(m_fullPath);
    auto* passwordRow = new QHBoxLayout;
    m_password = new QCheckBox(QStringLiteral("&Use Password for your files"), other);
    m_password->setObjectName(QStringLiteral("usePassword"));
    m_password->setChecked(usePassword != 0);
    passwordRow->addWidget(m_password);
    // The traditional method first: every unzip program reads it; AES is stronger but needs a newer one.
    m_encryption = new QComboBox(other);
    m_encryption->setObjectName(QStringLiteral("encryption"));
    m_encryption->addItem(QStringLiteral("Traditional ZIP encryption"));
    m_encryption->addItem(QStringLiteral("AES-256 (WinZip)"));
    m_encryption->setCurrentIndex(aesEncryption != 0 ? 1 : 0);
    m_encryption->setEnabled(m_password->isChecked());
    m_encryption->setToolTip(QStringLiteral("How the password protects the files; older unzip programs cannot read AES"));
    QObject::connect(m_password, &QCheckBox::toggled, m_encryption, &QWidget::setEnabled);
    passwordRow->addWidget(m_encryption);
    passwordRow->addStretch();
    inner->addLayout(passwordRow);
    layout->addWidget(other);
    if (!intoFolder.empty()) {
        auto* into = new QLabel(QStringLiteral("The files go into the archive's folder '%1'")
                                    .arg(QString::fromStdString(intoFolder)),
                                window);
        into->setObjectName(QStringLiteral("intoFolder"));
        into->setTextFormat(Qt::PlainText);
        layout->addWidget(into);
    }
    layout->addStretch();
    layout->addWidget(new QLabel(QStringLiteral("Click \"Finish to start the Adding operation"), window));
}

int CAddOptionsPage::OnWizardBack()
{
    // Back to the list of files or the folder, whichever led here.
    return ReachedFrom() == AddPageId::files ? AddPageId::files : AddPageId::folder;
}

void CAddOptionsPage::StoreValues()
{
    fullPath = m_fullPath->isChecked() ? 1 : 0;
    level = m_ultra->isChecked() ? CZipEngine::kLevelUltra : m_level->value();
    usePassword = m_password->isChecked() ? 1 : 0;
    aesEncryption = usePassword && m_encryption->currentIndex() == 1 ? 1 : 0;
}
