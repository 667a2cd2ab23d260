// Writing under an extraction destination without ever leaving it: folders are walked with O_NOFOLLOW,
// files are written to a temporary name and renamed into place only when their data checked out.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// The components of a stored name that are kept on extraction: "", "." and ".." are dropped.
std::vector<std::string> SafeNameComponents(const std::string& storedName);

class ExtractTarget {
public:
    // destination: created (with its parents) when missing; "" means the current folder.
    // parents: the folders below it, created as needed, never through a symbolic link.
    ExtractTarget(const std::string& destination, const std::vector<std::string>& parents);
    ~ExtractTarget();
    ExtractTarget(const ExtractTarget&) = delete;
    ExtractTarget& operator=(const ExtractTarget&) = delete;

    // Creates (or keeps) the folder `name`; returns its full path.
    std::string MakeFolder(const std::string& name);
    // Writes a file through writer(fd); on success sets mode and time and renames it to `name`.
    // On any failure the temporary file is removed and the exception passes on.
    void WriteFile(const std::string& name, uint32_t mode, std::time_t mtime,
                   const std::function<void(int fd)>& writer);
    // Creates a symbolic link `name` -> target, replacing what is there. The caller has checked the target.
    void MakeSymlink(const std::string& name, const std::string& target);
    // True when a link target stays inside the destination when placed `depth` folders below it.
    static bool LinkStaysInside(const std::string& target, size_t depth);

    const std::string& FolderPath() const { return m_path; }

private:
    std::string TempName() const;

    int m_fd = -1;
    std::string m_path; // the folder the entry goes into
};

// Sets a folder's time and permission bits without following a symbolic link.
void ApplyFolderAttributes(const std::string& path, uint32_t mode, std::time_t mtime);
