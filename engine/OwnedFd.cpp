// OwnedFd (OwnedFd.h).
#include "OwnedFd.h"

#include <unistd.h>

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

OwnedFd::~OwnedFd()
{
    if (m_fd >= 0) ::close(m_fd);
}
