// CArchiveTools: the frame's tool commands that are built so far (test run, HTML file list, self-extractor).
// The rest of the CFrameTools commands tell the user they are not available yet.
#pragma once

#include "FrameTools.h"

class CKestruneDoc;

class CArchiveTools : public CFrameTools {
public:
    explicit CArchiveTools(CKestruneDoc& doc) : m_doc(doc) {}

    void TestArchive(QWidget* frame) override;
    void ExportHtmlList(QWidget* frame) override;
    void CreateSfx(QWidget* frame) override;
    void BackupFolder(QWidget* frame) override;
    void DownloadTimeCalculator(QWidget* frame) override;
    void ManageArchiveFile(QWidget* frame, int command) override;

private:
    void NotAvailable();

    CKestruneDoc& m_doc;
};
