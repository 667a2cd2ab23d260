// CExtractPage: its controls, the Browse button and storing the choices.
#include "ExtractPage.h"

#include "FlatButton.h"
#include "FolderPicker.h"
#include "WizardSite.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

void CExtractPage::BuildPage(QWidget* window)
{
    auto* layout = new QVBoxLayout(window);
    auto* ready = new QLabel(QStringLiteral("Ready to extract "), window);
    QFont bold = ready->font();
    bold.setBold(true);
    ready->setFont(bold);
    layout->addWidget(ready);

    auto* group = new QGroupBox(QStringLiteral("Settings"), window);
    auto* grid = new QGridLayout(group);
    auto* destinationLabel = new QLabel(QStringLiteral("&Destination"), group);
    grid->addWidget(destinationLabel, 0, 0);
    // The folder typed or picked, or one of the last ones from the list.
    auto* destinations = new QComboBox(group);
    destinations->setEditable(true);
    destinations->setInsertPolicy(QComboBox::NoInsert);
    destinations->setObjectName(QStringLiteral("destinations"));
    for (const std::string& folder : recent)
        destinations->addItem(QString::fromStdString(folder));
    destinations->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_destination = destinations->lineEdit();
    m_destination->setText(QString::fromStdString(destination));
    destinationLabel->setBuddy(destinations);
    m_destination->setObjectName(QStringLiteral("destination"));
    grid->addWidget(destinations, 0, 1);
    auto* browse = new CFlatButton(QStringLiteral("B&rowse"), 1006, group);
    browse->setObjectName(QStringLiteral("Browse"));
    browse->SetIcons(OpsIcon(141), OpsIcon(141), CFlatButton::iconLeft);
    browse->setMinimumSize(80, 26);
    grid->addWidget(browse, 0, 2);
    m_fullPath = new QCheckBox(QStringLiteral("&Exctract with full path"), group);
    m_fullPath->setObjectName(QStringLiteral("fullPath"));
    m_fullPath->setChecked(fullPath != 0);
    grid->addWidget(m_fullPath, 1, 0, 1, 3);
    m_overwrite = new QCheckBox(QStringLiteral("&Override Existing files"), group);
    m_overwrite->setObjectName(QStringLiteral("overwrite"));
    m_overwrite->setChecked(overwrite != 0);
    grid->addWidget(m_overwrite, 2, 0, 1, 3);
    m_openWhenDone = new QCheckBox(QStringLiteral("O&pen the folder when done"), group);
    m_openWhenDone->setObjectName(QStringLiteral("openWhenDone"));
    m_openWhenDone->setChecked(openWhenDone != 0);
    grid->addWidget(m_openWhenDone, 3, 0, 1, 3);
    layout->addWidget(group);
    layout->addStretch();
    layout->addWidget(new QLabel(QStringLiteral("Click extract to complete extraction"), window));
    QObject::connect(browse, &QPushButton::clicked, window, [this] { OnBrowse(); });
    QObject::connect(m_fullPath, &QCheckBox::toggled, window, [this](bool on) {
        const std::string& was = on ? proposedFlat : proposedWithPaths;
        if (!was.empty() && m_destination->text().toStdString() == was)
            m_destination->setText(QString::fromStdString(on ? proposedWithPaths : proposedFlat));
    });
    QObject::connect(m_destination, &QLineEdit::textChanged, window, [this] {
        if (Site())
            Site()->FinishStateChanged();
    });
}

bool CExtractPage::CanFinish() const
{
    return m_destination && !m_destination->text().trimmed().isEmpty();
}

void CExtractPage::OnBrowse()
{
    std::string chosen;
    if (CFolderPicker("Choose the destinatio folder", m_destination->text().toStdString()).Pick(Window(), chosen))
        m_destination->setText(QString::fromStdString(chosen));
}

void CExtractPage::StoreValues()
{
    fullPath = m_fullPath->isChecked() ? 1 : 0;
    destination = m_destination->text().toStdString();
    overwrite = m_overwrite->isChecked() ? 1 : 0;
    openWhenDone = m_openWhenDone->isChecked() ? 1 : 0;
}
