// The library-backed methods: bzip2 over libbz2, ZIP's LZMA and XZ over liblzma, Zstandard over libzstd.
#include "MethodDecoders.h"

#include "ZipException.h"

#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kLzmaPropsSize = 5; // lc/lp/pb byte and the 4-byte dictionary size
// xz -9 needs some 65 MiB to decode; a header asking for far more than any writer uses is refused early.
constexpr uint64_t kXzMemoryLimit = 1ull << 30;

// True when the source still has a byte after the stream's end.
bool MoreInput(const CompressedSource& source, size_t unusedInBuffer)
{
    if (unusedInBuffer > 0) return true;
    uint8_t b;
    return source(&b, 1) > 0;
}

} // namespace

bool DecodeBzip2(const CompressedSource& source, const ByteSink& sink, size_t chunk)
{
    bz_stream bz{};
    if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) throw MethodDataError{CZipException::notEnoughMemory, {ZipDetail::decoderMemory, "bzip2", "libbz2"}};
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
        if (rc == BZ_MEM_ERROR) throw MethodDataError{CZipException::notEnoughMemory, {ZipDetail::decoderMemory, "bzip2", "libbz2"}};
        if (rc != BZ_OK) throw MethodDataError{CZipException::methodData, {ZipDetail::dataDamaged, "bzip2", "libbz2"}};
        if (inputDone && bz.avail_in == 0 && produced == 0)
            throw MethodDataError{CZipException::methodData, {ZipDetail::dataEndsEarly, "bzip2", "libbz2"}};
    }
}

namespace {

// Feeds a started liblzma decoder (raw LZMA or XZ) to its end and ends it; errors name the method and the
// library. True when input follows the stream's end.
bool RunLzmaStream(lzma_stream& lz, const CompressedSource& source, const ByteSink& sink, std::vector<uint8_t>& in,
                   size_t chunk, const std::string& method)
{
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
        switch (rc) {
        case LZMA_OK: break;
        case LZMA_STREAM_END: return MoreInput(source, lz.avail_in);
        case LZMA_MEM_ERROR:
        case LZMA_MEMLIMIT_ERROR: throw MethodDataError{CZipException::notEnoughMemory, {ZipDetail::decoderMemory, method, "liblzma"}};
        case LZMA_FORMAT_ERROR: throw MethodDataError{CZipException::methodData, {ZipDetail::notAStream, method, "liblzma"}};
        case LZMA_OPTIONS_ERROR: throw MethodDataError{CZipException::methodData, {ZipDetail::methodOptions, method, "liblzma"}};
        case LZMA_BUF_ERROR: throw MethodDataError{CZipException::methodData, {ZipDetail::dataEndsEarly, method, "liblzma"}};
        default: throw MethodDataError{CZipException::methodData, {ZipDetail::dataDamaged, method, "liblzma"}};
        }
    }
}

} // namespace

bool DecodeZipLzma(const CompressedSource& source, const ByteSink& sink, size_t chunk, uint64_t uncompressedSize)
{
    // The 4-byte header in front of the properties: version of the LZMA SDK (ignored), properties size.
    std::vector<uint8_t> in(std::max<size_t>(chunk, 64));
    size_t have = 0;
    while (have < 4) {
        const size_t n = source(in.data() + have, 4 - have);
        if (n == 0) throw MethodDataError{CZipException::methodData, {ZipDetail::methodHeaderMissing, "LZMA"}};
        have += n;
    }
    const size_t propsSize = static_cast<size_t>(in[2] | in[3] << 8);
    if (propsSize != kLzmaPropsSize) throw MethodDataError{CZipException::methodData, "the LZMA properties are not 5 bytes"};
    std::vector<uint8_t> props(propsSize);
    for (size_t got = 0; got < propsSize;) {
        const size_t n = source(props.data() + got, propsSize - got);
        if (n == 0) throw MethodDataError{CZipException::methodData, "the LZMA properties are missing"};
        got += n;
    }

    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, props.data(), props.size()) != LZMA_OK)
        throw MethodDataError{CZipException::methodData, "the LZMA properties are not valid"};
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    struct Freer {
        void* p;
        ~Freer() { std::free(p); }
    } freer{options};
    // The extended filter knows the size, so a stream without end marker ends exactly there. The marker is
    // accepted right after the size whatever flag bit 1 says: some writers put it there without setting the
    // bit, and the size alone already tells where the data ends.
    filters[0].id = LZMA_FILTER_LZMA1EXT;
    // No match reaches further back than the entry's size, so a larger dictionary than that is never used;
    // a hostile header must not make the decoder reserve gigabytes.
    options->dict_size = static_cast<uint32_t>(
        std::clamp<uint64_t>(uncompressedSize, LZMA_DICT_SIZE_MIN, std::max<uint64_t>(options->dict_size, LZMA_DICT_SIZE_MIN)));
    lzma_set_ext_size(*options, uncompressedSize);
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;

    lzma_stream lz = LZMA_STREAM_INIT;
    const lzma_ret init = lzma_raw_decoder(&lz, filters);
    if (init == LZMA_MEM_ERROR) throw MethodDataError{CZipException::notEnoughMemory, {ZipDetail::decoderMemory, "LZMA", "liblzma"}};
    if (init != LZMA_OK) throw MethodDataError{CZipException::methodData, "the LZMA properties are not supported (liblzma)"};
    return RunLzmaStream(lz, source, sink, in, chunk, "LZMA");
}

bool DecodeXz(const CompressedSource& source, const ByteSink& sink, size_t chunk)
{
    lzma_stream lz = LZMA_STREAM_INIT;
    const lzma_ret init = lzma_stream_decoder(&lz, kXzMemoryLimit, 0);
    if (init == LZMA_MEM_ERROR) throw MethodDataError{CZipException::notEnoughMemory, {ZipDetail::decoderMemory, "XZ", "liblzma"}};
    if (init != LZMA_OK) throw MethodDataError{CZipException::methodData, "the XZ decoder does not start (liblzma)"};
    std::vector<uint8_t> in(chunk);
    return RunLzmaStream(lz, source, sink, in, chunk, "XZ");
}

bool DecodeZstd(const CompressedSource& source, const ByteSink& sink, size_t chunk, uint64_t uncompressedSize)
{
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    if (!dctx) throw MethodDataError{CZipException::notEnoughMemory, {ZipDetail::decoderMemory, "Zstandard", "libzstd"}};
    struct Freer {
        ZSTD_DCtx* d;
        ~Freer() { ZSTD_freeDCtx(d); }
    } freer{dctx};
    // libzstd's own default refuses windows past 128 MiB (a memory error here), which no writer uses for
    // a ZIP entry.
    std::vector<uint8_t> in(chunk), out(chunk);
    ZSTD_inBuffer input{in.data(), 0, 0};
    uint64_t total = 0;
    bool inFrame = false;   // a frame was begun and has not ended
    bool outputFull = false; // the decoder may still hold output without needing input
    for (;;) {
        if (input.pos == input.size && !outputFull) {
            const size_t n = source(in.data(), in.size());
            if (n == 0) {
                if (inFrame) throw MethodDataError{CZipException::methodData, {ZipDetail::dataEndsEarly, "Zstandard", "libzstd"}};
                return false;
            }
            input = ZSTD_inBuffer{in.data(), n, 0};
        }
        ZSTD_outBuffer output{out.data(), out.size(), 0};
        const size_t rc = ZSTD_decompressStream(dctx, &output, &input);
        if (output.pos) {
            sink(out.data(), output.pos);
            total += output.pos;
        }
        outputFull = output.pos == output.size;
        if (ZSTD_isError(rc)) {
            const ZSTD_ErrorCode code = ZSTD_getErrorCode(rc);
            if (code == ZSTD_error_memory_allocation || code == ZSTD_error_frameParameter_windowTooLarge)
                throw MethodDataError{CZipException::notEnoughMemory, {ZipDetail::decoderMemory, "Zstandard", "libzstd"}};
            throw MethodDataError{CZipException::methodData, {ZipDetail::dataDamaged, "Zstandard",
                                                               std::string("libzstd: ") + ZSTD_getErrorName(rc)}};
        }
        inFrame = rc != 0;
        // The data may hold several frames one after another; once a frame ends with the entry's size out,
        // whatever follows is left over.
        if (!inFrame && total == uncompressedSize) return MoreInput(source, input.size - input.pos);
    }
}
