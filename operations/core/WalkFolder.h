// WalkFolder: the items an add run makes of a folder's contents, depth first, files before sub-folders.
#pragma once

#include "RunObserver.h"

#include <cstdint>
#include <string>
#include <vector>

// One file system item an add run adds: a file, a symbolic link (stored as a link) or a folder.
struct AddItem {
    std::string path;
    bool isFolder = false;
    uint64_t size = 0; // the file's size, 0 for a folder
};

// Appends the contents of folder to out: the files (links included, never followed) in listing order,
// then each sub-folder's own item followed by its walk. A sub-folder that cannot be listed, and an item
// that is neither file, link nor folder (a device, pipe or socket, which cannot be archived), go to
// failures when given; items that vanish while walking are dropped.
void WalkFolder(const std::string& folder, std::vector<AddItem>& out, std::vector<RunFailure>* failures = nullptr);

// Joins a folder and a name with one '/'.
std::string JoinPath(const std::string& folder, const std::string& name);
