// CArchiveTools: the frame's tool commands: test run, HTML file list, self-extractor, folder backup, the
// download-time calculator and the archive file commands (copy, move, rename, delete).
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
    CKestruneDoc& m_doc;
};
