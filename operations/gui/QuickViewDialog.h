// CQuickViewDialog: one file entry's bytes as hex rows, text or a picture, read into memory or, when large,
// mapped from a temporary copy so that memory is never exhausted. A large entry is read on a worker thread
// while the dialog shows progress and a Cancel button.
#pragma once

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CEntryLoader;
class CHexListCtrl;
class CPreviewPane;
class CZipEngine;
class CUserSeam;
class QAbstractButton;
class QLabel;
class QProgressBar;

class CQuickViewDialog : public QDialog {
    Q_OBJECT
public:
    explicit CQuickViewDialog(QWidget* parent = nullptr);
    ~CQuickViewDialog() override;

    // Reads the entry and shows it in the view that suits it; raises the engine's exception when it cannot
    // be read. Above ProgressLimit the dialog comes up, modal, with progress and Cancel while a worker reads;
    // false when Cancel ended it: the dialog is closed then and nothing is kept.
    bool Load(CZipEngine& engine, uint32_t index);
    // Load for the window: an encrypted entry asks for its password (a wrong one asks again, the same
    // wrong one twice is reported; Cancel shows nothing). An engine failure is told through seam with the
    // engine's own text. False when there is nothing to show.
    bool LoadAsking(CZipEngine& engine, uint32_t index, CUserSeam& seam);

    CHexListCtrl* List() const;
    CPreviewPane* Preview() const { return m_preview; }
    QProgressBar* Progress() const { return m_progress; }
    QAbstractButton* CancelButton() const;
    QString Note() const;

    // Entries up to this size are read into memory; larger ones are extracted to a temporary file and mapped.
    static uint64_t& MemoryLimit();
    // Entries up to this size are read at once; larger ones on a worker thread, with progress and Cancel.
    static uint64_t& ProgressLimit();

public slots:
    // While a worker reads, Esc, the window's close and Cancel stop it; the dialog closes once it is out.
    void reject() override;

private:
    // Runs job on a worker while the dialog waits, showing progress; false when cancelled.
    bool RunWithProgress(CZipEngine& engine, const std::function<void()>& job);
    // Lets go of the bytes shown, the mapping and the temporary copy.
    void Clear();

    CPreviewPane* m_preview;
    QLabel* m_note;
    QWidget* m_progressRow;
    QProgressBar* m_progress;
    QAbstractButton* m_cancel;
    QAbstractButton* m_close;
    QString m_caption; // the title before the entry's name
    CEntryLoader* m_loader = nullptr; // while a worker reads
    std::vector<uint8_t> m_bytes;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    std::unique_ptr<QFile> m_mapped;
};
