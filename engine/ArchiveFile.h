// ArchiveFile: the archive's file descriptor with positioned reads and writes that raise on failure.
// Every write-side call passes the I/O fault hook first.
#pragma once

#include "IoFaultHook.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

class ArchiveFile {
public:
    ArchiveFile() = default;
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // flags as for open(2); raises CFileException on failure.
    void Open(const std::string& path, int flags, int mode = 0666);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    // The open file now goes by this name (it was renamed or linked there).
    void Renamed(const std::string& path) { m_path = path; }

    uint64_t Size() const;
    // Notes the file's size and modification time as this program left it (after opening and after each
    // of its own writes).
    void MarkKnown();
    // False when another program removed or replaced the file (the path no longer names the open file),
    // or changed it in place since MarkKnown. Once marked, each write first checks that the file is as the
    // last one left it (raising CZipException archiveChanged, so another program's write is not overwritten)
    // and marks the result.
    bool Unchanged() const;
    // Marks a change this program made to the file by other means than WriteAt and Truncate.
    void NoteOwnWrite()
    {
        if (m_known) MarkKnown();
    }
    // Takes other's open file (and the lock it holds) in place of this one's; the path stays.
    void Adopt(ArchiveFile& other);
    // Reads up to size bytes at offset; returns what was read (short only at end of file).
    size_t ReadAt(uint64_t offset, void* buf, size_t size) const;
    // Reads exactly size bytes or raises CZipException 101 (the archive ends too early).
    void ReadExactAt(uint64_t offset, void* buf, size_t size) const;
    void WriteAt(uint64_t offset, const void* buf, size_t size);
    // Writes up to four pieces one after the other from offset, in one call where the kernel takes them all.
    struct Piece {
        const void* data;
        size_t size;
    };
    void WriteAt(uint64_t offset, std::initializer_list<Piece> pieces);
    void Truncate(uint64_t size);
    void Sync();

private:
    void CheckKnown() const;
    void StartWriteback(uint64_t offset, size_t size);

    int m_fd = -1;
    std::string m_path;
    bool m_known = false;
    uint64_t m_knownSize = 0;
    int64_t m_knownMtimeSec = 0, m_knownMtimeNsec = 0;
    // The range written since the disk was last asked to start writing it (see StartWriteback).
    uint64_t m_pendingFrom = 0, m_pendingTo = 0, m_pendingBytes = 0;
};

// fsync of the folder holding path, so a created, renamed or removed name is durable.
void SyncParentFolder(const std::string& path);
// Copies length bytes between two files (or two ranges of one file that do not overlap), in the kernel
// where it can; step is told each piece copied.
void CopyFileRange(const ArchiveFile& from, uint64_t fromAt, ArchiveFile& to, uint64_t toAt, uint64_t length,
                   const std::function<void(uint64_t)>& step);
