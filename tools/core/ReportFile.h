// ReportFile: a file created (or emptied) for a report and written piece by piece; failures as CFileException.
#pragma once

#include <string>

class CReportFile {
public:
    // Creates the file for writing, truncating it if it exists; raises CFileException naming the path.
    explicit CReportFile(const std::string& path);
    ~CReportFile();
    CReportFile(const CReportFile&) = delete;
    CReportFile& operator=(const CReportFile&) = delete;

    // Writes all of text; raises CFileException (disk full and the like). What was written stays.
    void Write(const std::string& text);
    // Closes the file; raises when the close reports a write error.
    void Close();

private:
    std::string m_path;
    int m_fd = -1;
};
