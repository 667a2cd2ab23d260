// Stream decoders of the compression methods beyond deflate: Shrink (1), Reduce (2-5), Implode (6), Deflate64 (9),
// bzip2 (12), LZMA (14), Zstandard (93), XZ (95) and PPMd (98).
#pragma once

#include "ZipException.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Gives the next compressed bytes into buf (at most cap); 0 when the entry's data is used up.
using CompressedSource = std::function<size_t(uint8_t* buf, size_t cap)>;
using ByteSink = std::function<void(const uint8_t* data, size_t size)>;

// Compressed data that does not decode; code is the engine's code for it (508 data error, 505 memory), the
// detail names the method and the library that decoded it.
struct MethodDataError {
    int code;
    ErrorDetail detail;
};

// Each decodes one whole stream into the sink in pieces of at most chunk bytes. Returns true when compressed
// bytes are left over after the end of the stream. Throws MethodDataError.
bool DecodeDeflate64(const CompressedSource& source, const ByteSink& sink, size_t chunk);
bool DecodeBzip2(const CompressedSource& source, const ByteSink& sink, size_t chunk);
// The ZIP form of LZMA: version (2 bytes), properties size (2), properties, then the raw LZMA data. The data
// ends after uncompressedSize bytes, with or without an end marker there (flag bit 1 only announces one).
bool DecodeZipLzma(const CompressedSource& source, const ByteSink& sink, size_t chunk, uint64_t uncompressedSize);
// An XZ stream (with its own checks).
bool DecodeXz(const CompressedSource& source, const ByteSink& sink, size_t chunk);
// One or more Zstandard frames, up to the frame that ends at uncompressedSize bytes.
bool DecodeZstd(const CompressedSource& source, const ByteSink& sink, size_t chunk, uint64_t uncompressedSize);

// The old methods carry no end of their own: they stop after uncompressedSize bytes.
bool DecodeShrink(const CompressedSource& source, const ByteSink& sink, size_t chunk, uint64_t uncompressedSize);
// method is 2-5: the compression factor 1-4.
bool DecodeReduce(const CompressedSource& source, const ByteSink& sink, size_t chunk, uint16_t method,
                  uint64_t uncompressedSize);
// flags: the entry's general-purpose flags; bit 1 picks the 8 KiB window, bit 2 the literal tree.
bool DecodeImplode(const CompressedSource& source, const ByteSink& sink, size_t chunk, uint16_t flags,
                   uint64_t uncompressedSize);
// ZIP's PPMd: 7-Zip's variant I (revision 1) with its two-byte header; the data ends after uncompressedSize
// bytes (a writer's end marker after them is not read).
bool DecodePpmd(const CompressedSource& source, const ByteSink& sink, size_t chunk, uint64_t uncompressedSize);
