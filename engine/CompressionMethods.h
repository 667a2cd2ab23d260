// The compression methods the engine knows: one table of id, name and decoder. An id the table does not hold
// is unsupported (error 117) like a listed method without a decoder.
#pragma once

#include "MethodDecoders.h"

#include <cstddef>
#include <cstdint>
#include <span>

enum : uint16_t {
    methodStored = 0,
    methodDeflated = 8,
};

// What a stream decoder needs of its entry besides the compressed bytes.
struct StreamParams {
    uint16_t method = 0;           // Reduce takes its factor from it
    uint16_t flags = 0;            // Implode takes its window and literal tree from them
    uint64_t uncompressedSize = 0; // where the methods without an end of their own stop
};

// Decodes one whole stream into the sink in pieces of at most chunk bytes; true when compressed bytes are
// left over after its end. Throws MethodDataError.
using StreamDecoder = bool (*)(const CompressedSource& source, const ByteSink& sink, size_t chunk,
                               const StreamParams& params);

struct CompressionMethod {
    uint16_t id;
    const char* name;
    bool decodable;
    // Null for a method known by name only, and for stored and deflated data, which the entry decoder reads
    // itself (a plain copy; libdeflate over a whole buffer or zlib streaming).
    StreamDecoder decoder;
};

// Every method of the table, in order of id.
std::span<const CompressionMethod> CompressionMethods();
// The row of id, or null when the table has none.
const CompressionMethod* FindCompressionMethod(uint16_t id);
