#include "NewFolders.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

NewFolders::NewFolders(const std::string& path)
{
    std::string folder = path;
    for (;;) {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        struct stat st {};
        if (folder.empty() || folder == "/" || ::lstat(folder.c_str(), &st) == 0 || errno != ENOENT)
            return;
        m_missing.push_back(folder);
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos)
            return;
        folder.resize(slash);
    }
}

NewFolders::~NewFolders()
{
    // rmdir removes only an empty folder: whatever the run or anyone else put there stays.
    for (const std::string& folder : m_missing)
        if (::rmdir(folder.c_str()) != 0 && errno != ENOENT)
            return;
}
