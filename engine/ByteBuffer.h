// Byte buffers for data that is written before it is read: growing one does not zero the new bytes, and
// the per-thread scratch buffers are reused from entry to entry instead of being allocated, zeroed and
// faulted in again for every small file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

// An allocator whose value-initialisation leaves bytes as they are.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    using std::allocator<T>::allocator;
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using ByteBuffer = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

// Borrows this thread's buffer number slot (0-3), grown to at least size bytes; its contents are
// undefined. Buffers up to a few MiB are kept for the next borrower on the thread, larger ones are freed
// when the borrow ends, so an idle thread holds little.
class ScratchBuffer {
public:
    ScratchBuffer(int slot, size_t size);
    ~ScratchBuffer();
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    uint8_t* data() { return m_buf->data(); }
    size_t size() const { return m_size; }

private:
    ByteBuffer* m_buf;
    size_t m_size;
};

// Lets the allocator keep freed blocks of up to 64 MiB for reuse instead of handing each back to the
// system at once: the runs allocate and free entry-sized buffers continually, and fresh pages cost more
// than the work done on them. Called once at start-up by the programs.
void KeepFreedBuffersForReuse();
