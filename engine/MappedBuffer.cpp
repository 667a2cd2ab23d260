// Mapping large buffers (MappedBuffer.h).
#include "MappedBuffer.h"

#include "Prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

} // namespace

MappedBuffer::MappedBuffer(size_t size, bool populate) : m_size(size)
{
    // One huge page more than asked, so the buffer can start on a huge page's boundary.
    const size_t used = RoundUp(size == 0 ? 1 : size, kHugePage);
    m_mapSize = used + kHugePage;
    void* map = ::mmap(nullptr, m_mapSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    m_map = map;
    const auto start = reinterpret_cast<uintptr_t>(map);
    auto* aligned = reinterpret_cast<uint8_t*>(RoundUp(start, kHugePage));
    ::madvise(aligned, used, MADV_HUGEPAGE);
    // Faulted in with one call: a page fault per 4 KiB while the buffer is filled costs more than the
    // inflating itself on some machines (virtual ones most). Where the kernel lacks the call, by touching.
    if (populate && !Populate(aligned, used)) {
        if (errno == ENOMEM) {
            Release();
            return;
        }
        const long page = ::sysconf(_SC_PAGESIZE);
        const size_t step = page > 0 ? static_cast<size_t>(page) : 4096;
        for (size_t at = 0; at < used; at += step) aligned[at] = 0;
    }
    m_data = aligned;
}

MappedBuffer::~MappedBuffer() { Release(); }

void MappedBuffer::Release()
{
    if (m_map) ::munmap(m_map, m_mapSize);
    m_map = nullptr;
    m_data = nullptr;
}
