// What the deflate format (and Deflate64, which shares its block headers) fixes for every reader of it: the
// fixed Huffman code and how a dynamic block spells its code lengths.
#pragma once

#include <cstdint>
#include <cstring>

namespace deflate_format {

constexpr int kLitLenSymbols = 288;
constexpr uint16_t kEndOfBlock = 256;
// The order in which a dynamic block gives the lengths of its code-length code.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The fixed code's literal/length lengths (its distance codes are all 5 bits long).
inline void FixedLitLenLengths(uint8_t (&lengths)[kLitLenSymbols])
{
    std::memset(lengths, 8, 144);
    std::memset(lengths + 144, 9, 112);
    std::memset(lengths + 256, 7, 24);
    std::memset(lengths + 280, 8, 8);
}

enum class CodeLengthsFault { none, repeatBeforeFirst, pastCount, noEndOfBlock };

// Reads count code lengths (the literal/length code's, then the distance code's) into lengths, expanding
// the repeat symbols 16-18. decodeSymbol() gives the next code-length symbol, takeBits(n) the next n bits.
template <class DecodeSymbol, class TakeBits>
CodeLengthsFault ReadCodeLengths(DecodeSymbol decodeSymbol, TakeBits takeBits, uint8_t* lengths, int count)
{
    for (int i = 0; i < count;) {
        const int sym = decodeSymbol();
        if (sym < 16) {
            lengths[i++] = static_cast<uint8_t>(sym);
            continue;
        }
        int repeat;
        uint8_t value = 0;
        if (sym == 16) {
            if (i == 0) return CodeLengthsFault::repeatBeforeFirst;
            value = lengths[i - 1];
            repeat = 3 + static_cast<int>(takeBits(2));
        } else if (sym == 17) {
            repeat = 3 + static_cast<int>(takeBits(3));
        } else {
            repeat = 11 + static_cast<int>(takeBits(7));
        }
        if (i + repeat > count) return CodeLengthsFault::pastCount;
        std::memset(lengths + i, value, static_cast<size_t>(repeat));
        i += repeat;
    }
    return count > kEndOfBlock && lengths[kEndOfBlock] == 0 ? CodeLengthsFault::noEndOfBlock
                                                            : CodeLengthsFault::none;
}

} // namespace deflate_format
