// Writing under an extraction destination without ever leaving it: folders are walked with O_NOFOLLOW,
// files are written to a temporary name and renamed into place only when their data checked out.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// The components of a stored name that are kept on extraction: "", "." and ".." are dropped.
std::vector<std::string> SafeNameComponents(const std::string& storedName);

// The folder the previous entry went into, kept open: the files of one folder, which archives keep
// together, then cost one check instead of a walk each. It is used only while its path still leads to it.
class ExtractFolderCache {
public:
    ExtractFolderCache() = default;
    ~ExtractFolderCache() { Clear(); }
    ExtractFolderCache(const ExtractFolderCache&) = delete;
    ExtractFolderCache& operator=(const ExtractFolderCache&) = delete;
    void Clear();

private:
    friend class ExtractTarget;
    std::string m_destination;
    std::vector<std::string> m_parents;
    std::string m_path;
    int m_fd = -1;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
};

class ExtractTarget {
public:
    // destination: created (with its parents) when missing; "" means the current folder.
    // parents: the folders below it, created as needed, never through a symbolic link.
    // cache: where the folder reached is kept for the next target (optional).
    ExtractTarget(const std::string& destination, const std::vector<std::string>& parents,
                  ExtractFolderCache* cache = nullptr);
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
    // Opens the folder from destination down through parents, creating what is missing, never through a link.
    void Walk(const std::string& destination, const std::vector<std::string>& parents);
    std::string TempName() const;

    int m_fd = -1;
    bool m_ownsFd = true;  // false: the cache holds it
    std::string m_path; // the folder the entry goes into
};

// Sets a folder's time and permission bits without following a symbolic link.
void ApplyFolderAttributes(const std::string& path, uint32_t mode, std::time_t mtime);
