// CTimeToGetDialog: the speed table, Browse, Calculate and Export to HTML over the download-time core.
#include "TimeToGetDialog.h"

#include "ByteSizeText.h"
#include "DownloadTime.h"
#include "FlatButton.h"
#include "GuiSeam.h"
#include "ToolIcons.h"
#include "ZipException.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// Twips to pixels at the 96 dots per inch the widths were chosen for (1440 twips an inch).
constexpr int Twips(int twips) { return twips * 96 / 1440; }

} // namespace

CTimeToGetDialog::CTimeToGetDialog(CUserSeam& seam, QWidget* parent) : QDialog(parent), m_seam(seam)
{
    setWindowTitle(QStringLiteral("Rare Ve Vez!!!"));
    auto* layout = new QVBoxLayout(this);

    auto* fileLabel = new QLabel(QStringLiteral("File &Name :"), this);
    layout->addWidget(fileLabel);
    auto* fileRow = new QHBoxLayout;
    m_fileName = new QLineEdit(this);
    fileLabel->setBuddy(m_fileName);
    m_fileName->setReadOnly(true);
    fileRow->addWidget(m_fileName, 1);
    m_browse = new CFlatButton(QString(), 1007, this);
    m_browse->SetIcons(ToolIcon(204), ToolIcon(204), CFlatButton::iconLeft);
    m_browse->setFixedSize(46, 37);
    m_browse->setAccessibleName(QStringLiteral("Browse"));
    // A picture without text has no letter to mark; Alt+B is its key all the same.
    m_browse->setShortcut(QKeySequence(Qt::ALT | Qt::Key_B));
    fileRow->addWidget(m_browse);
    layout->addLayout(fileRow);

    auto* gridLabel = new QLabel(QStringLiteral("Calculations for diffrent &speed"), this);
    layout->addWidget(gridLabel);
    auto* tableRow = new QHBoxLayout;
    m_grid = new QTableWidget(int(kSpeedRowCount), 2, this);
    gridLabel->setBuddy(m_grid);
    // Tab leaves the table for the next control; the arrow keys move from cell to cell.
    m_grid->setTabKeyNavigation(false);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setFrameShape(QFrame::Box); // no sunken edge
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    for (int r = 0; r < int(kSpeedRowCount); ++r) {
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(c == 0 ? QString::fromLatin1(kSpeedTable[r].label) : QString());
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            m_grid->setItem(r, c, item);
        }
    }
    // The widths in twips, made wider where this font needs it (the labels, a duration of many days).
    m_grid->resizeColumnToContents(0);
    m_grid->setColumnWidth(0, qMax(Twips(1400), m_grid->columnWidth(0)));
    m_grid->setColumnWidth(1, qMax(Twips(2200), fontMetrics().horizontalAdvance(QStringLiteral("999 days 00:00:00")) + 12));
    m_grid->setMinimumWidth(m_grid->columnWidth(0) + m_grid->columnWidth(1) + 2 * m_grid->frameWidth());
    m_grid->setFixedHeight(m_grid->verticalHeader()->length() + 2 * m_grid->frameWidth());
    tableRow->addWidget(m_grid);
    auto* side = new QVBoxLayout;
    m_sizeText = new QLineEdit(this);
    side->addWidget(m_sizeText);
    m_export = new CFlatButton(QStringLiteral("E&xport to HTML"), 1002, this);
    m_export->SetIcons(ToolIcon(kExportIcon), ToolIcon(kExportIcon), CFlatButton::iconLeft);
    m_export->setMinimumHeight(50);
    side->addWidget(m_export);
    side->addStretch();
    tableRow->addLayout(side);
    layout->addLayout(tableRow);

    auto* speedLabel = new QLabel(QStringLiteral("&Enter specified speed  in BPS(example:28800)"), this);
    layout->addWidget(speedLabel);
    auto* speedRow = new QHBoxLayout;
    m_speedEdit = new QLineEdit(QString::number(m_speed), this);
    speedLabel->setBuddy(m_speedEdit);
    m_speedEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    speedRow->addWidget(m_speedEdit);
    m_calculate = new CFlatButton(QStringLiteral("&Calculate"), 1004, this);
    m_calculate->SetIcons(ToolIcon(kCalculateIcon), ToolIcon(kCalculateIcon), CFlatButton::iconLeft);
    speedRow->addWidget(m_calculate);
    m_result = new QLineEdit(this);
    m_result->setAlignment(Qt::AlignCenter);
    speedRow->addWidget(m_result);
    layout->addLayout(speedRow);

    m_ok = new CFlatButton(QStringLiteral("&OK"), 1, this);
    m_ok->SetIcons(ToolIcon(141), ToolIcon(141), CFlatButton::iconLeft);
    m_ok->setDefault(true);
    m_ok->setMinimumWidth(87);
    layout->addWidget(m_ok, 0, Qt::AlignHCenter);

    m_browse->setFocus(); // a file is the first thing to choose
    connect(m_browse, &QPushButton::clicked, this, &CTimeToGetDialog::Browse);
    connect(m_calculate, &QPushButton::clicked, this, &CTimeToGetDialog::Calculate);
    // A result stands only for the speed and file on screen: any edit of the speed takes it away.
    connect(m_speedEdit, &QLineEdit::textChanged, m_result, &QLineEdit::clear);
    connect(m_export, &QPushButton::clicked, this, &CTimeToGetDialog::ExportHtml);
    connect(m_ok, &QPushButton::clicked, this, &CTimeToGetDialog::accept);
}

int CTimeToGetDialog::Message(const std::string& text)
{
    return m_seam.MessageBox(text, std::string(), CUserSeam::buttonsOk);
}

void CTimeToGetDialog::Browse()
{
    CGuiSeam dialogs;
    dialogs.SetOwner(this);
    const std::string path = dialogs.OpenFileDialog("Open", "All Files (*.*)|*|");
    if (path.empty())
        return;
    SetFile(QString::fromStdString(path));
}

void CTimeToGetDialog::SetFile(const QString& path)
{
    m_fileName->setText(path);
    m_result->clear(); // it was for the file before
    const std::string shown = m_fileName->text().toStdString();
    uint64_t size = 0;
    try {
        size = DownloadFileSize(shown);
    } catch (const std::exception& e) {
        m_fileSize = -1; // the path on screen has no size to work with
        m_seam.MessageBox(DescribeException(e), std::string(), CUserSeam::buttonsOk, CUserSeam::iconStop);
        return;
    }
    m_fileSize = static_cast<int64_t>(size);
    m_sizeText->setText(QString::fromStdString(ByteSizeText(size)));
    const SpeedTimes times = SpeedTableTimes(size);
    for (int r = 0; r < int(kSpeedRowCount); ++r)
        m_grid->item(r, 1)->setText(QString::fromStdString(times[r]));
}

bool CTimeToGetDialog::TransferSpeed()
{
    bool ok = false;
    const uint64_t speed = m_speedEdit->text().toULongLong(&ok);
    if (!ok) {
        Message("Please enter an integer.");
        m_speedEdit->setFocus();
        return false;
    }
    m_speed = speed;
    return true;
}

void CTimeToGetDialog::Calculate()
{
    // Whatever stops the calculation below leaves no result: one for earlier inputs would not match the boxes.
    m_result->clear();
    if (!TransferSpeed())
        return;
    // A path whose file could not be read has no size to work with.
    if (m_fileName->text().isEmpty() || m_fileSize < 0) {
        Message("Please choose a file first.");
        return;
    }
    if (m_speed == 0) {
        Message("Check if you write speed correctly, Please");
        return;
    }
    m_result->setText(QString::fromStdString(DurationText(DownloadSeconds(uint64_t(m_fileSize), m_speed))));
}

void CTimeToGetDialog::ExportHtml()
{
    if (m_fileName->text().isEmpty()) {
        Message("Please choose a file first.");
        return;
    }
    const std::string out = m_seam.SaveFileDialog("Save As", "htm", "list", "htm Files (*.htm)|*.htm|");
    if (out.empty())
        return;
    SpeedTimes times;
    for (int r = 0; r < int(kSpeedRowCount); ++r)
        times[r] = m_grid->item(r, 1)->text().toStdString();
    const std::string page =
        BuildDownloadTimePage(m_fileName->text().toStdString(), m_sizeText->text().toStdString(), times);
    try {
        WriteDownloadTimePage(out, page, m_fileName->text().toStdString());
    } catch (const std::exception& e) {
        m_seam.MessageBox(DescribeException(e), std::string(), CUserSeam::buttonsOk, CUserSeam::iconStop);
    }
}

void CTimeToGetDialog::accept()
{
    if (!TransferSpeed())
        return;
    QDialog::accept();
}
