// Codec glue: libdeflate for whole buffers and CRC-32, zlib for streams.
#include "Codec.h"

#include "ZipException.h"

#include <libdeflate.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The libdeflate level for a ZIP level 1-10. libdeflate's levels compress better than zlib's of the same
// number; its 8 and 9 take twice the time of 7 for about 0.3% on source code and binaries, while 7
// already gives smaller output than zlib's (and Info-ZIP's) 9, so 8 and 9 use 7. Level 10 ("Ultra") is
// libdeflate's 12, its optimal parsing: 2.3% smaller than 7 on the benchmark's corpus, at ten times the time.
int LibdeflateLevel(int level)
{
    if (level < 1) return 1;
    if (level >= kLevelUltra) return 12;
    return level > 7 ? 7 : level;
}

// A large file's pieces at level 9 take libdeflate's 8 and 7 by turns. On long text its 7 alone comes out
// about 0.45% larger than Info-ZIP's -9 and its 8 alone 0.1% smaller at nearly twice the time (3.5 times
// zip -9's speed on two cores); by turns they are 0.2% larger at 4.4 times its speed.
int LibdeflateLevelForPiece(int level, uint64_t piece)
{
    if (level == 9) return piece % 2 == 0 ? 8 : 7;
    return LibdeflateLevel(level);
}

// One compressor per libdeflate level and thread: allocating one costs more than compressing a small file.
libdeflate_compressor* Compressor(int level)
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressors[13];
    auto& c = compressors[level];
    if (!c) {
        c.reset(libdeflate_alloc_compressor(level));
        if (!c) CZipException::Throw(CZipException::notEnoughMemory);
    }
    return c.get();
}

libdeflate_decompressor* Decompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d;
    if (!d) {
        d.reset(libdeflate_alloc_decompressor());
        if (!d) CZipException::Throw(CZipException::notEnoughMemory);
    }
    return d.get();
}

} // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t size) { return libdeflate_crc32(crc, data, size); }

size_t DeflateBound(int level, size_t size)
{
    return libdeflate_deflate_compress_bound(Compressor(LibdeflateLevel(level)), size);
}

size_t DeflateWhole(int level, const uint8_t* in, size_t size, uint8_t* out, size_t capacity)
{
    return libdeflate_deflate_compress(Compressor(LibdeflateLevel(level)), in, size, out, capacity);
}

size_t DeflatePiece(int level, uint64_t piece, const uint8_t* in, size_t size, uint8_t* out, size_t capacity)
{
    return libdeflate_deflate_compress(Compressor(LibdeflateLevelForPiece(level, piece)), in, size, out, capacity);
}

InflateWholeResult InflateWhole(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, size_t& produced,
                                size_t& consumed)
{
    produced = consumed = 0;
    const auto r = libdeflate_deflate_decompress_ex(Decompressor(), in, inSize, out, outSize, &consumed, &produced);
    switch (r) {
    case LIBDEFLATE_SUCCESS: return InflateWholeResult::ok;
    case LIBDEFLATE_INSUFFICIENT_SPACE: return InflateWholeResult::tooLarge;
    default: return InflateWholeResult::badData;
    }
}

StreamDeflater::StreamDeflater(int level)
{
    const int r = deflateInit2(&m_z, std::clamp(level, 0, 9), Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (r != Z_OK) CZipException::ThrowZlib(r);
}

StreamDeflater::~StreamDeflater() { deflateEnd(&m_z); }

void StreamDeflater::Deflate(const uint8_t* in, size_t size, bool finish, std::vector<uint8_t>& out)
{
    m_z.next_in = const_cast<Bytef*>(in);
    m_z.avail_in = static_cast<uInt>(size);
    const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
    for (;;) {
        const size_t old = out.size();
        const size_t room = 64 * 1024 + size / 2;
        out.resize(old + room);
        m_z.next_out = out.data() + old;
        m_z.avail_out = static_cast<uInt>(room);
        const int r = deflate(&m_z, flush);
        out.resize(old + (room - m_z.avail_out));
        if (r == Z_STREAM_END) return;
        if (r != Z_OK && r != Z_BUF_ERROR) CZipException::ThrowZlib(r);
        if (!finish && m_z.avail_in == 0 && m_z.avail_out != 0) return;
    }
}

StreamInflater::StreamInflater()
{
    const int r = inflateInit2(&m_z, -MAX_WBITS);
    if (r != Z_OK) CZipException::ThrowZlib(r);
}

StreamInflater::~StreamInflater() { inflateEnd(&m_z); }

int StreamInflater::Inflate(const uint8_t*& in, size_t& inSize, uint8_t* out, size_t outCap, size_t& produced)
{
    const uInt feed = inSize > UINT_MAX ? UINT_MAX : static_cast<uInt>(inSize);
    m_z.next_in = const_cast<Bytef*>(in);
    m_z.avail_in = feed;
    m_z.next_out = out;
    m_z.avail_out = static_cast<uInt>(outCap);
    const int r = inflate(&m_z, Z_NO_FLUSH);
    const size_t used = feed - m_z.avail_in;
    in += used;
    inSize -= used;
    produced = outCap - m_z.avail_out;
    return r;
}
