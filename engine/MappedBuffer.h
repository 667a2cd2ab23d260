// A large buffer mapped for one use and unmapped after it, in huge pages where the kernel gives them.
#pragma once

#include <cstddef>
#include <cstdint>

class MappedBuffer {
public:
    // Unmapped (data() null) when the memory cannot be mapped: the caller then does without. populate:
    // its pages are made present now (else as they are written, or by a Prefault).
    explicit MappedBuffer(size_t size, bool populate = true);
    ~MappedBuffer();
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;

    explicit operator bool() const { return m_data != nullptr; }
    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    // Unmaps now, before the object goes.
    void Release();

private:
    void* m_map = nullptr;
    size_t m_mapSize = 0;
    uint8_t* m_data = nullptr;
    size_t m_size;
};
