// CQuickViewDialog: loading the entry, the hex list and the Close button.
#include "QuickViewDialog.h"

#include "FlatButton.h"
#include "HexListCtrl.h"
#include "PasswordDlg.h"
#include "UserSeam.h"
#include "ZipEngine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

CQuickViewDialog::CQuickViewDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Dialog"));
    auto* layout = new QVBoxLayout(this);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addWidget(m_note);
    m_list = new CHexListCtrl(this);
    // A whole line beside the vertical scroll bar, inside the frame.
    const int chrome = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list) +
                       2 * m_list->frameWidth() + 4;
    m_list->setMinimumSize(CHexListCtrl::kLineCells * m_list->CellWidth() + chrome, 16 * m_list->RowHeight());
    layout->addWidget(m_list, 1);
    auto* close = new CFlatButton(QStringLiteral("&Close"), 1, this);
    close->SetIcons(OpsIcon(172), OpsIcon(172), CFlatButton::iconLeft);
    close->setDefault(true);
    close->setMinimumSize(84, 30);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    row->addStretch();
    layout->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    m_list->setFocus(); // the arrow keys scroll the bytes at once
}

CQuickViewDialog::~CQuickViewDialog() = default;

uint64_t& CQuickViewDialog::MemoryLimit()
{
    static uint64_t limit = 64ull << 20;
    return limit;
}

void CQuickViewDialog::Load(CZipEngine& engine, uint32_t index)
{
    EntryInfo info;
    engine.GetEntryInfo(index, info);
    if (info.uncompressedSize <= MemoryLimit()) {
        // A failed data check still shows what came out.
        engine.ExtractEntryToMemory(index, m_bytes, 65535);
        m_list->SetData(m_bytes.data(), m_bytes.size());
        return;
    }
    // Too large to hold: a temporary copy on disk, mapped, so only the rows drawn are read into memory.
    m_tempDir = std::make_unique<QTemporaryDir>();
    const std::string folder = m_tempDir->path().toStdString();
    engine.ExtractEntry(index, folder, false, nullptr, 65535);
    m_mapped = std::make_unique<QFile>(QString::fromStdString(engine.GetExtractPath(info.fileName, folder, false)));
    const uchar* data = nullptr;
    qint64 size = 0;
    if (m_mapped->open(QIODevice::ReadOnly)) {
        size = m_mapped->size();
        data = size > 0 ? m_mapped->map(0, size) : nullptr;
    }
    if (!data)
        size = 0;
    m_note->setText(data ? QStringLiteral("This entry is large: it is shown from a temporary copy on disk.")
                         : QStringLiteral("This entry is too large to show."));
    m_note->show();
    m_list->SetData(data, size_t(size));
}

bool CQuickViewDialog::LoadAsking(CZipEngine& engine, uint32_t index, CUserSeam& seam)
{
    EntryInfo info;
    const bool encrypted = engine.GetEntryInfo(index, info) && info.IsEncrypted();
    const std::string shortName = info.fileName.substr(info.fileName.rfind('/') + 1);
    std::string password, failed;
    for (bool first = true;; first = false) {
        if (encrypted && !CPasswordDlg::Ask(this, shortName, password, CPasswordDlg::Use::reading))
            return false;
        engine.SetPassword(password.c_str());
        try {
            m_bytes.clear();
            Load(engine, index);
            engine.SetPassword(nullptr);
            return true;
        } catch (const CZipException& e) {
            engine.SetPassword(nullptr);
            if (encrypted && e.m_iCause == CZipException::badPassword && (first || password != failed)) {
                failed = password;
                continue;
            }
            seam.MessageBox(e.what());
            return false;
        } catch (const std::exception& e) {
            engine.SetPassword(nullptr);
            // The engine's failure ends the command before the dialog shows, with its own text.
            seam.MessageBox(e.what());
            return false;
        }
    }
}

QString CQuickViewDialog::Note() const
{
    return m_note->isHidden() ? QString() : m_note->text();
}
