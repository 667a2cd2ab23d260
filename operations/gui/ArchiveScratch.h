// CArchiveScratch: the private temporary folder where the open archive's entries are copied for the
// desktop (entries opened with an application, rows dragged out). Only the user can enter it (0700). It
// belongs to one archive: it is removed when the window shows another archive or none, and when the
// program ends.
#pragma once

#include "KestruneDoc.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QTemporaryDir;

class CArchiveScratch : public CDocView {
public:
    CArchiveScratch();
    ~CArchiveScratch() override;

    // Follows the document's archive from now on; without it the folder changes only on the next use.
    void Attach(CKestruneDoc& doc);
    void Detach();

    // A new empty folder for one use, inside the archive's scratch folder; "" when none could be made.
    QString NewFolder(const CKestruneDoc& doc);
    // The archive's scratch folder ("" while there is none).
    QString Root() const;
    // Called when the folder and everything in it is removed.
    void SetOnRemoved(std::function<void()> onRemoved) { m_onRemoved = std::move(onRemoved); }

    void OnUpdate(CDocView* sender, int hint, const void* hintObject) override;

private:
    void Remove();

    CKestruneDoc* m_doc = nullptr;
    std::string m_archive;
    std::unique_ptr<QTemporaryDir> m_dir;
    unsigned m_used = 0;
    std::function<void()> m_onRemoved;
};
