// The table of compression methods and the stream decoders behind them.
#include "CompressionMethods.h"

namespace {

// The decoders in the table's one shape, each taking what its method needs.
bool Shrink(const CompressedSource& s, const ByteSink& k, size_t chunk, const StreamParams& p)
{
    return DecodeShrink(s, k, chunk, p.uncompressedSize);
}
bool Reduce(const CompressedSource& s, const ByteSink& k, size_t chunk, const StreamParams& p)
{
    // The method id goes along because four table rows share this adapter: ids 2 to 5 stand for
    // factors 1 to 4, so id 5 means factor 4.
    return DecodeReduce(s, k, chunk, p.method, p.uncompressedSize);
}
bool Implode(const CompressedSource& s, const ByteSink& k, size_t chunk, const StreamParams& p)
{
    return DecodeImplode(s, k, chunk, p.flags, p.uncompressedSize);
}
bool Deflate64(const CompressedSource& s, const ByteSink& k, size_t chunk, const StreamParams&)
{
    // The parameters stay unnamed because this decoder gets no size to stop at and has to find the
    // end in the stream itself.
    return DecodeDeflate64(s, k, chunk);
}
bool Bzip2(const CompressedSource& s, const ByteSink& k, size_t chunk, const StreamParams&)
{
    return DecodeBzip2(s, k, chunk);
}
bool Lzma(const CompressedSource& s, const ByteSink& k, size_t chunk, const StreamParams& p)
{
    return DecodeZipLzma(s, k, chunk, p.uncompressedSize);
}
bool Zstd(const CompressedSource& s, const ByteSink& k, size_t chunk, const StreamParams& p)
{
    return DecodeZstd(s, k, chunk, p.uncompressedSize);
}
bool Xz(const CompressedSource& s, const ByteSink& k, size_t chunk, const StreamParams&)
{
    return DecodeXz(s, k, chunk);
}
bool Ppmd(const CompressedSource& s, const ByteSink& k, size_t chunk, const StreamParams& p)
{
    return DecodePpmd(s, k, chunk, p.uncompressedSize);
}

// Keep new rows in order of id, since callers are promised that order and the check below does not
// test it.
constexpr CompressionMethod kMethods[] = {
    {methodStored, "Stored", true, nullptr},
    {1, "Shrink", true, Shrink},
    {2, "Reduce", true, Reduce}, // factors 1 to 4
    {3, "Reduce", true, Reduce},
    {4, "Reduce", true, Reduce},
    {5, "Reduce", true, Reduce},
    {6, "Implode", true, Implode},
    {methodDeflated, "Deflate", true, nullptr},
    {9, "Deflate64", true, Deflate64},
    {10, "PKWARE DCL Implode", false, nullptr},
    {12, "bzip2", true, Bzip2},
    {14, "LZMA", true, Lzma},
    {18, "IBM TERSE", false, nullptr},
    {19, "IBM LZ77", false, nullptr},
    {93, "Zstandard", true, Zstd},
    {94, "MP3", false, nullptr},
    {95, "XZ", true, Xz},
    {96, "JPEG", false, nullptr},
    {97, "WavPack", false, nullptr},
    {98, "PPMd", true, Ppmd},
};

// Every decodable method other than the two the entry decoder reads itself has its decoder.
constexpr bool EveryDecoderThere()
{
    // Both directions are tested: row 93 with a null decoder would fail (true against false), and
    // so would row 94 if it were given one. Stored and deflated pass by id despite their null
    // decoders.
    for (const CompressionMethod& m : kMethods)
        if (m.decodable != (m.decoder != nullptr || m.id == methodStored || m.id == methodDeflated)) return false;
    return true;
}
static_assert(EveryDecoderThere());

} // namespace

// The span views a constant array of static storage, so it stays valid for the whole run.
std::span<const CompressionMethod> CompressionMethods() { return kMethods; }

const CompressionMethod* FindCompressionMethod(uint16_t id)
{
    // Ids have gaps, so they cannot index the table: id 9 sits at position 8. The scan compares
    // each id instead.
    for (const CompressionMethod& m : kMethods)
        if (m.id == id) return &m;
    return nullptr;
}
