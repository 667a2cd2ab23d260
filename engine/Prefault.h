// Making the pages of a large mapped buffer present before they are written: the kernel's work of finding
// and clearing pages (a second or more for a few hundred megabytes on some virtual machines) is done in
// one call instead of a fault per page, or on another core beside the writing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

// Makes [p, p + n) present and writable; false where the kernel cannot (the pages then fault in as they
// are written).
bool Populate(uint8_t* p, size_t n);

// Populates a range on a thread of its own, from its start, while the caller writes it from its start too;
// where the caller overtakes it, the caller's own faults do the rest. It never writes to the range.
class Prefault {
public:
    Prefault(uint8_t* p, size_t n);
    // Stops at the next step and waits for it.
    ~Prefault();
    Prefault(const Prefault&) = delete;
    Prefault& operator=(const Prefault&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
