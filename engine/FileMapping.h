// A fresh file given its size and mapped for writing, so that a large entry is inflated straight into the
// page cache instead of into memory first and then copied there by write() (which costs as much again as
// the inflating on some file systems).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FileMapping {
public:
    // Sets size bytes aside for the empty file fd (open for reading and writing) and maps them. Unmapped
    // (data() null) where that cannot be done safely; raises CFileException for what a write would meet
    // (a full disk, a quota, the file size limit), with path.
    FileMapping(int fd, size_t size, const std::string& path);
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    explicit operator bool() const { return m_data != nullptr; }
    uint8_t* data() const { return m_data; }

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};
