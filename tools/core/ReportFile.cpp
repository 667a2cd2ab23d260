// ReportFile: a file created (or emptied) for a report and written piece by piece; failures as CFileException.
#include "ReportFile.h"

#include "ZipException.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

CReportFile::CReportFile(const std::string& path) : m_path(path)
{
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0)
        CFileException::ThrowErrno(errno, path);
}

CReportFile::~CReportFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CReportFile::Write(const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            CFileException::ThrowErrno(errno, m_path);
        }
        done += static_cast<size_t>(n);
    }
}

void CReportFile::Close()
{
    if (m_fd < 0)
        return;
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        CFileException::ThrowErrno(errno, m_path);
}
