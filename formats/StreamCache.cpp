// StreamCache (StreamCache.h).
#include "StreamCache.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

constexpr uint64_t kCap = 4ull << 30;

std::string CacheFolder()
{
    if (const char* dir = std::getenv("TMPDIR"); dir && *dir) return dir;
    return "/var/tmp";
}

int OpenUnnamed(const std::string& folder)
{
    // Kernels that don't know O_TMPFILE see a plain directory open for writing and answer EISDIR.
    // That and the two "unsupported" errors lead to the named fallback; others, such as EACCES,
    // return -1 so the constructor tries its next folder.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    // A file system without unnamed files: a name for as long as it takes to remove it.
    std::string name = folder + "/.kestrune-stream-XXXXXX";
    // mkostemp writes the chosen name over the X's in place, so the unlink below removes the file
    // just made.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

} // namespace

StreamCache::StreamCache()
{
    // If neither folder works, m_fd stays -1 and Append returns false from the first call.
    for (const std::string& folder : {CacheFolder(), std::string("/tmp")}) {
        struct statvfs fs {};
        if (::statvfs(folder.c_str(), &fs) != 0) continue;
        m_fd = OpenUnnamed(folder);
        if (m_fd < 0) continue;
        // f_bavail counts blocks of f_frsize bytes: 8 GiB free gives a 2 GiB budget, 16 GiB or
        // more gives kCap. It is measured once, here.
        m_budget = std::min<uint64_t>(kCap, static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize / 4);
        return;
    }
}

StreamCache::~StreamCache() { GiveUp(); }

void StreamCache::GiveUp()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool StreamCache::Append(const void* data, size_t size)
{
    if (m_fd < 0) return false;
    if (m_size + size > m_budget) {
        GiveUp();
        return false;
    }
    const auto* p = static_cast<const char*>(data);
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (size > 0) {
        const ssize_t w = ::write(m_fd, p, size);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            GiveUp();
            return false;
        }
        p += w;
        size -= static_cast<size_t>(w);
        m_size += static_cast<uint64_t>(w);
    }
    return true;
}

int StreamCache::Release()
{
    if (m_fd >= 0 && ::lseek(m_fd, 0, SEEK_SET) != 0) GiveUp();
    // Leaving -1 behind keeps the destructor from closing a descriptor the caller now owns.
    return std::exchange(m_fd, -1);
}
