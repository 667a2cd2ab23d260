// Memory for an entry's large buffers, granted against what the machine has available, so that two runs
// or two workers of one run do not both count on the same free memory.
#pragma once

#include <cstdint>
#include <optional>

class MemoryGrant {
public:
    // A grant of bytes when they fit beside every grant held now (see GrantFits), else none.
    static std::optional<MemoryGrant> Ask(uint64_t bytes);
    MemoryGrant(MemoryGrant&& other) noexcept;
    MemoryGrant(const MemoryGrant&) = delete;
    MemoryGrant& operator=(const MemoryGrant&) = delete;
    MemoryGrant& operator=(MemoryGrant&&) = delete;
    ~MemoryGrant();

private:
    explicit MemoryGrant(uint64_t bytes) : m_bytes(bytes) {}
    uint64_t m_bytes;
};

// The rule: what is granted, these bytes included, stays within half of what is available. The other half
// is the margin: an extracted file takes as much again in the page cache as it is written, and the rest
// of the machine keeps working.
bool GrantFits(uint64_t bytes, uint64_t granted, uint64_t available);

// The memory the machine has available in bytes: the kernel's estimate (MemAvailable), lowered to what the
// process's control group still allows when it sets a limit.
uint64_t AvailableMemory();
