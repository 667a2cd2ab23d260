// Per-thread scratch buffers.
#include "ByteBuffer.h"

#include <malloc.h>

namespace {

constexpr size_t kKeepLimit = 4u << 20; // larger buffers are not kept between borrows
constexpr int kSlots = 4;

ByteBuffer& Slot(int slot)
{
    thread_local ByteBuffer buffers[kSlots];
    // An out-of-range slot falls back to buffer 0, so it shares storage with a borrower of slot 0.
    return buffers[slot < 0 || slot >= kSlots ? 0 : slot];
}

} // namespace

ScratchBuffer::ScratchBuffer(int slot, size_t size) : m_buf(&Slot(slot)), m_size(size)
{
    if (m_buf->size() < size) m_buf->resize(size);
}

ScratchBuffer::~ScratchBuffer()
{
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    if (m_buf->size() > kKeepLimit) ByteBuffer().swap(*m_buf);
}

void KeepFreedBuffersForReuse()
{
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}
