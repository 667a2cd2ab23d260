// CShellFileOp: copy, move, rename or delete files, one destination for all sources or one per source.
#include "ShellFileOp.h"

#include "ArchiveFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Copies a regular file's bytes, mode and modification time to a new file beside target, syncs it, then
// renames it over target and syncs the folder, so target is never seen half-written and is on disk before
// a move removes the original. Returns 0 or the errno of the failure.
int CopyFileWhole(const std::string& source, const std::string& target)
{
    FdCloser in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        return errno;
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        return errno;

    fs::path targetPath(target);
    std::string temp = (targetPath.parent_path() / ("." + targetPath.filename().string() + ".XXXXXX")).string();
    CallIoFaultHook("open");
    FdCloser out{::mkostemp(temp.data(), O_CLOEXEC)};
    if (out.fd < 0)
        return errno;
    auto failed = [&](int err) {
        ::unlink(temp.c_str());
        return err;
    };

    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(errno);
        }
        if (n == 0)
            break;
        CallIoFaultHook("write");
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out.fd, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return failed(errno);
            }
            done += w;
        }
    }
    ::fchmod(out.fd, st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.fd, times);
    CallIoFaultHook("fsync");
    if (::fsync(out.fd) != 0)
        return failed(errno);
    int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0)
        return failed(errno);
    CallIoFaultHook("rename");
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return failed(errno);
    SyncParentFolder(target);
    return 0;
}

// A file or a whole folder copied to target; 0 or an errno.
int CopyAny(const std::string& source, const std::string& target)
{
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(source, ec)))
        return fs::is_symlink(fs::symlink_status(source, ec))
                   ? (fs::copy_symlink(source, target, ec), ec.value())
                   : CopyFileWhole(source, target);
    fs::copy(source, target,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing, ec);
    return ec.value();
}

// Same file by device and inode (both present).
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

} // namespace

void CShellFileOp::SetOperation(int function, int flags)
{
    m_function = function;
    m_flags = flags;
    m_ready = true;
}

std::string CShellFileOp::ErrorText() const
{
    std::string text;
    for (const FileOpError& e : m_errors) {
        if (!text.empty())
            text += "\n";
        text += e.path + ": " + e.reason;
    }
    return text;
}

int CShellFileOp::Fail(const std::string& path, int err, const std::string& reason)
{
    m_errors.push_back(FileOpError{path, reason.empty() ? std::strerror(err) : reason});
    return err ? err : EIO;
}

bool CShellFileOp::Run(int* started, int* result, bool* aborted)
{
    if (started)
        *started = 0;
    if (aborted)
        *aborted = false;
    m_errors.clear();
    if (!m_ready || m_function < foMove || m_function > foRename)
        return false;
    if (m_sources.empty())
        return false;
    if (m_function != foDelete &&
        (m_destinations.empty() || (m_destinations.size() > 1 && m_destinations.size() != m_sources.size())))
        return false;
    if (m_destinations.size() > 1)
        m_flags |= fofMultiDestFiles;

    if (started)
        *started = 1;
    int first = 0;
    for (size_t i = 0; i < m_sources.size(); ++i) {
        std::string destination;
        if (m_function != foDelete)
            destination = (m_flags & fofMultiDestFiles) ? m_destinations[i] : m_destinations[0];
        int err = RunOne(m_sources[i], destination);
        if (err && !first)
            first = err;
    }
    if (result)
        *result = first;
    return first == 0;
}

int CShellFileOp::RunOne(const std::string& source, const std::string& destination)
{
    // A NUL would cut the name the system calls see short of the one the user gave.
    for (const std::string* path : {&source, &destination})
        if (path->find('\0') != std::string::npos)
            return Fail(*path, EINVAL, "the name holds a NUL character");
    std::error_code ec;
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0)
        return Fail(source, errno);

    if (m_function == foDelete) {
        fs::remove_all(source, ec);
        return ec ? Fail(source, ec.value(), ec.message()) : 0;
    }

    if (m_function == foRename) {
        const fs::path from(source), to(destination);
        const std::string name = to.filename().string();
        if (name.empty() && to.parent_path() == from.parent_path())
            return Fail(source, EINVAL, "A new name is needed: the name is empty");
        if (name.empty() || name == "." || name == ".." || to.parent_path() != from.parent_path())
            return Fail(destination, EINVAL, "The new name must be a plain file name without '/'");
        // A rename never replaces another file.
        CallIoFaultHook("rename");
        if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
            SyncParentFolder(destination);
            return 0;
        }
        if (errno == EEXIST)
            return Fail(destination, EEXIST, "A file with this name already exists");
        if (errno != EINVAL && errno != ENOSYS)
            return Fail(source, errno);
        // File systems without the no-replace flag.
        if (fs::exists(fs::symlink_status(destination, ec)))
            return Fail(destination, EEXIST, "A file with this name already exists");
        if (::rename(source.c_str(), destination.c_str()) != 0)
            return Fail(source, errno);
        SyncParentFolder(destination);
        return 0;
    }

    // Copy and move: onto an existing folder the source goes inside it.
    std::string target = destination;
    if (fs::is_directory(destination, ec) && !SameFile(source, destination))
        target = (fs::path(destination) / fs::path(source).filename()).string();
    if (SameFile(source, target))
        return Fail(target, EINVAL, "The source and the destination are the same file");

    if (m_function == foCopy) {
        int err = CopyAny(source, target);
        return err ? Fail(target, err) : 0;
    }

    CallIoFaultHook("rename");
    if (::rename(source.c_str(), target.c_str()) == 0) {
        SyncParentFolder(target);
        SyncParentFolder(source);
        return 0;
    }
    if (errno != EXDEV)
        return Fail(source, errno);
    // Across file systems: a whole copy, synced, first; then the original goes.
    if (int err = CopyAny(source, target))
        return Fail(target, err);
    CallIoFaultHook("unlink");
    fs::remove_all(source, ec);
    if (!ec)
        SyncParentFolder(source);
    if (ec)
        return Fail(source, ec.value(), "Copied, but the original could not be removed: " + ec.message());
    return 0;
}
