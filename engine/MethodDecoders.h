// Stream decoders of the compression methods beyond deflate: Deflate64 (9), bzip2 (12) and LZMA (14).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Gives the next compressed bytes into buf (at most cap); 0 when the entry's data is used up.
using ByteSource = std::function<size_t(uint8_t* buf, size_t cap)>;
using ByteSink = std::function<void(const uint8_t* data, size_t size)>;

// Compressed data that does not decode; code is the engine's code for it (504 data error, 505 memory).
struct MethodDataError {
    int code;
    std::string detail;
};

// Each decodes one whole stream into the sink in pieces of at most chunk bytes. Returns true when compressed
// bytes are left over after the end of the stream. Throws MethodDataError.
bool DecodeDeflate64(const ByteSource& source, const ByteSink& sink, size_t chunk);
bool DecodeBzip2(const ByteSource& source, const ByteSink& sink, size_t chunk);
// The ZIP form of LZMA: version (2 bytes), properties size (2), properties, then the raw LZMA data.
// With eosMarker (flag bit 1) the data ends in an end marker, else after uncompressedSize bytes.
bool DecodeZipLzma(const ByteSource& source, const ByteSink& sink, size_t chunk, bool eosMarker,
                   uint64_t uncompressedSize);
