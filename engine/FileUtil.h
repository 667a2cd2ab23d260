// Free path and file helpers of the engine that take no engine object.
#pragma once

#include <string>

struct SplitPathResult {
    std::string prefix;    // unused on POSIX, kept for the interface
    std::string drive;     // unused on POSIX
    std::string folder;    // folder part without outer '/' separators ("" when none)
    std::string name;      // file name without extension
    std::string extension; // without the dot
};

// Splits a path into folder, name and extension.
SplitPathResult SplitPath(const std::string& path);
// -1 a folder, 1 a file (or anything else that is not a folder), 0 nothing there or the look-up failed.
// Does not follow a final symlink. Not for deciding whether to replace: extraction checks with
// ExtractTarget::Exists, and creating writes with O_EXCL.
int FileExists(const std::string& path);
// True when the block device holding path is flagged removable under /sys.
bool IsRemovableDrive(const std::string& path);
// Why a file that opened read-only cannot be changed, when the file system says so: "the file system is
// read-only"; "" otherwise (its modes, or nothing known).
std::string ReadOnlyReason(const std::string& path);
// True when removed; on failure raises CZipException 113 when raise is true, else false.
bool RemoveFile(const std::string& path, bool raise = true);
