// StreamCache: an unnamed temporary file that holds the decompressed stream of a compressed archive while it
// is open, so that the stream is decompressed once. It lives in $TMPDIR, else /var/tmp (on disk, where /tmp
// may be memory), has no name (a kill leaves nothing behind) and takes at most a quarter of the free space
// there and never more than 4 GiB (a bomb fills no disk): past that it is given up, and reads decompress again.
#pragma once

#include <cstddef>
#include <cstdint>

class StreamCache {
public:
    StreamCache();
    ~StreamCache();
    StreamCache(const StreamCache&) = delete;
    StreamCache& operator=(const StreamCache&) = delete;

    // Appends; past the budget or on a failed write the cache is given up (Valid() false) and false returned.
    bool Append(const void* data, size_t size);
    uint64_t Size() const { return m_size; }
    bool Valid() const { return m_fd >= 0; }
    // Hands the file over (open for reading, at its start); -1 when given up. The cache is empty after.
    int Release();

private:
    void GiveUp();
    int m_fd = -1;
    uint64_t m_size = 0;
    uint64_t m_budget = 0;
};
