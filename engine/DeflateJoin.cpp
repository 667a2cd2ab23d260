// MakeContinuable (DeflateJoin.h): walks a deflate stream block by block, decoding its Huffman symbols
// without producing any data, to find where its last block starts (the final mark) and where it ends.
#include "DeflateJoin.h"

#include "DeflateFormat.h"

#include <algorithm>
#include <iterator>
#include <cstring>

namespace {

constexpr int kMaxCodeLength = 15;
using deflate_format::kEndOfBlock;
using deflate_format::kLitLenSymbols;
constexpr int kDistSymbols = 32;

// Extra bits after a length symbol (257-285) and a distance symbol (0-29).
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct Malformed {};

// Bits in the order deflate packs them (least significant first). Reading past the end gives zeros and
// is caught by the position check at the end of each block.
class Bits {
public:
    Bits(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint32_t Peek(int n)
    {
        Fill();
        return static_cast<uint32_t>(m_buf & ((uint64_t{1} << n) - 1));
    }
    void Drop(int n)
    {
        m_buf >>= n;
        m_count -= n;
    }
    uint32_t Take(int n)
    {
        const uint32_t v = Peek(n);
        Drop(n);
        return v;
    }
    // The bit position reached, from the start of the data.
    uint64_t Position() const { return m_next * 8 - static_cast<uint64_t>(m_count); }
    void AlignToByte() { Drop(m_count % 8); }
    void SkipBytes(uint64_t n)
    {
        // Called on a byte boundary: whole bytes still in the buffer go first.
        while (n > 0 && m_count >= 8) {
            Drop(8);
            --n;
        }
        if (n == 0) return;
        // The buffer is empty now, but may hold bytes loaded ahead that are being skipped.
        m_buf = 0;
        m_next += n;
    }
    bool Overrun() const { return Position() > uint64_t{m_size} * 8; }
    // A cheaper test, for every symbol: well past the end, where only zeros are read.
    bool FarPastEnd() const { return m_next > m_size + 8; }

private:
    void Fill()
    {
        if (m_count > 56) return;
        if (m_next + 8 <= m_size) {
            uint64_t word;
            std::memcpy(&word, m_data + m_next, 8); // little-endian machines only, as the whole engine
            m_buf |= word << m_count;
            const int bytes = (63 - m_count) / 8;
            m_next += static_cast<size_t>(bytes);
            m_count += bytes * 8;
            return;
        }
        while (m_count <= 56) {
            const uint64_t byte = m_next < m_size ? m_data[m_next] : 0;
            m_buf |= byte << m_count;
            ++m_next;
            m_count += 8;
        }
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_next = 0; // the next byte to load into the buffer
    uint64_t m_buf = 0;
    int m_count = 0;
};

// A canonical Huffman code: codes up to kFastBits long are looked up in one small table indexed by the next
// kFastBits bits (each entry the symbol and the code's length, 0 where no short code starts), longer ones
// (rare, being the least frequent symbols) are decoded bit by bit from the counts per length.
class HuffmanTable {
public:
    void Build(const uint8_t* lengths, int symbols)
    {
        std::fill(std::begin(m_count), std::end(m_count), uint16_t{0});
        for (int s = 0; s < symbols; ++s) ++m_count[lengths[s]];
        m_count[0] = 0;
        uint16_t offset[kMaxCodeLength + 2] = {};
        for (int len = 1; len <= kMaxCodeLength; ++len) offset[len + 1] = offset[len] + m_count[len];
        int next[kMaxCodeLength + 1] = {};
        int code = 0;
        for (int len = 1; len <= kMaxCodeLength; ++len) {
            code = (code + m_count[len - 1]) << 1;
            next[len] = code;
        }
        std::fill(std::begin(m_fast), std::end(m_fast), uint16_t{0});
        for (int s = 0; s < symbols; ++s) {
            const int len = lengths[s];
            if (len == 0) continue;
            m_sorted[offset[len]++] = static_cast<uint16_t>(s);
            const int c = next[len]++;
            if (c >= (1 << len)) throw Malformed{}; // over-subscribed
            if (len > kFastBits) continue;
            uint32_t reversed = 0;
            for (int i = 0; i < len; ++i) reversed |= static_cast<uint32_t>((c >> i) & 1) << (len - 1 - i);
            const uint16_t entry = static_cast<uint16_t>((s << 4) | len);
            for (uint32_t i = reversed; i < (1u << kFastBits); i += 1u << len) m_fast[i] = entry;
        }
    }

    int Decode(Bits& in) const
    {
        const uint16_t entry = m_fast[in.Peek(kFastBits)];
        if (entry != 0) {
            in.Drop(entry & 15);
            return entry >> 4;
        }
        return DecodeLong(in);
    }

private:
    static constexpr int kFastBits = 10;

    int DecodeLong(Bits& in) const
    {
        const uint32_t bits = in.Peek(kMaxCodeLength);
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxCodeLength; ++len) {
            code |= static_cast<int>((bits >> (len - 1)) & 1);
            const int count = m_count[len];
            if (code - first < count) {
                in.Drop(len);
                return m_sorted[index + code - first];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        throw Malformed{}; // bits no code starts with (an incomplete code)
    }

    uint16_t m_fast[1u << kFastBits] = {};
    uint16_t m_count[kMaxCodeLength + 1] = {};
    uint16_t m_sorted[kLitLenSymbols] = {};
};

struct BlockCodes {
    HuffmanTable litLen;
    HuffmanTable dist;
};

void BuildFixed(BlockCodes& codes)
{
    uint8_t lengths[kLitLenSymbols];
    deflate_format::FixedLitLenLengths(lengths);
    codes.litLen.Build(lengths, kLitLenSymbols);
    uint8_t dist[kDistSymbols];
    std::memset(dist, 5, sizeof dist);
    codes.dist.Build(dist, kDistSymbols);
}

void ReadDynamic(Bits& in, BlockCodes& codes)
{
    const int litLenCount = static_cast<int>(in.Take(5)) + 257;
    const int distCount = static_cast<int>(in.Take(5)) + 1;
    const int lengthCodeCount = static_cast<int>(in.Take(4)) + 4;
    if (litLenCount > 286 || distCount > 30) throw Malformed{};
    uint8_t codeLengths[19] = {};
    for (int i = 0; i < lengthCodeCount; ++i) codeLengths[deflate_format::kCodeLengthOrder[i]] = static_cast<uint8_t>(in.Take(3));
    HuffmanTable lengthCode;
    lengthCode.Build(codeLengths, 19);

    uint8_t lengths[kLitLenSymbols + kDistSymbols] = {};
    const auto fault = deflate_format::ReadCodeLengths([&] { return lengthCode.Decode(in); },
                                                       [&](int n) { return in.Take(n); }, lengths,
                                                       litLenCount + distCount);
    if (fault != deflate_format::CodeLengthsFault::none) throw Malformed{};
    codes.litLen.Build(lengths, litLenCount);
    codes.dist.Build(lengths + litLenCount, distCount);
}

void SkipSymbols(Bits& stream, const BlockCodes& codes)
{
    // A copy the compiler keeps in registers: the original might be reached through the data's bytes.
    Bits in = stream;
    for (;;) {
        const int sym = codes.litLen.Decode(in);
        if (in.FarPastEnd()) throw Malformed{}; // zeros past the end would decode for ever
        if (sym < kEndOfBlock) continue;
        if (sym == kEndOfBlock) {
            stream = in;
            return;
        }
        if (sym > 285) throw Malformed{};
        in.Drop(static_cast<int>(kLengthExtra[sym - 257])); // at most 5 bits, within what Decode filled
        const int dist = codes.dist.Decode(in);
        if (dist >= 30) throw Malformed{};
        in.Take(kDistExtra[dist]);
    }
}

// The bit positions of the last block's header and of its end.
struct LastBlock {
    uint64_t header = 0;
    uint64_t end = 0;
};

LastBlock FindLastBlock(const uint8_t* data, size_t size)
{
    Bits in(data, size);
    // The tables are large; one set per thread is reused from piece to piece.
    thread_local BlockCodes dynamic;
    static const BlockCodes fixed = [] {
        BlockCodes c;
        BuildFixed(c);
        return c;
    }();
    for (;;) {
        LastBlock block;
        block.header = in.Position();
        const bool final = in.Take(1) != 0;
        switch (in.Take(2)) {
        case 0: {
            in.AlignToByte();
            const uint32_t len = in.Take(16);
            const uint32_t nlen = in.Take(16);
            if ((len ^ 0xFFFFu) != nlen) throw Malformed{};
            in.SkipBytes(len);
            break;
        }
        case 1: SkipSymbols(in, fixed); break;
        case 2:
            ReadDynamic(in, dynamic);
            SkipSymbols(in, dynamic);
            break;
        default: throw Malformed{};
        }
        if (in.Overrun()) throw Malformed{};
        block.end = in.Position();
        if (final) return block;
    }
}

} // namespace

size_t MakeContinuable(uint8_t* data, size_t size)
{
    LastBlock last;
    try {
        last = FindLastBlock(data, size);
    } catch (const Malformed&) {
        return 0;
    }
    data[last.header / 8] &= static_cast<uint8_t>(~(1u << (last.header % 8)));
    // An empty stored block: three zero header bits right after the last block, zeros up to the byte
    // boundary, then its length 0 and the length's complement.
    const uint64_t headerEnd = last.end + 3;
    const size_t bytes = static_cast<size_t>((headerEnd + 7) / 8);
    for (uint64_t bit = last.end; bit < uint64_t{bytes} * 8; ++bit) {
        if (bit / 8 < size) data[bit / 8] &= static_cast<uint8_t>(~(1u << (bit % 8)));
        else data[bit / 8] = 0;
    }
    static constexpr uint8_t kEmptyStoredLength[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(data + bytes, kEmptyStoredLength, sizeof kEmptyStoredLength);
    return bytes + sizeof kEmptyStoredLength;
}
