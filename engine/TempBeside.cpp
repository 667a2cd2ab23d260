// Temporary files beside an archive that a kill does not leave behind (see TempBeside.h).
#include "TempBeside.h"

#include "ArchiveFile.h"
#include "ArchiveLock.h"
#include "ZipException.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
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

// Digits only, from text[at] up to the first byte that is not one; false when there are none or too many.
bool Digits(const std::string& text, size_t& at, long& value)
{
    const size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 9)
        value = value * 10 + (text[at++] - '0');
    return at > start && (at == text.size() || text[at] < '0' || text[at] > '9');
}

// The process id in ".NAME.PID-N.kestrune-tmp" (PID and N decimal digits, nothing else), or 0 when entry is
// not exactly such a name for name.
long TempOwner(const std::string& entry, const std::string& name)
{
    const std::string prefix = "." + name + ".";
    const std::string suffix = kSuffix;
    if (entry.size() <= prefix.size() + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string middle = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
    size_t at = 0;
    long pid = 0, attempt = 0;
    if (!Digits(middle, at, pid) || at == middle.size() || middle[at] != '-') return 0;
    ++at;
    if (!Digits(middle, at, attempt) || at != middle.size()) return 0;
    return pid;
}

// Names the unnamed file out under a free temporary name beside target.
void NameUnnamed(ArchiveFile& out, const std::string& target)
{
    const std::string self = "/proc/self/fd/" + std::to_string(out.Fd());
    CallIoFaultHook("link");
    const std::string named = FirstFreeName(Split(target), [&](const std::string& name) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    });
    out.Renamed(named);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
        if (e.m_sysError != EOPNOTSUPP && e.m_sysError != EISDIR && e.m_sysError != EINVAL) throw;
        FirstFreeName(p, [&](const std::string& name) {
            try {
                out.Open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
                return 0;
            } catch (const CFileException& e) {
                return e.m_sysError;
            }
        });
    }
    if (!ArchiveLock::TryExclusive(out)) CZipException::Throw(CZipException::archiveChanged, target);
}

void Replace(ArchiveFile& out, const std::string& target)
{
    if (IsUnnamed(out, target)) NameUnnamed(out, target);
    CallIoFaultHook("rename");
    if (::rename(out.Path().c_str(), target.c_str()) != 0) CFileException::ThrowErrno(errno, target);
    out.Renamed(target);
    SyncParentFolder(target);
}

void Publish(ArchiveFile& out, const std::string& target)
{
    CallIoFaultHook("link");
    if (IsUnnamed(out, target)) {
        const std::string self = "/proc/self/fd/" + std::to_string(out.Fd());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0)
            CFileException::ThrowErrno(errno, target);
    } else {
        // link(2) never replaces; the temporary name goes once the new one holds the file.
        if (::link(out.Path().c_str(), target.c_str()) != 0) CFileException::ThrowErrno(errno, target);
        ::unlink(out.Path().c_str());
    }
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

void RemoveLeftovers(const std::vector<std::string>& targets)
{
    if (targets.empty()) return;
    const std::string folder = Split(targets.front()).folder;
    std::vector<std::string> names;
    for (const std::string& target : targets) names.push_back(Split(target).name);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir) return;
    const uid_t self = ::geteuid();
    while (const dirent* e = ::readdir(dir.get())) {
        long pid = 0;
        for (size_t i = 0; i < names.size() && pid == 0; ++i) pid = TempOwner(e->d_name, names[i]);
        // A process of that id that still runs may be the writer (or a stranger that took the id: the
        // file then stays until it ends).
        if (pid == 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string path = folder + e->d_name;
        ArchiveFile temp;
        try {
            // Whatever has the name (a FIFO, a device, a link) must neither hold this open nor be removed.
            temp.Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
            struct stat open, named;
            if (::fstat(temp.Fd(), &open) != 0 || !S_ISREG(open.st_mode) || open.st_uid != self) continue;
            // Still held by a writer that took the lock, or renamed since: not a leftover.
            if (!ArchiveLock::TryExclusive(temp) || ::lstat(path.c_str(), &named) != 0 || !SameFile(open, named))
                continue;
            ::unlink(path.c_str());
        } catch (const std::exception&) {
            // Gone already, or not ours to open: left as it is.
        }
    }
}

} // namespace TempBeside
