// OutputGuard: compares files by device and inode, so links and other spellings of one path are caught.
#include "OutputGuard.h"

#include "ZipException.h"

#include <sys/stat.h>

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void RefuseOutputOnto(const std::string& output, const std::string& input)
{
    if (SameFile(output, input))
        CZipException::Throw(CZipException::outputIsInput, output);
}
