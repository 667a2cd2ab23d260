// CQuickViewDialog: one file entry's bytes in the hex list, read into memory or, when large, mapped from a
// temporary copy so that memory is never exhausted.
#pragma once

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CHexListCtrl;
class CZipEngine;
class CUserSeam;
class QLabel;

class CQuickViewDialog : public QDialog {
    Q_OBJECT
public:
    explicit CQuickViewDialog(QWidget* parent = nullptr);
    ~CQuickViewDialog() override;

    // Reads the entry; raises the engine's exception when it cannot be read.
    void Load(CZipEngine& engine, uint32_t index);
    // Load for the window: an encrypted entry asks for its password (a wrong one asks again, the same
    // wrong one twice is reported; Cancel shows nothing). An engine failure is told through seam with the
    // engine's own text. False when there is nothing to show.
    bool LoadAsking(CZipEngine& engine, uint32_t index, CUserSeam& seam);

    CHexListCtrl* List() const { return m_list; }
    QString Note() const;

    // Entries up to this size are read into memory; larger ones are extracted to a temporary file and mapped.
    static uint64_t& MemoryLimit();

private:
    CHexListCtrl* m_list;
    QLabel* m_note;
    std::vector<uint8_t> m_bytes;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    std::unique_ptr<QFile> m_mapped;
};
