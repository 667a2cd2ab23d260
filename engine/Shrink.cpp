// Shrink (method 1), PKZIP 1.x's LZW: codes of 9 to 13 bits; code 256 escapes a command, 1 to widen the
// codes, 2 to free every code no other code builds on (a partial clear).
#include "LegacyStreams.h"

#include <array>
#include <memory>

namespace {

constexpr int kCodes = 8192;
constexpr int kFirstFree = 257;
constexpr int kMaxBits = 13;
constexpr uint16_t kNoPrefix = 0xFFFF;

class Table {
public:
    Table()
    {
        for (int c = 0; c < kCodes; ++c) {
            m_prefix[c] = kNoPrefix;
            m_suffix[c] = static_cast<uint8_t>(c);
            m_used[c] = c < 256;
        }
    }
    bool Used(int code) const { return m_used[code]; }
    int NextFree() const { return m_nextFree; }
    bool Full() const { return m_nextFree >= kCodes; }

    // The code's string, written backwards from the end of buf; returns its start. A freed code keeps its
    // string until its slot is given again, which a code sent right after a clear may still name.
    const uint8_t* String(int code, uint8_t* end, legacy::BitInput& in) const
    {
        uint8_t* p = end;
        for (int steps = 0; code != kNoPrefix; ++steps) {
            if (steps >= kCodes) in.Bad("holds a code that builds on itself");
            *--p = m_suffix[code];
            code = m_prefix[code];
        }
        return p;
    }
    void Add(int prefix, uint8_t suffix)
    {
        m_prefix[m_nextFree] = static_cast<uint16_t>(prefix);
        m_suffix[m_nextFree] = suffix;
        m_used[m_nextFree] = true;
        FindFree(m_nextFree + 1);
    }
    void PartialClear()
    {
        std::array<bool, kCodes> isPrefix{};
        for (int c = kFirstFree; c < kCodes; ++c)
            if (m_used[c] && m_prefix[c] != kNoPrefix) isPrefix[m_prefix[c]] = true;
        for (int c = kFirstFree; c < kCodes; ++c)
            if (!isPrefix[c]) m_used[c] = false;
        FindFree(kFirstFree);
    }

private:
    void FindFree(int from)
    {
        m_nextFree = from;
        while (m_nextFree < kCodes && m_used[m_nextFree]) ++m_nextFree;
    }

    std::array<uint16_t, kCodes> m_prefix;
    std::array<uint8_t, kCodes> m_suffix;
    std::array<bool, kCodes> m_used;
    int m_nextFree = kFirstFree;
};

} // namespace

bool DecodeShrink(const CompressedSource& source, const ByteSink& sink, size_t chunk, uint64_t uncompressedSize)
{
    legacy::BitInput in(source, chunk, "Shrink");
    legacy::SizedOutput out(sink, chunk, uncompressedSize);
    auto table = std::make_unique<Table>();
    std::vector<uint8_t> stack(kCodes + 1);
    uint8_t* const end = stack.data() + stack.size();
    int bits = 9;
    int prev = -1;
    while (!out.Done()) {
        const int code = static_cast<int>(in.Bits(bits));
        if (code == 256) {
            const uint32_t command = in.Bits(bits);
            if (command == 1 && bits < kMaxBits) ++bits;
            else if (command == 2) table->PartialClear();
            else in.Bad("holds an unknown command");
            continue;
        }
        const uint8_t* s;
        if (table->Used(code)) {
            s = table->String(code, end, in);
            if (prev >= 0 && !table->Full()) table->Add(prev, *s);
        } else {
            // The code the decoder is about to make: the previous string and its own first byte.
            if (prev < 0 || code != table->NextFree()) in.Bad("holds a code not yet made");
            table->Add(prev, *table->String(prev, end, in));
            s = table->String(code, end, in);
        }
        for (; s < end; ++s) out.Put(*s);
        prev = code;
    }
    out.Flush();
    return in.MoreInput();
}
