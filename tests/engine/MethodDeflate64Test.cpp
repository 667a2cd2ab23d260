// The Deflate64 inflater on streams written bit by bit: the 16-bit length of code 285, which 7-Zip never
// writes (it keeps matches to 257 bytes), the far distance codes, and refused streams.
#include "MethodDecoders.h"
#include "ZipException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Deflate's bit order: fields least significant bit first, Huffman codes most significant bit first.
class BitWriter {
public:
    void Bits(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    void Code(uint32_t code, int length)
    {
        for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
    }
    // Fixed-code symbols: literals 0-143 and lengths 280-287 take 8 bits, 256-279 take 7.
    void FixedSymbol(int symbol)
    {
        if (symbol < 144) Code(0x30 + symbol, 8);
        else if (symbol >= 256 && symbol < 280) Code(symbol - 256, 7);
        else Code(0xC0 + (symbol - 280), 8);
    }
    std::vector<uint8_t> bytes;

private:
    void Bit(uint32_t b)
    {
        if (m_used == 0) bytes.push_back(0);
        bytes.back() |= static_cast<uint8_t>(b << m_used);
        m_used = (m_used + 1) & 7;
    }
    int m_used = 0;
};

std::string Inflate64(const std::vector<uint8_t>& stream, bool* leftover = nullptr)
{
    size_t at = 0;
    std::string out;
    const bool left = DecodeDeflate64(
        [&](uint8_t* buf, size_t cap) {
            const size_t n = std::min(cap, stream.size() - at);
            std::memcpy(buf, stream.data() + at, n);
            at += n;
            return n;
        },
        [&](const uint8_t* p, size_t n) { out.append(reinterpret_cast<const char*>(p), n); }, 1024);
    if (leftover) *leftover = left;
    return out;
}

TEST(Deflate64Stream, LengthCode285CarriesSixteenExtraBits)
{
    for (uint32_t length : {3u, 258u, 259u, 40000u, 65538u}) {
        BitWriter w;
        w.Bits(1, 1); // last block
        w.Bits(1, 2); // fixed codes
        w.FixedSymbol('a');
        w.FixedSymbol(285);
        w.Bits(length - 3, 16);
        w.Code(0, 5); // distance code 0: distance 1
        w.FixedSymbol(256);
        bool leftover = true;
        EXPECT_EQ(Inflate64(w.bytes, &leftover), std::string(length + 1, 'a')) << length;
        EXPECT_FALSE(leftover);
    }
}

// Distance code 31 (49153 + 14 bits) reaches 65536 bytes back: the whole 64 KiB window.
TEST(Deflate64Stream, FarDistanceCodesReachTheWholeWindow)
{
    BitWriter w;
    w.Bits(0, 1);
    w.Bits(0, 2); // stored block of 65535 bytes, then one more
    w.Bits(0, 5); // to the byte boundary
    std::string start;
    for (int i = 0; i < 65536; ++i) start += static_cast<char>('A' + (i * 7) % 26);
    w.Bits(65535, 16);
    w.Bits(0, 16);
    for (int i = 0; i < 65535; ++i) w.Bits(static_cast<uint8_t>(start[i]), 8);
    w.Bits(1, 1);
    w.Bits(1, 2);
    w.FixedSymbol(static_cast<uint8_t>(start[65535]));
    w.FixedSymbol(284); // lengths 227-258: 5 extra bits
    w.Bits(0, 5);       // 227
    w.Code(31, 5);
    w.Bits(65536 - 49153, 14);
    w.FixedSymbol(256);
    EXPECT_EQ(Inflate64(w.bytes), start + start.substr(0, 227));
}

TEST(Deflate64Stream, BrokenStreamsAreDataErrors)
{
    BitWriter before; // a distance further back than the data goes
    before.Bits(1, 1);
    before.Bits(1, 2);
    before.FixedSymbol('a');
    before.FixedSymbol(257);
    before.Code(1, 5); // distance 2
    before.FixedSymbol(256);

    BitWriter reserved; // block type 3
    reserved.Bits(1, 1);
    reserved.Bits(3, 2);

    BitWriter cut; // ends inside the block
    cut.Bits(1, 1);
    cut.Bits(1, 2);
    cut.FixedSymbol('a');

    for (const BitWriter* w : {&before, &reserved, &cut}) {
        try {
            Inflate64(w->bytes);
            ADD_FAILURE() << "a broken stream decoded";
        } catch (const MethodDataError& e) {
            EXPECT_EQ(e.code, CZipException::methodData) << e.detail.text;
        }
    }
}

} // namespace
