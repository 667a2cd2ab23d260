// Safe creation of extracted files, folders and links under the destination.
#include "ExtractTarget.h"

#include "ZipException.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kTempPrefix[] = ".kestrune-";
constexpr char kTempSuffix[] = ".part";

mode_t ProcessUmask()
{
    static const mode_t mask = [] {
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

[[noreturn]] void ThrowUnsafe(const std::string& path, ZipDetail why)
{
    CZipException::Throw(CZipException::unsafePath, path, 0, why);
}

void RequireNoNul(const std::string& path)
{
    if (path.find('\0') != std::string::npos) ThrowUnsafe(path, ZipDetail::nameHoldsNul);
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

// Opens a folder below dirFd; ENOENT comes back as -1 with errno set, a link or file on the way raises.
int OpenFolderAt(int dirFd, const std::string& name, const std::string& full)
{
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR))
        ThrowUnsafe(full, ZipDetail::folderOnWayIsLink);
    return fd;
}

// Whether unnamed files (O_TMPFILE) can be named through /proc: checked once per process.
bool ProcFdLinkable()
{
    static const bool ok = ::access("/proc/self/fd", X_OK) == 0;
    return ok;
}

// The permission bits a file extracted with mode (0: none stored) ends with, and those it is created with:
// its final ones when the umask leaves them as they are, else 0600 until they are set once it is written.
struct FileBits {
    explicit FileBits(uint32_t mode)
        : perms(mode ? (mode & 0777) : (0666 & ~ProcessUmask())),
          exact((perms & ~ProcessUmask()) == perms),
          createMode(exact ? perms : 0600)
    {
    }
    mode_t perms;
    bool exact;
    mode_t createMode;
};

// The process that made a temporary file of ours, from its name; 0 when the name is not one.
// The process id in ".kestrune-PID-RANDOM-N.part" as TempName makes it (PID and N decimal digits, RANDOM
// 16 lower-case hex digits, nothing else), or 0 when name is not exactly of that form.
pid_t TempOwner(const char* name)
{
    const size_t prefix = sizeof kTempPrefix - 1, suffix = sizeof kTempSuffix - 1;
    const size_t len = std::strlen(name);
    if (len <= prefix + suffix || std::strncmp(name, kTempPrefix, prefix) != 0 ||
        std::strcmp(name + len - suffix, kTempSuffix) != 0)
        return 0;
    const char* p = name + prefix;
    const char* const end = name + len - suffix;
    const auto digits = [&](size_t most, bool hex) {
        const char* start = p;
        while (p < end && static_cast<size_t>(p - start) < most &&
               ((*p >= '0' && *p <= '9') || (hex && *p >= 'a' && *p <= 'f')))
            ++p;
        return static_cast<size_t>(p - start);
    };
    const char* const pidStart = p;
    const size_t pidDigits = digits(9, false);
    if (pidDigits == 0 || p == end || *p++ != '-') return 0;
    const long pid = std::strtol(pidStart, nullptr, 10);
    if (digits(16, true) != 16 || p == end || *p++ != '-') return 0;
    if (digits(20, false) == 0 || p != end) return 0;
    return static_cast<pid_t>(pid);
}

} // namespace

std::vector<std::string> SafeNameComponents(const std::string& storedName)
{
    RequireNoNul(storedName);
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
    RequireNoNul(destination);
    for (const auto& part : parents) RequireNoNul(part);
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
    Walk(destination, parents, cache);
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

void ExtractTarget::Walk(const std::string& destination, const std::vector<std::string>& parents,
                         ExtractFolderCache* cache)
{
    // Each folder that was there before the run is swept once of what killed extractions left in it.
    const auto sweep = [cache](int fd, bool madeNow) {
        struct stat st;
        if (!cache || ::fstat(fd, &st) != 0) return;
        if (cache->m_swept.insert({st.st_dev, st.st_ino}).second && !madeNow) RemoveLeftovers(fd);
    };
    std::string dest = destination;
    while (dest.size() > 1 && dest.back() == '/') dest.pop_back();
    MakeFolders(dest); // the destination itself is the user's choice and may be reached through links
    const std::string root = dest.empty() ? "." : dest;
    m_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) CFileException::ThrowErrno(errno, root);
    m_path = dest;
    try {
        sweep(m_fd, false);
        for (const auto& part : parents) {
            const std::string full = m_path.empty() ? part : (m_path == "/" ? "/" + part : m_path + "/" + part);
            bool made = false;
            int next = OpenFolderAt(m_fd, part, full);
            if (next < 0 && errno == ENOENT) {
                if (::mkdirat(m_fd, part.c_str(), 0777) != 0) {
                    if (errno != EEXIST) CFileException::ThrowErrno(errno, full);
                } else {
                    made = true;
                }
                next = OpenFolderAt(m_fd, part, full);
            }
            if (next < 0) CFileException::ThrowErrno(errno, full);
            ::close(m_fd);
            m_fd = next;
            m_path = full;
            sweep(m_fd, made);
        }
    } catch (...) {
        ::close(m_fd);
        m_fd = -1;
        throw;
    }
}

ExtractTarget::~ExtractTarget()
{
    if (m_fd >= 0 && m_ownsFd) ::close(m_fd);
}

std::string ExtractTarget::TempName()
{
    // The process id (so a later run can tell a killed run's leftovers), a random part per process (so
    // others cannot guess it) and a counter.
    static const uint64_t random = [] {
        uint64_t r = 0;
        if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
            r = static_cast<uint64_t>(::time(nullptr)) ^ (static_cast<uint64_t>(::getpid()) << 32);
        return r;
    }();
    static std::atomic<uint64_t> counter{0};
    char name[96];
    std::snprintf(name, sizeof name, "%s%ld-%016llx-%llu%s", kTempPrefix, static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(random), static_cast<unsigned long long>(counter.fetch_add(1)),
                  kTempSuffix);
    return name;
}

void ExtractTarget::RemoveLeftovers(int dirFd)
{
    const int fd = ::dup(dirFd);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    ::rewinddir(dir);
    const pid_t self = ::getpid();
    const uid_t user = ::geteuid();
    while (const dirent* e = ::readdir(dir)) {
        const pid_t owner = TempOwner(e->d_name);
        if (owner == 0 || owner == self || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        // Only a regular file of this user: a name of that form that is anything else is not a leftover.
        struct stat st;
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user)
            continue;
        ::unlinkat(dirFd, e->d_name, 0);
    }
    ::closedir(dir);
}

bool ExtractTarget::Exists(const std::string& name) const
{
    RequireNoNul(name);
    struct stat st;
    if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno == ENOENT) return false;
    CFileException::ThrowErrno(errno, PathOf(name));
}

bool ExtractTarget::IsOpenFile(const std::string& name, int fd) const
{
    RequireNoNul(name);
    struct stat st, open;
    if (fd < 0 || ::fstat(fd, &open) != 0 || ::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return st.st_dev == open.st_dev && st.st_ino == open.st_ino;
}

void ExtractTarget::MakeFolder(const std::string& name)
{
    RequireNoNul(name);
    const std::string full = PathOf(name);
    if (::mkdirat(m_fd, name.c_str(), 0777) != 0 && errno != EEXIST) CFileException::ThrowErrno(errno, full);
    struct stat st;
    if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) CFileException::ThrowErrno(errno, full);
    if (!S_ISDIR(st.st_mode)) ThrowUnsafe(full, ZipDetail::somethingInTheWay);
}

bool ExtractTarget::Place(int fd, const std::string& temp, const std::string& name, bool replace)
{
    const std::string full = PathOf(name);
    // Named without replacing first: link(2) never replaces, so a kept file stays kept even when it
    // appeared a moment ago.
    int rc;
    if (temp.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        rc = ::linkat(AT_FDCWD, self.c_str(), m_fd, name.c_str(), AT_SYMLINK_FOLLOW);
    } else {
        rc = ::linkat(m_fd, temp.c_str(), m_fd, name.c_str(), 0);
    }
    if (rc == 0) {
        if (!temp.empty()) ::unlinkat(m_fd, temp.c_str(), 0);
        return true;
    }
    if (errno != EEXIST) CFileException::ThrowErrno(errno, full);
    if (!replace) {
        if (!temp.empty()) ::unlinkat(m_fd, temp.c_str(), 0);
        return false;
    }
    // Replacing: under a temporary name first, then renamed over the old one in one step.
    std::string named = temp;
    if (named.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0; attempt < 16 && named.empty(); ++attempt) {
            const std::string candidate = TempName();
            if (::linkat(AT_FDCWD, self.c_str(), m_fd, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
                named = candidate;
            else if (errno != EEXIST)
                CFileException::ThrowErrno(errno, full);
        }
        if (named.empty()) CFileException::ThrowErrno(EEXIST, full);
    }
    if (::renameat(m_fd, named.c_str(), m_fd, name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(m_fd, named.c_str(), 0);
        CFileException::ThrowErrno(err, full);
    }
    return true;
}

uint32_t ModeWithoutUnixBits(bool dosReadOnly)
{
    const mode_t perms = 0666 & ~ProcessUmask();
    return dosReadOnly ? (perms & ~mode_t(0222)) : perms;
}

bool ExtractTarget::UnnamedWritesWork()
{
    ProcessUmask(); // read now, on the caller's thread, not by a worker while another creates a file
    return ProcFdLinkable();
}

int ExtractTarget::WriteUnnamed(int dirFd, uint32_t mode, std::time_t mtime, const uint8_t* data, size_t size)
{
    if (!ProcFdLinkable()) return -1;
    const FileBits bits(mode);
    // Readable too: where the run cannot name it (another file system), it copies the data from it.
    const int fd = ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, bits.createMode);
    if (fd < 0) return -1;
    while (size > 0) {
        const ssize_t w = ::write(fd, data, size);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ::close(fd);
            return -1;
        }
        data += w;
        size -= static_cast<size_t>(w);
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, {mtime, 0}};
    if ((!bits.exact && ::fchmod(fd, bits.perms) != 0) || ::futimens(fd, times) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<bool> ExtractTarget::PlaceWritten(int fd, const std::string& name, bool replace)
{
    RequireNoNul(name);
    try {
        return Place(fd, std::string(), name, replace);
    } catch (const CFileException& e) {
        if (e.m_sysError == EXDEV) return std::nullopt;
        throw;
    }
}

bool ExtractTarget::WriteFile(const std::string& name, uint32_t mode, std::time_t mtime,
                              const std::function<void(int fd)>& writer, bool replace)
{
    RequireNoNul(name);
    const std::string full = PathOf(name);
    const FileBits bits(mode);
    // Unnamed while it is written, so a kill leaves nothing; a temporary name where the file system
    // cannot make unnamed files.
    std::string temp;
    const bool unnamed = ProcFdLinkable();
    int fd = unnamed ? ::openat(m_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, bits.createMode) : -1;
    if (fd < 0) {
        const int err = unnamed ? errno : 0;
        if (err != 0 && err != EOPNOTSUPP && err != EISDIR && err != EINVAL && err != ENOENT)
            CFileException::ThrowErrno(err, full);
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
            temp = TempName();
            fd = ::openat(m_fd, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits.createMode);
            if (fd < 0 && errno != EEXIST) CFileException::ThrowErrno(errno, full);
        }
        if (fd < 0) CFileException::ThrowErrno(EEXIST, full);
    }
    bool placed = false;
    try {
        writer(fd);
        if (!bits.exact && ::fchmod(fd, bits.perms) != 0) CFileException::ThrowErrno(errno, full);
        const struct timespec times[2] = {{0, UTIME_OMIT}, {mtime, 0}};
        ::futimens(fd, times);
        placed = Place(fd, temp, name, replace);
        temp.clear(); // Place removed or renamed it
        const int rc = ::close(fd);
        fd = -1;
        if (rc != 0) {
            const int err = errno;
            if (placed) ::unlinkat(m_fd, name.c_str(), 0);
            CFileException::ThrowErrno(err, full);
        }
    } catch (...) {
        if (fd >= 0) ::close(fd);
        if (!temp.empty()) ::unlinkat(m_fd, temp.c_str(), 0);
        throw;
    }
    return placed;
}

bool ExtractTarget::MakeSymlink(const std::string& name, const std::string& target, bool replace)
{
    RequireNoNul(name);
    RequireNoNul(target);
    const std::string full = PathOf(name);
    if (::symlinkat(target.c_str(), m_fd, name.c_str()) == 0) return true;
    if (errno != EEXIST) CFileException::ThrowErrno(errno, full);
    if (!replace) return false;
    const std::string temp = TempName();
    if (::symlinkat(target.c_str(), m_fd, temp.c_str()) != 0) CFileException::ThrowErrno(errno, full);
    if (::renameat(m_fd, temp.c_str(), m_fd, name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(m_fd, temp.c_str(), 0);
        CFileException::ThrowErrno(err, full);
    }
    return true;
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

void ApplyFolderAttributes(const std::string& destination, const std::vector<std::string>& parts, uint32_t mode,
                           std::time_t mtime)
{
    std::string dest = destination;
    while (dest.size() > 1 && dest.back() == '/') dest.pop_back();
    if (dest.find('\0') != std::string::npos) return;
    int fd = ::open(dest.empty() ? "." : dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const auto& part : parts) {
        if (fd < 0) return;
        const int next = part.find('\0') == std::string::npos
                             ? ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                             : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0) return; // gone or replaced since: nothing to set
    if (parts.empty()) {
        ::close(fd); // the destination itself is the user's folder: its bits are not the archive's to set
        return;
    }
    if (mode) ::fchmod(fd, mode & 0777);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {mtime, 0}};
    ::futimens(fd, times);
    ::close(fd);
}
