// Little-endian field access for the archive's records.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

inline uint16_t GetLE16(const void* p)
{
    // Reading byte by byte lets p sit at any alignment and gives the same value whatever the
    // host's byte order.
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t GetLE32(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    // Each byte is widened before the shift: as a promoted int, a top byte of 0x80 or more shifted
    // by 24 would reach the sign bit.
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}
inline uint64_t GetLE64(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint64_t>(GetLE32(b)) | (static_cast<uint64_t>(GetLE32(b + 4)) << 32);
}

inline void PutLE32(void* p, uint32_t v)
{
    auto* b = static_cast<uint8_t*>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutLE64(void* p, uint64_t v)
{
    auto* b = static_cast<uint8_t*>(p);
    PutLE32(b, static_cast<uint32_t>(v));
    PutLE32(b + 4, static_cast<uint32_t>(v >> 32));
}

// Appends fields to a byte string being built.
class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : m_out(out) {}
    ByteWriter& U8(uint8_t v) { m_out.push_back(static_cast<char>(v)); return *this; }
    // Low byte first: 0x1234 is appended as 34 12, and U32 and U64 build on this order.
    ByteWriter& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    ByteWriter& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    ByteWriter& U64(uint64_t v) { return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32)); }
    // Appends the bytes alone, with no length or terminator.
    ByteWriter& Bytes(std::string_view s) { m_out += s; return *this; }

private:
    // Held by reference, so the string must outlive the writer.
    std::string& m_out;
};
