// Implode (method 6), PKZIP 1.x's sliding window with Shannon-Fano trees: a literal tree (when flag bit 2 is
// set, else literals are plain bytes), a length tree and a distance tree, each sent as runs of bit lengths.
#include "LegacyStreams.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>

namespace {

using legacy::BitInput;

constexpr uint16_t kFlagBigWindow = 0x0002;  // 8 KiB window, 7 low distance bits (else 4 KiB and 6)
constexpr uint16_t kFlagLiteralTree = 0x0004; // three trees, matches from 3 bytes (else two, from 2)
constexpr int kMaxCodeBits = 16;

// A Shannon-Fano tree: codes handed out from the longest lengths up, so a decoder reading bit by bit finds
// each code as a range in its length, like a canonical code read with the bits inverted.
class ShannonFano {
public:
    ShannonFano(BitInput& in, int symbols)
    {
        // A count byte, then that many plus one bytes: bit length - 1 in the low nibble, repeats - 1 above.
        std::vector<uint8_t> lengths;
        const int bytes = static_cast<int>(in.Bits(8)) + 1;
        for (int i = 0; i < bytes; ++i) {
            const uint32_t b = in.Bits(8);
            const int length = static_cast<int>(b & 0x0F) + 1;
            const int repeat = static_cast<int>(b >> 4) + 1;
            if (lengths.size() + repeat > static_cast<size_t>(symbols)) in.Bad("has a tree with too many lengths");
            lengths.insert(lengths.end(), repeat, static_cast<uint8_t>(length));
        }
        if (lengths.size() != static_cast<size_t>(symbols)) in.Bad("has a tree with too few lengths");

        // Sorted by length, ties by symbol; the code counts down from all ones at the longest end.
        std::vector<int> order(symbols);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lengths[a] < lengths[b]; });
        uint32_t code = 0, step = 0;
        int lastLength = 0;
        std::vector<uint32_t> codes(symbols);
        for (int i = symbols - 1; i >= 0; --i) {
            code += step;
            const int length = lengths[order[i]];
            if (length != lastLength) {
                lastLength = length;
                step = 1u << (kMaxCodeBits - length);
            }
            if (code > 0xFFFF) in.Bad("has a tree whose codes do not fit");
            codes[order[i]] = code;
        }
        // The stream sends each code from its high bit on.
        for (int s = 0; s < symbols; ++s) {
            const int length = lengths[s];
            const uint32_t top = codes[s] >> (kMaxCodeBits - length);
            m_byLength[length].push_back({top, static_cast<uint16_t>(s)});
        }
        for (auto& list : m_byLength)
            std::sort(list.begin(), list.end(), [](const Code& a, const Code& b) { return a.bits < b.bits; });
    }

    int Decode(BitInput& in) const
    {
        uint32_t code = 0;
        for (int length = 1; length <= kMaxCodeBits; ++length) {
            code = code << 1 | in.Bits(1);
            const auto& list = m_byLength[length];
            const auto it = std::lower_bound(list.begin(), list.end(), code,
                                             [](const Code& c, uint32_t v) { return c.bits < v; });
            if (it != list.end() && it->bits == code) return it->symbol;
        }
        in.Bad("holds a code of no tree");
    }

private:
    struct Code {
        uint32_t bits;
        uint16_t symbol;
    };
    std::array<std::vector<Code>, kMaxCodeBits + 1> m_byLength;
};

} // namespace

bool DecodeImplode(const CompressedSource& source, const ByteSink& sink, size_t chunk, uint16_t flags,
                   uint64_t uncompressedSize)
{
    BitInput in(source, chunk, "Implode");
    legacy::SizedOutput out(sink, chunk, uncompressedSize);
    if (out.Done()) return in.MoreInput();
    const bool literalTree = (flags & kFlagLiteralTree) != 0;
    const int lowDistanceBits = (flags & kFlagBigWindow) ? 7 : 6;
    const uint32_t minLength = literalTree ? 3 : 2;
    std::optional<ShannonFano> literals;
    if (literalTree) literals.emplace(in, 256);
    const ShannonFano lengths(in, 64);
    const ShannonFano distances(in, 64);
    while (!out.Done()) {
        if (in.Bits(1)) {
            out.Put(static_cast<uint8_t>(literals ? literals->Decode(in) : in.Bits(8)));
            continue;
        }
        const uint32_t low = in.Bits(lowDistanceBits);
        const uint32_t distance = (static_cast<uint32_t>(distances.Decode(in)) << lowDistanceBits | low) + 1;
        uint32_t length = static_cast<uint32_t>(lengths.Decode(in));
        if (length == 63) length += in.Bits(8);
        out.Copy(distance, length + minLength);
    }
    out.Flush();
    return in.MoreInput();
}
