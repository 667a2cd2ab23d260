// Where the decoder changes how it inflates a deflated entry, by the entry's sizes.
#pragma once

#include <cstdint>

struct InflateLimits {
    // Entries whose two sizes are both up to this are inflated in one piece in the thread's reused scratch
    // buffers: the many small entries of a run.
    uint64_t scratch = uint64_t(16) << 20;
    // Larger entries up to this (both sizes) are inflated in one piece too, in buffers mapped for the entry,
    // when the machine has the memory for both (MemoryGrant.h); beyond it, or short of memory, they stream
    // in bounded memory. One piece is about twice as fast as a stream, but nothing can stop it midway: at
    // the roughly 1 GB/s of libdeflate on a slow core, a gibibyte keeps a cancel waiting about a second.
    uint64_t mapped = uint64_t(1) << 30;
};
