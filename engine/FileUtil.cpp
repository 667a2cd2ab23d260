// Path splitting, existence test, removable-drive test and file removal.
#include "FileUtil.h"

#include "ZipException.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

// Trailing slashes go first, so "/a/b/c.tar.gz/" gives folder "a/b", name "c.tar" and extension
// "gz". The folder loses its leading slash as well, so "/a/x" and "a/x" split alike, and "/" gives
// empty parts.
SplitPathResult SplitPath(const std::string& path)
{
    SplitPathResult r;
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const auto slash = p.rfind('/');
    std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
    std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash);
    while (!folder.empty() && folder.front() == '/') folder.erase(folder.begin());
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    r.folder = folder;
    const auto dot = file.rfind('.');
    // The last dot splits, and one at the front belongs to the name: ".profile" has no extension.
    // "a." and "a" give the same result.
    if (dot != std::string::npos && dot != 0) {
        r.name = file.substr(0, dot);
        r.extension = file.substr(dot + 1);
    } else {
        r.name = file;
    }
    return r;
}

int FileExists(const std::string& path)
{
    if (path.empty()) return 0;
    struct stat st;
    // A dangling link still counts as 1, since the link itself is examined.
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return S_ISDIR(st.st_mode) ? -1 : 1;
}

std::string ReadOnlyReason(const std::string& path)
{
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0) return ErrorDetail(ZipDetail::fileSystemReadOnly).text;
    return {};
}

bool IsRemovableDrive(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // The file may be missing; ask about the folder it would be in.
        const auto slash = path.rfind('/');
        // "a.zip" asks about ".", "/a.zip" about "/" and "/m/a.zip" about "/m".
        const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        if (::stat(parent.c_str(), &st) != 0) return false;
    }
    // The block device of a partition has its "removable" flag on the whole disk, one level up.
    const std::string base = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    // A whole disk answers at the first path; a partition has no such file there and falls to the
    // second. Where neither can be read, as for tmpfs, the answer is false.
    for (const char* rel : {"/removable", "/../removable"}) {
        std::ifstream in(base + rel);
        int flag = 0;
        if (in >> flag) return flag == 1;
    }
    return false;
}

bool RemoveFile(const std::string& path, bool raise)
{
    if (::unlink(path.c_str()) == 0) return true;
    // Kept before the exception is built, as later calls may change errno.
    const int err = errno;
    if (raise) CZipException::Throw(CZipException::notRemoved, path, err);
    return false;
}
