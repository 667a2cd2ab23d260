// Reduce (methods 2-5), PKZIP 0.9's two stages: bytes are sent through follower sets (for each byte, up to 32
// bytes that often follow it, sent as short indexes), and the bytes so read are a stream where 144 (DLE)
// starts a copy of earlier output, its length and distance sharing bits by the compression factor.
#include "LegacyStreams.h"

#include <array>

namespace {

constexpr uint8_t kDle = 144;

// Bits of an index into a follower set of n bytes.
int IndexBits(size_t n)
{
    int bits = 1;
    while ((1u << bits) < n) ++bits;
    return bits;
}

} // namespace

bool DecodeReduce(const CompressedSource& source, const ByteSink& sink, size_t chunk, uint16_t method,
                  uint64_t uncompressedSize)
{
    legacy::BitInput in(source, chunk, "Reduce");
    legacy::SizedOutput out(sink, chunk, uncompressedSize);
    if (out.Done()) return in.MoreInput();
    const int factor = method - 1; // 1-4
    const uint32_t lengthMask = 0xFFu >> factor;

    // The follower sets, sent from byte 255 down to 0: a 6-bit count, then the bytes.
    std::array<std::vector<uint8_t>, 256> followers;
    for (int b = 255; b >= 0; --b) {
        const uint32_t n = in.Bits(6);
        if (n > 32) in.Bad("has a follower set of more than 32 bytes");
        for (uint32_t i = 0; i < n; ++i) followers[b].push_back(static_cast<uint8_t>(in.Bits(8)));
    }

    uint8_t last = 0;
    const auto nextByte = [&]() {
        const auto& set = followers[last];
        if (set.empty() || in.Bits(1)) last = static_cast<uint8_t>(in.Bits(8));
        else {
            const uint32_t i = in.Bits(IndexBits(set.size()));
            if (i >= set.size()) in.Bad("holds an index past its follower set");
            last = set[i];
        }
        return last;
    };

    while (!out.Done()) {
        const uint8_t c = nextByte();
        if (c != kDle) {
            out.Put(c);
            continue;
        }
        const uint8_t v = nextByte();
        if (v == 0) {
            out.Put(kDle);
            continue;
        }
        // The low bits of v are the length, all ones saying that one more byte adds to it; its high bits
        // and the next byte are the distance.
        uint32_t length = v & lengthMask;
        if (length == lengthMask) length += nextByte();
        const uint32_t distance = (static_cast<uint32_t>(v >> (8 - factor)) << 8) + nextByte() + 1;
        out.Copy(distance, length + 3);
    }
    out.Flush();
    return in.MoreInput();
}
