// ReadWindow: one block of the archive file kept for the small reads that follow each other.
#include "ReadWindow.h"

#include "ZipException.h"

#include <algorithm>
#include <cstring>

uint64_t ReadWindow::Size()
{
    if (m_size == UINT64_MAX)
        m_size = m_file.Size();
    return m_size;
}

size_t ReadWindow::ReadAt(uint64_t offset, void* dst, size_t n)
{
    const bool inBlock = offset >= m_blockStart && offset - m_blockStart < m_block.size();
    if (!inBlock) {
        // Only reads well below the block's size are worth a block: a large one would copy twice.
        if (n > m_blockSize / 4)
            return m_file.ReadAt(offset, dst, n);
        m_block.resize(m_blockSize);
        m_block.resize(m_file.ReadAt(offset, m_block.data(), m_block.size())); // short at the end of the file
        m_blockStart = offset;
        if (m_block.empty())
            return 0;
    }
    const size_t at = static_cast<size_t>(offset - m_blockStart);
    const size_t fromBlock = std::min(n, m_block.size() - at);
    std::memcpy(dst, m_block.data() + at, fromBlock);
    if (fromBlock == n)
        return n;
    // The rest lies past the block: read on from there.
    return fromBlock + ReadAt(offset + fromBlock, static_cast<uint8_t*>(dst) + fromBlock, n - fromBlock);
}

void ReadWindow::ReadExactAt(uint64_t offset, void* dst, size_t n)
{
    if (ReadAt(offset, dst, n) != n)
        CZipException::Throw(CZipException::badZipFile, m_file.Path());
}
