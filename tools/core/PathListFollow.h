// A stored list of archive paths following the archive's file: a moved file's entries take the new path
// in their place, a deleted file's entries go.
#pragma once

#include <string>
#include <vector>

// Every entry equal to from becomes to; the others stay as and where they are. True when one changed.
bool FollowMovedPath(std::vector<std::string>& paths, const std::string& from, const std::string& to);
// Every entry equal to path goes. True when one went.
bool DropDeletedPath(std::vector<std::string>& paths, const std::string& path);
