// NewFolders: the folders of a destination that a run is about to make, removed again when the run leaves
// them empty, so that an extract that wrote nothing leaves nothing behind.
#pragma once

#include <string>
#include <vector>

class NewFolders {
public:
    // Notes which folders of path (it and its parents) do not exist now.
    explicit NewFolders(const std::string& path);
    // Removes those that exist and are empty, deepest first; stops at the first that holds anything.
    ~NewFolders();

    NewFolders(const NewFolders&) = delete;
    NewFolders& operator=(const NewFolders&) = delete;

private:
    std::vector<std::string> m_missing; // deepest first
};
