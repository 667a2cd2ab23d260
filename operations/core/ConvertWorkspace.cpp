#include "ConvertWorkspace.h"

#include "ArchiveFile.h"
#include "ZipException.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Folders unpacked with the entry's mode may deny the owner writing: they are opened up so that the folder
// can be removed.
void OpenUpFolders(const std::string& top)
{
    std::error_code ec;
    ::chmod(top.c_str(), 0700);
    for (fs::recursive_directory_iterator it(top, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            ::chmod(it->path().c_str(), 0700);
    }
}

// Removes the folders that converts to this output left behind when they were killed: ".NAME.convert-PID-..."
// of a process that is gone.
void RemoveAbandoned(const std::string& parent, const std::string& prefix)
{
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || !it->is_directory(ec) || it->is_symlink(ec))
            continue;
        const size_t dash = name.find('-', prefix.size());
        if (dash == std::string::npos || dash == prefix.size())
            continue;
        const std::string digits = name.substr(prefix.size(), dash - prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code removed;
        if (fs::remove_all(it->path(), removed) == static_cast<std::uintmax_t>(-1) || removed) {
            OpenUpFolders(it->path().string());
            fs::remove_all(it->path(), removed);
        }
    }
}

} // namespace

ConvertWorkspace::ConvertWorkspace(const std::string& output) : m_output(output)
{
    struct stat st {};
    if (::stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        CFileException::ThrowErrno(EISDIR, output);
    const fs::path out(output);
    const std::string parent = out.has_parent_path() ? out.parent_path().string() : std::string(".");
    const std::string prefix = "." + out.filename().string() + ".convert-";
    RemoveAbandoned(parent, prefix);
    std::string pattern = parent + "/" + prefix + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        CFileException::ThrowErrno(errno, output);
    m_folder = name.data();
    m_files = m_folder + "/files";
    m_archive = m_folder + "/archive.zip";
    if (::mkdir(m_files.c_str(), 0700) != 0) {
        const int err = errno;
        ::rmdir(m_folder.c_str());
        CFileException::ThrowErrno(err, m_files);
    }
}

ConvertWorkspace::~ConvertWorkspace()
{
    std::error_code ec;
    if (fs::remove_all(m_folder, ec) == static_cast<std::uintmax_t>(-1) || ec) {
        OpenUpFolders(m_folder);
        fs::remove_all(m_folder, ec);
    }
}

void ConvertWorkspace::Commit()
{
    if (::rename(m_archive.c_str(), m_output.c_str()) != 0)
        CFileException::ThrowErrno(errno, m_output);
    SyncParentFolder(m_output);
}
