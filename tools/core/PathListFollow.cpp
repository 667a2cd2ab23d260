// A stored list of archive paths following the archive's file.
#include "PathListFollow.h"

#include <algorithm>

bool FollowMovedPath(std::vector<std::string>& paths, const std::string& from, const std::string& to)
{
    bool changed = false;
    for (std::string& path : paths) {
        if (path == from) {
            path = to;
            changed = true;
        }
    }
    return changed;
}

bool DropDeletedPath(std::vector<std::string>& paths, const std::string& path)
{
    const auto end = std::remove(paths.begin(), paths.end(), path);
    const bool dropped = end != paths.end();
    paths.erase(end, paths.end());
    return dropped;
}
