// Writing under an extraction destination without ever leaving it: folders are walked with O_NOFOLLOW,
// files are written unnamed (or under a temporary name) and given their name only when their data
// checked out. Every name handed to a system call is one whose bytes were checked as they stand.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The components of a stored name that are kept on extraction: "", "." and ".." are dropped. A name
// holding a NUL byte raises CZipException 119: the system calls would read it as a shorter name than the
// one checked here.
std::vector<std::string> SafeNameComponents(const std::string& storedName);

// The folder the previous entry went into, kept open: the files of one folder, which archives keep
// together, then cost one check instead of a walk each. It is used only while its path still leads to it.
// It also remembers, for the run, which folders were already swept of leftovers of killed extractions.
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
    std::set<std::pair<dev_t, ino_t>> m_swept;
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

    // True when something (file, folder, link) has that name in the folder. Raises on any failure of the
    // look-up other than "no such file": an unknown state is never taken for absent.
    bool Exists(const std::string& name) const;
    // True when `name` in the folder is the file open as fd (the same device and inode, not through a link).
    bool IsOpenFile(const std::string& name, int fd) const;
    // Creates (or keeps) the folder `name`.
    void MakeFolder(const std::string& name);
    // Writes a file through writer(fd), fd open for reading too (a writer may map it); on success sets mode
    // and time and gives it the name `name`.
    // replace false: an existing `name` is kept (also one that appears while the data is written) and
    // false is returned. On any failure nothing is left behind and the exception passes on.
    bool WriteFile(const std::string& name, uint32_t mode, std::time_t mtime,
                   const std::function<void(int fd)>& writer, bool replace = true);
    // Writes data into a new unnamed file in the folder open as dirFd (a folder of the destination's file
    // system), with the mode and time WriteFile would give it, for PlaceWritten: a worker writes files
    // ahead of the run this way. -1, with nothing left behind, when that cannot be done there.
    static int WriteUnnamed(int dirFd, uint32_t mode, std::time_t mtime, const uint8_t* data, size_t size);
    // Whether WriteUnnamed can work in this process; called before any worker calls it.
    static bool UnnamedWritesWork();
    // Names a file WriteUnnamed made, as WriteFile names its own: false when an existing `name` is kept;
    // empty when the file is on another file system than this folder (the caller writes it here instead).
    std::optional<bool> PlaceWritten(int fd, const std::string& name, bool replace);
    // Creates a symbolic link `name` -> target (the caller has checked the target). replace as for WriteFile.
    bool MakeSymlink(const std::string& name, const std::string& target, bool replace = true);
    // True when a link target stays inside the destination when placed `depth` folders below it.
    static bool LinkStaysInside(const std::string& target, size_t depth);

    std::string PathOf(const std::string& name) const { return m_path.empty() ? name : m_path + "/" + name; }

    // The name pattern of the temporary files, ".kestrune-PID-....part", and the removal of those whose
    // process is gone from the folder open as dirFd (what a killed extraction left behind).
    static void RemoveLeftovers(int dirFd);

private:
    // Opens the folder from destination down through parents, creating what is missing, never through a link.
    void Walk(const std::string& destination, const std::vector<std::string>& parents, ExtractFolderCache* cache);
    // Gives the finished file open as fd (unnamed when temp is empty) the name `name`.
    bool Place(int fd, const std::string& temp, const std::string& name, bool replace);
    static std::string TempName();

    int m_fd = -1;
    bool m_ownsFd = true;  // false: the cache holds it
    std::string m_path; // the folder the entry goes into
};

// The permission bits of a file extracted from an entry that carries no Unix mode (one made on DOS or
// Windows): what a new file gets under the process umask, without the write bits when the entry's DOS
// read-only attribute is set.
uint32_t ModeWithoutUnixBits(bool dosReadOnly);

// Sets the time and permission bits of the folder reached from destination through parts, walking with
// O_NOFOLLOW as the extraction did: nothing is changed when a link or a file is now on the way.
void ApplyFolderAttributes(const std::string& destination, const std::vector<std::string>& parts, uint32_t mode,
                           std::time_t mtime);
