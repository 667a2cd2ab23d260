// Temporary files beside an archive that a kill does not leave behind (see TempBeside.h).
#include "TempBeside.h"

#include "ArchiveFile.h"
#include "ArchiveLock.h"
#include "ZipException.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr const char* kSuffix = ".kestrune-tmp";

struct Place {
    std::string folder; // with its trailing '/', or empty for the current folder
    std::string name;
};

Place Split(const std::string& target)
{
    const auto slash = target.rfind('/');
    if (slash == std::string::npos) return {std::string(), target};
    return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

std::string TempName(const Place& p, int attempt)
{
    char tag[48];
    std::snprintf(tag, sizeof tag, ".%ld-%d", static_cast<long>(::getpid()), attempt);
    return p.folder + "." + p.name + tag + kSuffix;
}

// Calls make with fresh temporary names until one is free. make returns 0, or the errno of its failed call
// (handed back rather than left in errno, which anything in between may overwrite).
template <class Make>
std::string FirstFreeName(const Place& p, Make make)
{
    for (int attempt = 0;; ++attempt) {
        const std::string name = TempName(p, attempt);
        const int err = make(name);
        if (err == 0) return name;
        if (err != EEXIST || attempt > 100) CFileException::ThrowErrno(err, name);
    }
}

bool IsUnnamed(const ArchiveFile& out, const std::string& target)
{
    return out.Path() == target;
}

// The process id in ".NAME.PID-N.kestrune-tmp", or 0 when entry is not such a name for name.
long TempOwner(const std::string& entry, const std::string& name)
{
    const std::string prefix = "." + name + ".";
    const std::string suffix = kSuffix;
    if (entry.size() <= prefix.size() + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string middle = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
    char* end = nullptr;
    const long pid = std::strtol(middle.c_str(), &end, 10);
    return pid > 0 && end && *end == '-' ? pid : 0;
}

} // namespace

namespace TempBeside {

void Create(const std::string& target, ArchiveFile& out)
{
    const Place p = Split(target);
    try {
        // Named by target's path until Replace links it: a kill before then leaves no name at all.
        out.Open(p.folder.empty() ? "." : p.folder, O_TMPFILE | O_RDWR, 0600);
        out.Renamed(target);
    } catch (const CFileException& e) {
        if (e.m_lOsError != EOPNOTSUPP && e.m_lOsError != EISDIR && e.m_lOsError != EINVAL) throw;
        FirstFreeName(p, [&](const std::string& name) {
            try {
                out.Open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
                return 0;
            } catch (const CFileException& e) {
                return e.m_lOsError;
            }
        });
    }
    if (!ArchiveLock::TryExclusive(out)) CZipException::Throw(CZipException::archiveChanged, target);
}

void Replace(ArchiveFile& out, const std::string& target)
{
    if (IsUnnamed(out, target)) {
        const std::string self = "/proc/self/fd/" + std::to_string(out.Fd());
        CallIoFaultHook("link");
        const std::string named = FirstFreeName(Split(target), [&](const std::string& name) {
            return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        });
        out.Renamed(named);
    }
    CallIoFaultHook("rename");
    if (::rename(out.Path().c_str(), target.c_str()) != 0) CFileException::ThrowErrno(errno, target);
    out.Renamed(target);
    SyncParentFolder(target);
}

void Discard(ArchiveFile& out)
{
    const std::string path = out.Path();
    const bool named = path.size() > std::char_traits<char>::length(kSuffix) &&
                       path.compare(path.size() - std::char_traits<char>::length(kSuffix), std::string::npos, kSuffix) == 0;
    out.Close();
    if (named) ::unlink(path.c_str());
}

void RemoveLeftovers(const std::string& target)
{
    const Place p = Split(target);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(p.folder.empty() ? "." : p.folder.c_str()), ::closedir);
    if (!dir) return;
    while (const dirent* e = ::readdir(dir.get())) {
        const long pid = TempOwner(e->d_name, p.name);
        // A process of that id that still runs may be the writer (or a stranger that took the id: the
        // file then stays until it ends).
        if (pid == 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
        const std::string path = p.folder + e->d_name;
        ArchiveFile temp;
        try {
            temp.Open(path, O_RDONLY | O_NOFOLLOW);
            if (ArchiveLock::TryExclusive(temp)) ::unlink(path.c_str());
        } catch (const std::exception&) {
            // Gone already, or not ours to open: left as it is.
        }
    }
}

} // namespace TempBeside
