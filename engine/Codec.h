// Deflate and CRC-32 over zlib (streams) and libdeflate (whole buffers, where it is faster).
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The ZIP level past 9 (CZipEngine::kLevelUltra): libdeflate's optimal parsing.
constexpr int kLevelUltra = 10;

uint32_t Crc32(uint32_t crc, const void* data, size_t size);

// Raw deflate of a whole buffer with libdeflate (level 1-9). Empty result when it would not fit in
// capacity (the caller then stores).
size_t DeflateWhole(int level, const uint8_t* in, size_t size, uint8_t* out, size_t capacity);
size_t DeflateBound(int level, size_t size);
// The same for piece number piece of a large file (ParallelDeflate.h), whose level 9 works harder than a
// whole file's.
size_t DeflatePiece(int level, uint64_t piece, const uint8_t* in, size_t size, uint8_t* out, size_t capacity);

enum class InflateWholeResult { ok, badData, tooLarge };
// Raw inflate of a whole buffer into exactly outSize bytes; consumed tells how much input the stream used.
InflateWholeResult InflateWhole(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, size_t& produced,
                                size_t& consumed);

// Raw deflate stream over zlib.
class StreamDeflater {
public:
    explicit StreamDeflater(int level);
    ~StreamDeflater();
    StreamDeflater(const StreamDeflater&) = delete;
    StreamDeflater& operator=(const StreamDeflater&) = delete;
    // Compresses in (finish = last piece), appending output to out.
    void Deflate(const uint8_t* in, size_t size, bool finish, std::vector<uint8_t>& out);

private:
    z_stream m_z{};
};

// Raw inflate stream over zlib.
class StreamInflater {
public:
    StreamInflater();
    ~StreamInflater();
    StreamInflater(const StreamInflater&) = delete;
    StreamInflater& operator=(const StreamInflater&) = delete;
    // Feeds input; writes up to outCap bytes. Returns zlib's result (Z_OK, Z_STREAM_END, Z_BUF_ERROR, errors).
    int Inflate(const uint8_t*& in, size_t& inSize, uint8_t* out, size_t outCap, size_t& produced);

private:
    z_stream m_z{};
};
