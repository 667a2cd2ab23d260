// CArchiveOperations: the window's archive operations behind COperationsHost: the wizards, then the progress dialog.
#pragma once

#include "OperationsHost.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CArchiveScratch;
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
    std::vector<std::string> ExtractForDrag(CKestruneDoc& doc, QWidget* parent, const std::vector<uint32_t>& indexes,
                                            const std::vector<std::string>& rowPaths) override;
    bool AddDropped(CKestruneDoc& doc, QWidget* parent, const std::vector<std::string>& paths,
                    const std::string& intoFolder) override;
    // The copies for the desktop go when the document shows another archive or none.
    void Attach(CKestruneDoc& doc);
    CEntryOpener& Opener() { return *m_opener; }
    CArchiveScratch& Scratch() { return *m_scratch; }

    CArchiveOperations();
    ~CArchiveOperations() override;

private:
    std::unique_ptr<CArchiveScratch> m_scratch;
    std::unique_ptr<CEntryOpener> m_opener;
};
