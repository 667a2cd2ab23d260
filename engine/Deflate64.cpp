// Deflate64 ("enhanced deflate") inflater: deflate with a 64 KiB window, distance codes 30 and 31, and length
// code 285 carrying 16 extra bits. Canonical Huffman codes are decoded a bit at a time, which keeps the code
// short and is fast enough for a method met only in archives some Windows versions write.
#include "DeflateFormat.h"
#include "LegacyStreams.h"
#include "MethodDecoders.h"

#include "ZipException.h"

#include <array>
#include <vector>

namespace {

// Serves both as the buffer size and, less one, as the mask that wraps positions, so it must stay
// a power of two. The farthest distance, 49153 + 16383 = 65536, just fits.
constexpr size_t kWindow = 1 << 16;
constexpr int kMaxBits = 15;
constexpr int kLitLenCodes = 288;
constexpr int kDistCodes = 32;

// Indexed by symbol - 257. The last entry, for 285, starts again at 3 because its 16 extra bits
// span 3 to 65538, while 284 stops at 227 + 31 = 258.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
constexpr uint32_t kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

[[noreturn]] void Bad(const char* what) { throw MethodDataError{CZipException::methodData, what}; }

using BitReader = legacy::BitInput;

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Huffman {
    std::array<uint16_t, kMaxBits + 1> count{};
    std::vector<uint16_t> symbol;

    // Lengths of 0 mean the symbol is unused. An over-subscribed set is refused; an incomplete one is allowed
    // only when it has at most one code (deflate's single-distance case).
    void Build(const uint8_t* lengths, int n)
    {
        count.fill(0);
        for (int s = 0; s < n; ++s) ++count[lengths[s]];
        // With no symbol in use, every count above length 0 is zero, so Decode refuses whatever
        // bits it meets. A block of literals alone may have such a distance code.
        if (count[0] == n) {
            symbol.clear();
            return;
        }
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            // left is the number of codes still free at this length. Lengths 1, 2, 2 give 2 - 1 =
            // 1, then 2 - 2 = 0, a complete code.
            left = (left << 1) - count[len];
            if (left < 0) Bad("a Huffman code of the Deflate64 data is over-subscribed");
        }
        if (left > 0 && n - count[0] > 1) Bad("a Huffman code of the Deflate64 data is incomplete");
        // offs[len] is where the symbols of that length start in symbol. The extra element takes
        // the write to len + 1 when len is 15.
        std::array<uint16_t, kMaxBits + 2> offs{};
        for (int len = 1; len <= kMaxBits; ++len) offs[len + 1] = static_cast<uint16_t>(offs[len] + count[len]);
        symbol.assign(static_cast<size_t>(n), 0);
        // Going through symbols in rising order sorts those of equal length by value, the order
        // canonical codes are given out in.
        for (int s = 0; s < n; ++s)
            if (lengths[s]) symbol[offs[lengths[s]]++] = static_cast<uint16_t>(s);
    }

    // At each length, first is the lowest code and index its place in symbol. With lengths 2, 1, 2
    // for symbols 0, 1, 2, symbol is {1, 0, 2}; bits 1, 1 pass length 1, then reach code 3 with
    // first 2 and index 1, giving symbol[2] = 2.
    int Decode(BitReader& in) const
    {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= static_cast<int>(in.Bits(1));
            const int n = count[len];
            if (code - n < first) return symbol[static_cast<size_t>(index + (code - first))];
            index += n;
            first = (first + n) << 1;
            code <<= 1;
        }
        Bad("the Deflate64 data holds an unknown code");
    }
};

// The last 64 KiB of output, handed to the sink as it fills.
class Window {
public:
    Window(const ByteSink& sink) : m_sink(sink), m_data(kWindow) {}
    void Put(uint8_t b)
    {
        m_data[m_pos++] = b;
        ++m_total;
        // Flushing at the brim brings m_pos back to 0, so the next Put has a valid index.
        if (m_pos == kWindow) Flush();
    }
    void Copy(uint32_t distance, uint32_t length)
    {
        // m_total counts all output, not just what the window holds, so a distance can't reach
        // bytes that were never written.
        if (distance > m_total) Bad("a Deflate64 distance reaches before the start of the data");
        // Adding kWindow first keeps the subtraction from going below zero: position 2 with
        // distance 5 gives 65533.
        size_t from = (m_pos + kWindow - distance) & (kWindow - 1);
        // One byte at a time, because source and target may overlap: distance 1 and length 5
        // repeat the last byte five times.
        for (uint32_t i = 0; i < length; ++i) {
            Put(m_data[from]);
            from = (from + 1) & (kWindow - 1);
        }
    }
    // Hands over only what came since the last flush. The position goes back to 0 only when the
    // window is full, so earlier bytes stay in place for later distances.
    void Flush()
    {
        if (m_pos > m_flushed) m_sink(m_data.data() + m_flushed, m_pos - m_flushed);
        if (m_pos == kWindow) m_pos = 0;
        m_flushed = m_pos;
    }

private:
    const ByteSink& m_sink;
    std::vector<uint8_t> m_data;
    size_t m_pos = 0, m_flushed = 0;
    uint64_t m_total = 0;
};

void InflateCodes(BitReader& in, Window& out, const Huffman& litLen, const Huffman& dist)
{
    for (;;) {
        const int sym = litLen.Decode(in);
        if (sym < 256) {
            out.Put(static_cast<uint8_t>(sym));
            continue;
        }
        if (sym == 256) return;
        const int li = sym - 257;
        // The fixed code also has symbols 286 and 287, which stand for no length and would index
        // past the tables.
        if (li >= 29) Bad("the Deflate64 data holds an unknown length code");
        const uint32_t length = kLengthBase[li] + in.Bits(kLengthExtra[li]);
        const int di = dist.Decode(in);
        if (di >= kDistCodes) Bad("the Deflate64 data holds an unknown distance code");
        const uint32_t distance = kDistBase[di] + in.Bits(kDistExtra[di]);
        out.Copy(distance, length);
    }
}

void FixedCodes(Huffman& litLen, Huffman& dist)
{
    uint8_t lengths[kLitLenCodes];
    deflate_format::FixedLitLenLengths(lengths);
    litLen.Build(lengths, kLitLenCodes);
    uint8_t distLengths[kDistCodes];
    // Thirty-two codes of 5 bits use up the code space exactly, so Build doesn't refuse the set as
    // incomplete.
    for (uint8_t& l : distLengths) l = 5;
    dist.Build(distLengths, kDistCodes);
}

void DynamicCodes(BitReader& in, Huffman& litLen, Huffman& dist)
{
    const int nLen = static_cast<int>(in.Bits(5)) + 257;
    const int nDist = static_cast<int>(in.Bits(5)) + 1;
    const int nCode = static_cast<int>(in.Bits(4)) + 4;
    if (nLen > 286) Bad("the Deflate64 data has too many length codes");
    // Lengths the block doesn't send must read as 0, meaning unused.
    uint8_t lengths[kLitLenCodes + kDistCodes] = {};
    for (int i = 0; i < nCode; ++i) lengths[deflate_format::kCodeLengthOrder[i]] = static_cast<uint8_t>(in.Bits(3));
    Huffman lenCode;
    lenCode.Build(lengths, 19);
    if (lenCode.symbol.empty()) Bad("the Deflate64 data has no code-length code");
    uint8_t all[kLitLenCodes + kDistCodes] = {};
    using deflate_format::CodeLengthsFault;
    // Both sets of lengths are read as one run, since a repeat may cross from the literal/length
    // code into the distance code; they are split at nLen afterwards.
    switch (deflate_format::ReadCodeLengths([&] { return lenCode.Decode(in); }, [&](int n) { return in.Bits(n); },
                                            all, nLen + nDist)) {
    case CodeLengthsFault::none: break;
    case CodeLengthsFault::repeatBeforeFirst: Bad("the Deflate64 data repeats a length before the first");
    case CodeLengthsFault::pastCount: Bad("the Deflate64 code lengths run past their count");
    case CodeLengthsFault::noEndOfBlock: Bad("the Deflate64 data has no end-of-block code");
    }
    litLen.Build(all, nLen);
    dist.Build(all + nLen, nDist);
}

} // namespace

bool DecodeDeflate64(const CompressedSource& source, const ByteSink& sink, size_t chunk)
{
    BitReader in(source, chunk, "Deflate64");
    Window out(sink);
    // Rebuilt by each compressed block, whereas the window lives on, so distances may reach into
    // earlier blocks.
    Huffman litLen, dist;
    for (bool last = false; !last;) {
        last = in.Bits(1) != 0;
        switch (in.Bits(2)) {
        case 0: {
            in.AlignToByte();
            const uint32_t len = in.Bits(16);
            const uint32_t nlen = in.Bits(16);
            if ((len ^ 0xFFFF) != nlen) Bad("a stored block of the Deflate64 data has a wrong length");
            // Stored bytes go through the window too, as later blocks may copy from them.
            for (uint32_t i = 0; i < len; ++i) out.Put(static_cast<uint8_t>(in.Bits(8)));
            break;
        }
        case 1:
            FixedCodes(litLen, dist);
            InflateCodes(in, out, litLen, dist);
            break;
        case 2:
            DynamicCodes(in, litLen, dist);
            InflateCodes(in, out, litLen, dist);
            break;
        default: Bad("the Deflate64 data holds an unknown block type");
        }
        // Without this, output short of a full window would never reach the sink.
        out.Flush();
    }
    return in.MoreInput();
}
