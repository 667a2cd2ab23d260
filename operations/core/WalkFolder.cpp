// WalkFolder: lists a folder tree for an add run without following symbolic links.
#include "WalkFolder.h"

#include "ZipException.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::string TrimTrailingSlashes(const std::string& folder)
{
    std::string out = folder;
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

void Report(std::vector<RunFailure>* failures, const std::string& path, int err)
{
    if (failures)
        failures->push_back(RunFailure{path, DescribeException(CFileException(CFileException::CauseFromErrno(err), err, path))});
}

} // namespace

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void WalkFolder(const std::string& folder, std::vector<AddItem>& out, std::vector<RunFailure>* failures)
{
    const std::string base = TrimTrailingSlashes(folder);
    DIR* dir = ::opendir(base.c_str());
    if (!dir) {
        if (errno != ENOENT)
            Report(failures, base, errno);
        return;
    }

    std::vector<AddItem> files, folders;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = JoinPath(base, name);
        struct stat st {};
        // Looked up in the open folder, not along the whole path again: the walk of ten thousand files
        // spent a quarter of its time on the path's folders.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            errno = 0; // vanished while walking; its errno is not the folder's read error
            continue;
        }
        if (S_ISDIR(st.st_mode))
            folders.push_back(AddItem{path, true, 0});
        else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
            files.push_back(AddItem{path, false, static_cast<uint64_t>(st.st_size)});
        else if (failures)
            failures->push_back(RunFailure{path, CZipException::ErrorText(CZipException::notAnItem)});
        errno = 0;
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0)
        Report(failures, base, readError);

    out.insert(out.end(), files.begin(), files.end());
    for (const AddItem& sub : folders) {
        out.push_back(sub);
        WalkFolder(sub.path, out, failures);
    }
}
