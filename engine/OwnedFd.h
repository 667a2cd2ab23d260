// OwnedFd: an open file descriptor, closed when dropped.
#pragma once

#include <utility>

class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : m_fd(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept;
    ~OwnedFd();
    int Get() const { return m_fd; }
    // Hands the descriptor over: no longer closed here.
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};
