// Granting memory for large buffers against the machine's available memory (MemoryGrant.h).
#include "MemoryGrant.h"

#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>

namespace {

std::mutex grantMutex;
uint64_t granted = 0; // under grantMutex

// A number read from a file of one value ("max" and anything unreadable: none).
std::optional<uint64_t> ReadNumber(const std::string& path)
{
    std::ifstream in(path);
    std::string word;
    if (!(in >> word) || word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(word);
}

uint64_t MemAvailable()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    std::string unit;
    while (in >> key >> kib) {
        if (key == "MemAvailable:") return kib * 1024;
        std::getline(in, unit);
    }
    // Without /proc: the free pages alone, a lower estimate.
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
}

// What a cgroup v2 memory limit still leaves the process, when one is set.
std::optional<uint64_t> CgroupRoom()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("0::", 0) != 0) continue;
        const std::string folder = "/sys/fs/cgroup" + line.substr(3);
        const auto max = ReadNumber(folder + "/memory.max");
        const auto current = ReadNumber(folder + "/memory.current");
        if (!max || !current) return std::nullopt;
        return *max > *current ? *max - *current : 0;
    }
    return std::nullopt;
}

} // namespace

bool GrantFits(uint64_t bytes, uint64_t alreadyGranted, uint64_t available)
{
    const uint64_t usable = available / 2;
    return alreadyGranted <= usable && bytes <= usable - alreadyGranted;
}

uint64_t AvailableMemory()
{
    uint64_t available = MemAvailable();
    if (const auto room = CgroupRoom(); room && *room < available) available = *room;
    return available;
}

std::optional<MemoryGrant> MemoryGrant::Ask(uint64_t bytes)
{
    const uint64_t available = AvailableMemory();
    std::lock_guard<std::mutex> lock(grantMutex);
    if (!GrantFits(bytes, granted, available)) return std::nullopt;
    granted += bytes;
    return MemoryGrant(bytes);
}

MemoryGrant::MemoryGrant(MemoryGrant&& other) noexcept : m_bytes(other.m_bytes) { other.m_bytes = 0; }

MemoryGrant::~MemoryGrant()
{
    if (m_bytes == 0) return;
    std::lock_guard<std::mutex> lock(grantMutex);
    granted -= m_bytes;
}
