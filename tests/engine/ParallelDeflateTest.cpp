// A large input deflated in pieces on several threads and joined: the one stream inflates to the input, the
// CRC combined from the pieces is the input's, and failures on either side stop the work.
#include "Codec.h"
#include "DeflateJoin.h"
#include "ParallelDeflate.h"
#include "TempTree.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Builds compressible text that is the same on every run: numbered lines that start to repeat
// after 977 of them. The loop overshoots by less than one line, and the resize cuts the last line
// to reach the exact size.
std::string Text(size_t size)
{
    std::string text;
    for (int i = 0; text.size() < size; ++i)
        text += "struct entry_" + std::to_string(i % 977) + " { int field; long other; };\n";
    text.resize(size);
    return text;
}

// Inflates the whole stream in one call and hands zlib's verdict back through result. The negative
// window bits mean raw deflate, with no zlib header or checksum, so a damaged stream shows only in
// the verdict or in the bytes.
std::string Inflate(const std::vector<uint8_t>& stream, size_t expected, int& result)
{
    // The 16 spare bytes let a stream that yields too much show as a longer string, and give
    // inflate somewhere to write when the expected size is 0.
    std::string out(expected + 16, '\0');
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    result = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    // This check does not return on failure, so inflateEnd below still frees zlib's state.
    EXPECT_EQ(z.avail_in, 0u) << "bytes left after the stream's end";
    inflateEnd(&z);
    return out;
}

struct Deflated {
    std::vector<uint8_t> stream;
    DeflatedStream result;
    std::vector<uint64_t> plainPerWrite;
};

// Runs DeflateInPieces over a string and collects what it writes. The callbacks take no lock: the
// reader alone moves the position and the writer alone appends, so this relies on no two reads and
// no two writes running at once.
Deflated DeflateString(const std::string& input, int level, const PiecePlan& plan)
{
    Deflated d;
    size_t at = 0;
    d.result = DeflateInPieces(
        level,
        [&](uint8_t* buf, size_t cap) {
            // Once the position reaches the end this gives 0, which tells the deflater that the
            // input is over. With 100 bytes left and room for 65536, n is 100, and the next read
            // gives 0.
            const size_t n = std::min(cap, input.size() - at);
            std::copy(input.begin() + static_cast<long>(at), input.begin() + static_cast<long>(at + n), buf);
            at += n;
            return n;
        },
        [&](uint8_t* p, size_t n, uint64_t plain) {
            d.stream.insert(d.stream.end(), p, p + n);
            d.plainPerWrite.push_back(plain);
        },
        plan);
    return d;
}

// Small enough that modest inputs span many pieces: 700 KiB of text makes ten full pieces and one
// of 60 KiB.
constexpr size_t kPiece = 64 * 1024;
const PiecePlan kSmallPieces{kPiece, 3, 2};

} // namespace

TEST(ParallelDeflate, JoinedPiecesInflateToTheInputWithItsCrc)
{
    const std::string text = Text(700 * 1024);
    struct Case {
        const char* label;
        std::string input;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"one byte", "x"},
        {"text over many pieces and blocks", text},
        {"random bytes (stored blocks)", PseudoRandomBytes(300 * 1024, 5)},
        {"zeros (longest matches)", std::string(500 * 1024, '\0')},
        {"exactly three pieces (an empty read ends it)", text.substr(0, 3 * kPiece)},
        {"text, random and zeros by turns",
         text.substr(0, 90000) + PseudoRandomBytes(70000, 9) + std::string(100000, 'z') + text.substr(5, 1000)},
    };
    for (const auto& c : cases) {
        // Level 10 lies above zlib's own range of 0 to 9, so it has to work through the same
        // joining as the others.
        for (int level : {1, 6, 9, 10}) {
            SCOPED_TRACE(std::string(c.label) + ", level " + std::to_string(level));
            const Deflated d = DeflateString(c.input, level, kSmallPieces);
            int z = 0;
            EXPECT_TRUE(Inflate(d.stream, c.input.size(), z) == c.input);
            EXPECT_EQ(z, Z_STREAM_END);
            EXPECT_EQ(d.result.plainSize, c.input.size());
            EXPECT_EQ(d.result.packedSize, d.stream.size());
            // The expected value is computed over the input in one pass, so a mistake in combining
            // the pieces' CRCs, such as a wrong length or order, shows here.
            EXPECT_EQ(d.result.crc, Crc32(0, c.input.data(), c.input.size()));
        }
    }
}

TEST(ParallelDeflate, PiecesArriveInOrderAndTheEndCoversNoInput)
{
    const std::string input = PseudoRandomBytes(5 * kPiece + 100, 11);
    const Deflated d = DeflateString(input, 6, kSmallPieces);
    // The sizes add up to the input's 327780 bytes. The last write brings the bytes that end the
    // stream, which stand for no input, hence the 0.
    const std::vector<uint64_t> expected = {kPiece, kPiece, kPiece, kPiece, kPiece, 100, 0};
    EXPECT_EQ(d.plainPerWrite, expected);
    // Each piece of random bytes is stored as it is: the order of the bytes shows the order of the pieces.
    int z = 0;
    EXPECT_TRUE(Inflate(d.stream, input.size(), z) == input);
}

TEST(ParallelDeflate, AFailureWhileReadingOrWritingStopsTheWorkAndIsPassedOn)
{
    const std::string input = Text(20 * kPiece);
    for (const bool inRead : {true, false}) {
        SCOPED_TRACE(inRead ? "read" : "write");
        // Both callbacks name this counter, but in each pass the test of inRead lets just one of
        // them touch it.
        int calls = 0;
        const auto read = [&](uint8_t* buf, size_t cap) {
            // Three full pieces have been handed over by the time the fourth read throws, so the
            // failure can meet work already under way.
            if (inRead && ++calls == 4) throw std::runtime_error("read failed");
            std::fill(buf, buf + cap, 'a');
            return cap; // never ends: only the failure stops it
        };
        const auto write = [&](uint8_t*, size_t, uint64_t) {
            if (!inRead && ++calls == 2) throw std::runtime_error("cancelled");
        };
        // The exception has to come out of this call on the calling thread. The reader goes on
        // giving full pieces, so a failure that did not stop the reading would leave the test
        // hanging here.
        EXPECT_THROW(DeflateInPieces(6, read, write, kSmallPieces), std::runtime_error);
    }
}

TEST(ParallelDeflate, PlansKeepThePiecesInFlightWithinTheirBudget)
{
    for (unsigned processors : {1u, 2u, 4u, 15u, 64u}) {
        SCOPED_TRACE(processors);
        const PiecePlan plan = PlanPieces(processors);
        EXPECT_GE(plan.workers, 1u);
        // Together with the check above, one processor means exactly one worker.
        EXPECT_LE(plan.workers, processors);
        EXPECT_GT(plan.inFlight, plan.workers);
        EXPECT_GE(plan.pieceSize, size_t{4} << 20);
        // Each piece is counted twice against 64 MiB. With the smallest piece allowed, 4 MiB, that
        // leaves room for 8 in flight, and so for at most 7 workers even on 64 processors.
        EXPECT_LE(2 * plan.pieceSize * plan.inFlight, size_t{64} << 20);
    }
}

TEST(DeflateJoin, WhatIsNotOneWholeDeflateStreamIsRefused)
{
    const std::string text = Text(200000);
    // MakeContinuable works in place and can return more bytes than it was given, so the buffer
    // needs this room beyond the stream itself.
    std::vector<uint8_t> stream(DeflateBound(6, text.size()) + kContinuationRoom);
    const size_t size = DeflateWhole(6, reinterpret_cast<const uint8_t*>(text.data()), text.size(), stream.data(),
                                     stream.size());
    ASSERT_GT(size, 100u);
    // The cut stream is tried on a copy, because the untouched original is needed for the last
    // check.
    std::vector<uint8_t> copy = stream;
    EXPECT_EQ(MakeContinuable(copy.data(), size / 2), 0u) << "cut in the middle";
    std::vector<uint8_t> noise(PseudoRandomBytes(4096, 2).size() + kContinuationRoom);
    const std::string random = PseudoRandomBytes(4096, 2);
    std::copy(random.begin(), random.end(), noise.begin());
    // Deflate reads bits from the lowest up: bit 0 marks the final block and bits 1 and 2 hold the
    // type. Setting both makes the refusal certain whatever the random byte was.
    noise[0] |= 0x06; // block type 3, which does not exist
    EXPECT_EQ(MakeContinuable(noise.data(), random.size()), 0u) << "noise";
    EXPECT_GT(MakeContinuable(stream.data(), size), size) << "the whole stream";
}

TEST(DeflateJoin, PaddingBitsAfterTheLastBlockAreNotTakenIntoTheJoin)
{
    // Inflaters ignore the bits after the last block; a stream whose padding is not zero must join as well.
    for (size_t size = 1000; size < 1100; ++size) {
        const std::string text = Text(size);
        std::vector<uint8_t> stream(DeflateBound(6, size) + kContinuationRoom);
        const size_t n =
            DeflateWhole(6, reinterpret_cast<const uint8_t*>(text.data()), size, stream.data(), stream.size());
        // Sets as many of the last byte's top bits as the stream allows: all the padding.
        std::vector<uint8_t> marked;
        int z = 0;
        for (int bits = 7; bits >= 1 && marked.empty(); --bits) {
            std::vector<uint8_t> candidate(stream.begin(), stream.begin() + static_cast<long>(n));
            // For bits = 3 the shift gives 0x1FE0, which the cast cuts to 0xE0, the top three
            // bits. Counts are tried from 7 down, and the first that still inflates to the text is
            // kept.
            candidate.back() |= static_cast<uint8_t>(0xFF << (8 - bits));
            if (Inflate(candidate, size, z) == text && z == Z_STREAM_END) marked = candidate;
        }
        if (marked.empty()) continue; // the stream ends on a byte boundary
        // The candidate was cut to the stream's n bytes, so the room for MakeContinuable has to be
        // added again.
        marked.resize(n + kContinuationRoom);
        const size_t joinable = MakeContinuable(marked.data(), n);
        ASSERT_GT(joinable, 0u);
        marked.resize(joinable);
        std::vector<uint8_t> twice = marked;
        twice.insert(twice.end(), marked.begin(), marked.end());
        // The copies must no longer end the stream themselves: if the first kept its final mark,
        // inflate would stop after one text. This block supplies the end instead.
        twice.insert(twice.end(), std::begin(kFinalEmptyBlock), std::end(kFinalEmptyBlock));
        EXPECT_TRUE(Inflate(twice, 2 * size, z) == text + text);
        EXPECT_EQ(z, Z_STREAM_END);
        return;
    }
    FAIL() << "no stream of these sizes had padding in its last byte";
}
