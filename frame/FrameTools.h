// CFrameTools: the tools whose commands the main frame handles (test run, reports, self-extractor, backup,
// calculator, archive file management). The frame routes and enables these commands and calls here;
// while no implementation is set, the commands are enabled and routed but do nothing.
#pragma once

class QWidget;

class CFrameTools {
public:
    virtual ~CFrameTools() = default;

    virtual void TestArchive(QWidget* frame) = 0;            // 32780
    virtual void ExportHtmlList(QWidget* frame) = 0;         // 32820
    virtual void CreateSfx(QWidget* frame) = 0;              // 32809
    virtual void BackupFolder(QWidget* frame) = 0;           // 32773
    virtual void DownloadTimeCalculator(QWidget* frame) = 0; // 32772
    // Copy, move, rename or delete the archive file: command 32813..32816.
    virtual void ManageArchiveFile(QWidget* frame, int command) = 0;
};
