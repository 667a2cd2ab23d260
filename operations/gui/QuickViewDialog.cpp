// CQuickViewDialog: loading the entry (at once or on a worker), the preview and the Close button.
#include "QuickViewDialog.h"

#include "EntryLoader.h"
#include "FlatButton.h"
#include "HexListCtrl.h"
#include "PasswordDlg.h"
#include "PreviewPane.h"
#include "UserSeam.h"
#include "ZipEngine.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How often the bar reads the worker's count.
constexpr int kProgressPollMs = 100;

} // namespace

CQuickViewDialog::CQuickViewDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Dialog"));
    m_caption = windowTitle();
    auto* layout = new QVBoxLayout(this);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addWidget(m_note);

    m_progressRow = new QWidget(this);
    auto* progressLayout = new QHBoxLayout(m_progressRow);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(m_progressRow);
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    progressLayout->addWidget(m_progress, 1);
    auto* cancel = new CFlatButton(QStringLiteral("&Cancel"), 2, m_progressRow);
    cancel->SetIcons(OpsIcon(172), OpsIcon(172), CFlatButton::iconLeft);
    cancel->setMinimumSize(80, 30);
    progressLayout->addWidget(cancel);
    m_cancel = cancel;
    m_progressRow->hide();
    layout->addWidget(m_progressRow);
    connect(cancel, &QPushButton::clicked, this, &CQuickViewDialog::reject);

    m_preview = new CPreviewPane(this);
    CHexListCtrl* list = m_preview->Hex();
    // A whole line beside the vertical scroll bar, inside the frame.
    const int chrome = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list) +
                       2 * list->frameWidth() + 4;
    list->setMinimumSize(CHexListCtrl::kLineCells * list->CellWidth() + chrome, 16 * list->RowHeight());
    layout->addWidget(m_preview, 1);
    auto* close = new CFlatButton(QStringLiteral("&Close"), 1, this);
    close->SetIcons(OpsIcon(172), OpsIcon(172), CFlatButton::iconLeft);
    close->setDefault(true);
    close->setMinimumSize(84, 30);
    m_close = close;
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    row->addStretch();
    layout->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    list->setFocus(); // the arrow keys scroll the bytes at once
}

CQuickViewDialog::~CQuickViewDialog() = default;

CHexListCtrl* CQuickViewDialog::List() const
{
    return m_preview->Hex();
}

QAbstractButton* CQuickViewDialog::CancelButton() const
{
    return m_cancel;
}

uint64_t& CQuickViewDialog::MemoryLimit()
{
    static uint64_t limit = 64ull << 20;
    return limit;
}

uint64_t& CQuickViewDialog::ProgressLimit()
{
    static uint64_t limit = 4ull << 20;
    return limit;
}

void CQuickViewDialog::Clear()
{
    m_preview->SetContent(nullptr, 0, QString());
    m_mapped.reset();
    m_tempDir.reset();
    m_bytes.clear();
    m_note->hide();
}

bool CQuickViewDialog::Load(CZipEngine& engine, uint32_t index)
{
    EntryInfo info;
    engine.GetEntryInfo(index, info);
    const QString name = QString::fromStdString(info.fileName);
    setWindowTitle(m_caption + QStringLiteral(" - ") + name);
    Clear(); // nothing drawn may point at bytes being replaced

    const bool inMemory = info.uncompressedSize <= MemoryLimit();
    std::vector<uint8_t> bytes;
    // Too large to hold: a temporary copy on disk, mapped, so only the rows drawn are read into memory.
    std::unique_ptr<QTemporaryDir> tempDir;
    std::string folder;
    if (!inMemory) {
        tempDir = std::make_unique<QTemporaryDir>();
        folder = tempDir->path().toStdString();
    }
    auto extract = [&] {
        if (inMemory)
            engine.ExtractEntryToMemory(index, bytes, 65535); // a failed data check still shows what came out
        else
            engine.ExtractEntry(index, folder, false, nullptr, 65535);
    };
    if (info.uncompressedSize <= ProgressLimit())
        extract();
    else if (!RunWithProgress(engine, extract))
        return false; // the copy goes with tempDir

    if (inMemory) {
        m_bytes = std::move(bytes);
        m_preview->SetContent(m_bytes.data(), m_bytes.size(), name);
        return true;
    }
    m_tempDir = std::move(tempDir);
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
    m_preview->SetContent(data, size_t(size), name);
    return true;
}

bool CQuickViewDialog::RunWithProgress(CZipEngine& engine, const std::function<void()>& job)
{
    CEntryLoader loader(engine);
    QEventLoop wait;
    m_progress->setValue(0);
    m_progressRow->show();
    m_preview->setEnabled(false);
    m_close->setEnabled(false);
    // Modal, so nothing else in the window reaches the engine while the worker has it.
    setWindowModality(Qt::ApplicationModal);
    show();
    m_cancel->setFocus();
    QTimer poll;
    poll.setInterval(kProgressPollMs);
    connect(&poll, &QTimer::timeout, this, [this, &loader] { m_progress->setValue(loader.Permille()); });
    poll.start();
    m_loader = &loader;
    loader.Start(job, [&wait] { QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection); });
    wait.exec();
    if (!loader.Ended())
        loader.Cancel(); // the loop was ended from outside (the program quits): stop the worker
    m_loader = nullptr;
    poll.stop();
    m_progressRow->hide();
    m_preview->setEnabled(true);
    m_close->setEnabled(true);
    // A Cancel wins even over a read that was just done: the user asked to see nothing.
    const bool cancelled = loader.Cancelled();
    try {
        loader.Join();
    } catch (...) {
        if (!cancelled) {
            done(Rejected);
            throw;
        }
    }
    List()->setFocus();
    if (cancelled) {
        done(Rejected);
        return false;
    }
    return true;
}

void CQuickViewDialog::reject()
{
    if (m_loader) {
        m_loader->Cancel();
        return;
    }
    QDialog::reject();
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
            const bool loaded = Load(engine, index);
            engine.SetPassword(nullptr);
            return loaded;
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
