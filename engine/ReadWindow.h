// ReadWindow: reads of one archive file through a block kept in memory, so a run over many small entries
// costs one read per block instead of two per entry (the local header, then the data).
#pragma once

#include "ArchiveFile.h"

#include <cstdint>
#include <vector>

class ReadWindow {
public:
    // blockSize 0 reads straight from the file every time.
    explicit ReadWindow(const ArchiveFile& file, size_t blockSize = 0) : m_file(file), m_blockSize(blockSize) {}

    // The file's size, taken at the first call.
    uint64_t Size();
    // Up to n bytes at offset (fewer only at the end of the file). Bytes inside the block come from it; a
    // small read outside it loads the block from offset first, a large one goes to the file directly.
    size_t ReadAt(uint64_t offset, void* dst, size_t n);
    // Exactly n bytes at offset; raises 101 (the archive's name) when the file ends before.
    void ReadExactAt(uint64_t offset, void* dst, size_t n);

private:
    const ArchiveFile& m_file;
    uint64_t m_size = UINT64_MAX; // not taken yet
    size_t m_blockSize;
    std::vector<uint8_t> m_block;
    uint64_t m_blockStart = 0;
};
