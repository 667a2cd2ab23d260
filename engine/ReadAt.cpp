// The one bounded "read exactly n bytes" loop of the directory's readers.
#include "ReadAt.h"

bool ReadExactly(const ReadAtFn& readAt, uint64_t limit, uint64_t offset, void* dst, size_t n)
{
    if (offset > limit || n > limit - offset) return false;
    auto* out = static_cast<uint8_t*>(dst);
    for (size_t got = 0; got < n;) {
        const size_t r = readAt(offset + got, out + got, n - got);
        if (r == 0) return false;
        got += r;
    }
    return true;
}
