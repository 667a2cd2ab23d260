// Populating mapped ranges, at once or on a thread (Prefault.h).
#include "Prefault.h"

#include <sys/mman.h>

#include <algorithm>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

// A step of the thread: small enough to stop soon after the writer is done, large enough to cost little.
constexpr size_t kStep = size_t(8) << 20;

} // namespace

bool Populate(uint8_t* p, size_t n)
{
    return n == 0 || ::madvise(p, n, MADV_POPULATE_WRITE) == 0;
}

Prefault::Prefault(uint8_t* p, size_t n)
{
    m_thread = std::thread([this, p, n] {
        for (size_t at = 0; at < n && !m_stop.load(std::memory_order_relaxed); at += kStep)
            if (!Populate(p + at, std::min(kStep, n - at))) return;
    });
}

Prefault::~Prefault()
{
    m_stop = true;
    m_thread.join();
}
