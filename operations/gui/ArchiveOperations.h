// CArchiveOperations: the window's archive operations behind COperationsHost: the wizards, then the progress dialog.
#pragma once

#include "OperationsHost.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CEntryOpener;

class CArchiveOperations : public COperationsHost {
public:
    // The Extract wizard, then an extract run. The archive does not change: nothing to refresh.
    void RunExtract(CKestruneDoc& doc, QWidget* parent, const std::vector<uint32_t>& indexes) override;
    // A delete run under the caller's caption; the caller brings the document up to date afterwards.
    void RunDelete(CKestruneDoc& doc, QWidget* parent, const std::string& caption,
                   const std::vector<uint32_t>& indexes) override;
    // The Add wizard, then an add run into the document's engine. True when a run took place; the caller
    // then reopens the archive.
    bool RunAdd(CKestruneDoc& doc, QWidget* parent) override;
    void RunProperties(CKestruneDoc& doc, QWidget* parent, const std::vector<CSelectedRow>& rows) override;
    void RunFolderProperties(CKestruneDoc& doc, QWidget* parent, CFolderNode* folder) override;
    void RunQuickView(CKestruneDoc& doc, QWidget* parent, uint32_t index) override;
    void RunOpenEntry(CKestruneDoc& doc, QWidget* parent, uint32_t index, bool chooseProgram) override;
    // Reads the archive again after an opened entry was updated in it (the window's own refresh).
    void SetAfterEntryUpdate(std::function<void()> refresh);
    CEntryOpener& Opener() { return *m_opener; }

    CArchiveOperations();
    ~CArchiveOperations() override;

private:
    std::unique_ptr<CEntryOpener> m_opener;
};
