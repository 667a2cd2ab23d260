// Positioned reads through a function: how the directory's readers see an archive, whether it is a file, a
// file with a journal's saved tail, or bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Reads `size` bytes at `offset` into buf; returns bytes read (short at end of file). Throws on I/O error.
using ReadAtFn = std::function<size_t(uint64_t offset, void* buf, size_t size)>;

// Exactly n bytes at offset into dst, read piece by piece; false when they do not all lie before limit or the
// reads end before them (the file is shorter than its size said).
bool ReadExactly(const ReadAtFn& readAt, uint64_t limit, uint64_t offset, void* dst, size_t n);
