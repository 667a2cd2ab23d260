// A small file read and compressed in memory, ready to be written as an entry. Preparing one touches no
// engine state, so several can be prepared on other threads while the archive is written in order.
#pragma once

#include "ByteBuffer.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

struct PreparedFile {
    struct stat st {};
    ByteBuffer body; // deflated data, or the file's own bytes when deflating did not shrink them
    bool deflated = false;
    uint32_t crc = 0;
    uint64_t size = 0;
};

// Files up to this size are compressed in one piece (and may be prepared ahead); larger ones stream.
constexpr uint64_t kWholeFileLimit = 16u << 20;

// Reads up to size bytes, fewer only at the end of the file; raises CFileException on failure.
size_t ReadFull(int fd, uint8_t* buf, size_t size, const std::string& path);

// Reads the file at path (opened without following a link) and compresses it at level (0 = store).
// st: the status the caller saw; raises CFileException when it cannot be read, CZipException when it grew
// past what st said.
PreparedFile PrepareFile(const std::string& path, const struct stat& st, int level);
// Same, reading from an open descriptor.
PreparedFile PrepareFileFrom(int fd, const std::string& path, const struct stat& st, int level);
