// AheadFolder: the destination folder as the workers writing files ahead of an extract run see it: opened
// once it exists (the run makes it with its first entry), and closed with the work ahead.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <string>

class AheadFolder {
public:
    explicit AheadFolder(std::string path) : m_path(path.empty() ? "." : std::move(path)) {}
    ~AheadFolder()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    AheadFolder(const AheadFolder&) = delete;
    AheadFolder& operator=(const AheadFolder&) = delete;
    int Fd()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd < 0) m_fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return m_fd;
    }

private:
    std::string m_path;
    std::mutex m_mutex;
    int m_fd = -1;
};

