// Safe creation of extracted files, folders and links under the destination.
#include "ExtractTarget.h"

#include "ZipException.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

mode_t ProcessUmask()
{
    static const mode_t mask = [] {
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

[[noreturn]] void ThrowUnsafe(const std::string& path, const char* why)
{
    CZipException::Throw(CZipException::unsafePath, path, 0, why);
}

void MakeFolders(const std::string& path)
{
    if (path.empty()) return;
    std::string sofar;
    size_t pos = 0;
    while (pos <= path.size()) {
        const size_t slash = path.find('/', pos);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        sofar = path.substr(0, end);
        if (!sofar.empty() && ::mkdir(sofar.c_str(), 0777) != 0 && errno != EEXIST)
            CFileException::ThrowErrno(errno, sofar);
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
}

} // namespace

std::vector<std::string> SafeNameComponents(const std::string& storedName)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= storedName.size()) {
        const size_t slash = storedName.find('/', pos);
        const size_t end = slash == std::string::npos ? storedName.size() : slash;
        std::string part = storedName.substr(pos, end - pos);
        if (!part.empty() && part != "." && part != "..") parts.push_back(std::move(part));
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return parts;
}

void ExtractFolderCache::Clear()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_destination.clear();
    m_parents.clear();
    m_path.clear();
}

ExtractTarget::ExtractTarget(const std::string& destination, const std::vector<std::string>& parents,
                             ExtractFolderCache* cache)
{
    if (cache && cache->m_fd >= 0 && cache->m_destination == destination && cache->m_parents == parents) {
        // Still the same folder under the same path (not removed, moved or replaced since)?
        struct stat st;
        const std::string& path = cache->m_path.empty() ? std::string(".") : cache->m_path;
        if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            st.st_dev == cache->m_dev && st.st_ino == cache->m_ino) {
            m_fd = cache->m_fd;
            m_ownsFd = false;
            m_path = cache->m_path;
            return;
        }
    }
    Walk(destination, parents);
    if (cache) {
        struct stat st;
        if (::fstat(m_fd, &st) == 0) {
            cache->Clear();
            cache->m_destination = destination;
            cache->m_parents = parents;
            cache->m_path = m_path;
            cache->m_fd = m_fd;
            cache->m_dev = st.st_dev;
            cache->m_ino = st.st_ino;
            m_ownsFd = false;
        }
    }
}

void ExtractTarget::Walk(const std::string& destination, const std::vector<std::string>& parents)
{
    std::string dest = destination;
    while (dest.size() > 1 && dest.back() == '/') dest.pop_back();
    MakeFolders(dest); // the destination itself is the user's choice and may be reached through links
    const std::string root = dest.empty() ? "." : dest;
    m_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) CFileException::ThrowErrno(errno, root);
    m_path = dest;
    for (const auto& part : parents) {
        const std::string full = m_path.empty() ? part : (m_path == "/" ? "/" + part : m_path + "/" + part);
        int next = ::openat(m_fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(m_fd, part.c_str(), 0777) != 0 && errno != EEXIST) {
                const int err = errno;
                ::close(m_fd);
                CFileException::ThrowErrno(err, full);
            }
            next = ::openat(m_fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            const int err = errno;
            ::close(m_fd);
            if (err == ELOOP || err == ENOTDIR) ThrowUnsafe(full, "a folder on the way is a symbolic link or a file");
            CFileException::ThrowErrno(err, full);
        }
        ::close(m_fd);
        m_fd = next;
        m_path = full;
    }
}

ExtractTarget::~ExtractTarget()
{
    if (m_fd >= 0 && m_ownsFd) ::close(m_fd);
}

std::string ExtractTarget::TempName() const
{
    // A random prefix per process and a counter: unpredictable to others, one system call in all.
    static const uint64_t prefix = [] {
        uint64_t r = 0;
        if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
            r = static_cast<uint64_t>(::time(nullptr)) ^ (static_cast<uint64_t>(::getpid()) << 32);
        return r;
    }();
    static std::atomic<uint64_t> counter{0};
    char name[64];
    std::snprintf(name, sizeof name, ".kestrune-%016llx-%llu.part", static_cast<unsigned long long>(prefix),
                  static_cast<unsigned long long>(counter.fetch_add(1)));
    return name;
}

std::string ExtractTarget::MakeFolder(const std::string& name)
{
    const std::string full = m_path.empty() ? name : m_path + "/" + name;
    if (::mkdirat(m_fd, name.c_str(), 0777) != 0 && errno != EEXIST) CFileException::ThrowErrno(errno, full);
    struct stat st;
    if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) CFileException::ThrowErrno(errno, full);
    if (!S_ISDIR(st.st_mode)) ThrowUnsafe(full, "a file or symbolic link of that name is in the way");
    return full;
}

void ExtractTarget::WriteFile(const std::string& name, uint32_t mode, std::time_t mtime,
                              const std::function<void(int fd)>& writer)
{
    const std::string full = m_path.empty() ? name : m_path + "/" + name;
    std::string temp;
    int fd = -1;
    const mode_t perms = mode ? (mode & 0777) : (0666 & ~ProcessUmask());
    // Created with its final bits when the umask leaves them as they are; else set once written.
    const bool exact = (perms & ~ProcessUmask()) == perms;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = TempName();
        fd = ::openat(m_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exact ? perms : 0600);
        if (fd < 0 && errno != EEXIST) CFileException::ThrowErrno(errno, full);
    }
    if (fd < 0) CFileException::ThrowErrno(EEXIST, full);
    try {
        writer(fd);
        if (!exact && ::fchmod(fd, perms) != 0) CFileException::ThrowErrno(errno, full);
        const struct timespec times[2] = {{0, UTIME_OMIT}, {mtime, 0}};
        ::futimens(fd, times);
        if (::close(fd) != 0) {
            fd = -1;
            CFileException::ThrowErrno(errno, full);
        }
        fd = -1;
        if (::renameat(m_fd, temp.c_str(), m_fd, name.c_str()) != 0) CFileException::ThrowErrno(errno, full);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlinkat(m_fd, temp.c_str(), 0);
        throw;
    }
}

void ExtractTarget::MakeSymlink(const std::string& name, const std::string& target)
{
    const std::string full = m_path.empty() ? name : m_path + "/" + name;
    const std::string temp = TempName();
    if (::symlinkat(target.c_str(), m_fd, temp.c_str()) != 0) CFileException::ThrowErrno(errno, full);
    if (::renameat(m_fd, temp.c_str(), m_fd, name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(m_fd, temp.c_str(), 0);
        CFileException::ThrowErrno(err, full);
    }
}

bool ExtractTarget::LinkStaysInside(const std::string& target, size_t depth)
{
    if (target.empty() || target.front() == '/' || target.find('\0') != std::string::npos) return false;
    // ".." is allowed only as leading components: they climb real folders (reached without links), and
    // whatever follows only goes down, so the link cannot resolve outside even through other links.
    bool climbing = true;
    size_t pos = 0;
    while (pos <= target.size()) {
        const size_t slash = target.find('/', pos);
        const size_t end = slash == std::string::npos ? target.size() : slash;
        const std::string part = target.substr(pos, end - pos);
        if (part == "..") {
            if (!climbing || depth == 0) return false;
            --depth;
        } else if (!part.empty() && part != ".") {
            climbing = false;
        }
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return true;
}

void ApplyFolderAttributes(const std::string& path, uint32_t mode, std::time_t mtime)
{
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return; // gone or replaced since: nothing to set
    if (mode) ::fchmod(fd, mode & 0777);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {mtime, 0}};
    ::futimens(fd, times);
    ::close(fd);
}
