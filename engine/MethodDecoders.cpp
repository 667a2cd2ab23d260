// bzip2 over libbz2 and ZIP's LZMA over liblzma's raw LZMA1 decoder.
#include "MethodDecoders.h"

#include "ZipException.h"

#include <bzlib.h>
#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kLzmaPropsSize = 5; // lc/lp/pb byte and the 4-byte dictionary size

// True when the source still has a byte after the stream's end.
bool MoreInput(const ByteSource& source, size_t unusedInBuffer)
{
    if (unusedInBuffer > 0) return true;
    uint8_t b;
    return source(&b, 1) > 0;
}

} // namespace

bool DecodeBzip2(const ByteSource& source, const ByteSink& sink, size_t chunk)
{
    bz_stream bz{};
    if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) throw MethodDataError{CZipException::zlibMemory, "bzip2"};
    struct Ender {
        bz_stream* s;
        ~Ender() { BZ2_bzDecompressEnd(s); }
    } ender{&bz};
    std::vector<uint8_t> in(chunk), out(chunk);
    bool inputDone = false;
    for (;;) {
        if (bz.avail_in == 0 && !inputDone) {
            const size_t n = source(in.data(), in.size());
            inputDone = n == 0;
            bz.next_in = reinterpret_cast<char*>(in.data());
            bz.avail_in = static_cast<unsigned>(n);
        }
        bz.next_out = reinterpret_cast<char*>(out.data());
        bz.avail_out = static_cast<unsigned>(out.size());
        const int rc = BZ2_bzDecompress(&bz);
        const size_t produced = out.size() - bz.avail_out;
        if (produced) sink(out.data(), produced);
        if (rc == BZ_STREAM_END) return MoreInput(source, bz.avail_in);
        if (rc == BZ_MEM_ERROR) throw MethodDataError{CZipException::zlibMemory, "bzip2"};
        if (rc != BZ_OK) throw MethodDataError{CZipException::zlibData, "the bzip2 data is damaged"};
        if (inputDone && bz.avail_in == 0 && produced == 0)
            throw MethodDataError{CZipException::zlibData, "the bzip2 data ends too early"};
    }
}

bool DecodeZipLzma(const ByteSource& source, const ByteSink& sink, size_t chunk, bool eosMarker,
                   uint64_t uncompressedSize)
{
    // The 4-byte header in front of the properties: version of the LZMA SDK (ignored), properties size.
    std::vector<uint8_t> in(std::max<size_t>(chunk, 64));
    size_t have = 0;
    while (have < 4) {
        const size_t n = source(in.data() + have, 4 - have);
        if (n == 0) throw MethodDataError{CZipException::zlibData, "the LZMA header is missing"};
        have += n;
    }
    const size_t propsSize = static_cast<size_t>(in[2] | in[3] << 8);
    if (propsSize != kLzmaPropsSize) throw MethodDataError{CZipException::zlibData, "the LZMA properties are not 5 bytes"};
    std::vector<uint8_t> props(propsSize);
    for (size_t got = 0; got < propsSize;) {
        const size_t n = source(props.data() + got, propsSize - got);
        if (n == 0) throw MethodDataError{CZipException::zlibData, "the LZMA properties are missing"};
        got += n;
    }

    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, props.data(), props.size()) != LZMA_OK)
        throw MethodDataError{CZipException::zlibData, "the LZMA properties are not valid"};
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    struct Freer {
        void* p;
        ~Freer() { std::free(p); }
    } freer{options};
    // The extended filter knows the size, so a stream without end marker ends exactly there; the marker
    // is accepted right after the size when the writer says it wrote one.
    filters[0].id = LZMA_FILTER_LZMA1EXT;
    // No match reaches further back than the entry's size, so a larger dictionary than that is never used;
    // a hostile header must not make the decoder reserve gigabytes.
    options->dict_size = static_cast<uint32_t>(
        std::clamp<uint64_t>(uncompressedSize, LZMA_DICT_SIZE_MIN, std::max<uint64_t>(options->dict_size, LZMA_DICT_SIZE_MIN)));
    lzma_set_ext_size(*options, uncompressedSize);
    options->ext_flags = eosMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;

    lzma_stream lz = LZMA_STREAM_INIT;
    const lzma_ret init = lzma_raw_decoder(&lz, filters);
    if (init == LZMA_MEM_ERROR) throw MethodDataError{CZipException::zlibMemory, "LZMA"};
    if (init != LZMA_OK) throw MethodDataError{CZipException::zlibData, "the LZMA properties are not supported"};
    struct Ender {
        lzma_stream* s;
        ~Ender() { lzma_end(s); }
    } ender{&lz};

    std::vector<uint8_t> out(chunk);
    bool inputDone = false;
    for (;;) {
        if (lz.avail_in == 0 && !inputDone) {
            const size_t n = source(in.data(), in.size());
            inputDone = n == 0;
            lz.next_in = in.data();
            lz.avail_in = n;
        }
        lz.next_out = out.data();
        lz.avail_out = out.size();
        const lzma_ret rc = lzma_code(&lz, inputDone ? LZMA_FINISH : LZMA_RUN);
        const size_t produced = out.size() - lz.avail_out;
        if (produced) sink(out.data(), produced);
        if (rc == LZMA_STREAM_END) return MoreInput(source, lz.avail_in);
        if (rc == LZMA_MEM_ERROR || rc == LZMA_MEMLIMIT_ERROR) throw MethodDataError{CZipException::zlibMemory, "LZMA"};
        if (rc == LZMA_BUF_ERROR) throw MethodDataError{CZipException::zlibData, "the LZMA data ends too early"};
        if (rc != LZMA_OK) throw MethodDataError{CZipException::zlibData, "the LZMA data is damaged"};
    }
}
