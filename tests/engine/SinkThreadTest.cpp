// The sink on its own thread: pieces arrive whole and in order though their buffers are reused, a sink's
// failure is raised on the caller's thread and nothing reaches the sink after it; and the rule that grants
// memory for large buffers.
#include "MemoryGrant.h"
#include "SinkThread.h"
#include "ZipException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Used both as the piece size given to each SinkThread here and as the length of the buffers taken
// from Space().
constexpr size_t kPiece = 4096;

// The bytes of piece number i: different for every piece, so a buffer reused too early shows.
void Fill(uint8_t* p, size_t n, uint32_t i)
{
    // The cast keeps the low eight bits, so piece 0 starts 0, 7, 14 and piece 1 starts 31, 38, 45.
    // The same bytes come back only 256 pieces later, far beyond the few buffers in rotation.
    for (size_t k = 0; k < n; ++k) p[k] = static_cast<uint8_t>(i * 31 + k * 7);
}

std::string Expected(uint32_t pieces)
{
    std::string all;
    std::vector<uint8_t> one(kPiece);
    for (uint32_t i = 0; i < pieces; ++i) {
        Fill(one.data(), one.size(), i);
        all.append(one.begin(), one.end());
    }
    return all;
}

TEST(SinkThread, PiecesArriveWholeAndInOrderThoughTheirBuffersAreReused)
{
    std::string got;
    const SinkThread::Sink sink = [&](const uint8_t* p, size_t n) { got.append(p, p + n); };
    constexpr uint32_t kPieces = 2000;
    {
        SinkThread thread(sink, kPiece, 3);
        for (uint32_t i = 0; i < kPieces; ++i) {
            uint8_t* space = thread.Space();
            Fill(space, kPiece, i);
            thread.Put(space, kPiece);
        }
        // The sink appends to the string on another thread, so its size is read only after Finish.
        thread.Finish();
        EXPECT_EQ(got.size(), kPieces * kPiece);
    }
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 8,192,000
    // bytes.
    EXPECT_TRUE(got == Expected(kPieces));
}

TEST(SinkThread, PiecesOfTheCallersOwnMemoryGoAsTheyAre)
{
    const std::string data = Expected(50);
    std::string got;
    const SinkThread::Sink sink = [&](const uint8_t* p, size_t n) { got.append(p, p + n); };
    SinkThread thread(sink, kPiece, 2);
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    // These pieces point into the string itself, not into Space(), so it must stay unchanged until
    // Finish. Its 204,800 bytes go as 204 pieces of 1000 and a last one of 800.
    for (size_t at = 0; at < data.size(); at += 1000) thread.Put(p + at, std::min<size_t>(1000, data.size() - at));
    thread.Finish();
    EXPECT_TRUE(got == data);
}

TEST(SinkThread, TheSinksFailureIsRaisedAndNothingFollowsIt)
{
    constexpr uint32_t kFailing = 5;
    uint32_t calls = 0;
    const SinkThread::Sink sink = [&](const uint8_t*, size_t) {
        // Counted before the throw, so the failing call is included and the total must stay at 5.
        if (++calls == kFailing) CFileException::ThrowErrno(ENOSPC, "/full/f");
    };
    SinkThread thread(sink, kPiece, 4);
    bool raised = false;
    try {
        // The sink's failure may surface at a later Put or only at Finish, so both stand inside
        // the try. The buffers go unfilled because this sink ignores their bytes.
        for (uint32_t i = 0; i < 1000; ++i) thread.Put(thread.Space(), kPiece);
        thread.Finish();
    } catch (const CFileException& e) {
        raised = true;
        EXPECT_EQ(e.m_sysError, ENOSPC);
        EXPECT_EQ(e.m_fileName, "/full/f");
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(calls, kFailing);
    // Raised again at every later call: the caller cannot miss it.
    EXPECT_THROW(thread.Finish(), CFileException);
    EXPECT_THROW(thread.Put(thread.Space(), kPiece), CFileException);
    EXPECT_EQ(calls, kFailing);
}

TEST(SinkThread, DroppedWithPiecesWaitingItEndsWithoutThem)
{
    uint32_t calls = 0;
    const SinkThread::Sink sink = [&](const uint8_t*, size_t) { ++calls; };
    {
        SinkThread thread(sink, kPiece, 8);
        for (uint32_t i = 0; i < 7; ++i) thread.Put(thread.Space(), kPiece);
    }
    // Without Finish, how many pieces ran before the destructor depends on timing, so only the
    // upper bound is checked.
    EXPECT_LE(calls, 7u);
}

struct GrantCase {
    uint64_t bytes, granted, available;
    bool fits;
};

TEST(MemoryGrant, BuffersFitInHalfOfWhatIsAvailable)
{
    constexpr uint64_t kGiB = uint64_t(1) << 30;
    // With 2 GiB available the limit is 1 GiB, counting what is already granted: exactly 1 GiB
    // fits, one byte more does not.
    const GrantCase cases[] = {
        {kGiB, 0, 2 * kGiB, true},
        {kGiB + 1, 0, 2 * kGiB, false},
        {kGiB / 2, kGiB / 2, 2 * kGiB, true},
        {kGiB / 2 + 1, kGiB / 2, 2 * kGiB, false},
        {1, 2 * kGiB, 2 * kGiB, false}, // more granted than now fits: nothing more
        {UINT64_MAX, 0, UINT64_MAX, false},
        {0, 0, 0, true},
    };
    for (const GrantCase& c : cases)
        EXPECT_EQ(GrantFits(c.bytes, c.granted, c.available), c.fits)
            << c.bytes << " with " << c.granted << " granted of " << c.available;
}

TEST(MemoryGrant, AGrantCountsUntilItIsGivenBack)
{
    const uint64_t available = AvailableMemory();
    ASSERT_GT(available, 0u);
    EXPECT_FALSE(MemoryGrant::Ask(available)) << "all of it";
    // Three tenths fits under the half alone, but two such grants make six tenths. Dividing first
    // keeps the product from overflowing.
    const uint64_t third = available / 10 * 3;
    {
        // Held by name so the grant lasts to the end of the block.
        const std::optional<MemoryGrant> first = MemoryGrant::Ask(third);
        ASSERT_TRUE(first);
        EXPECT_FALSE(MemoryGrant::Ask(third)) << "both together are more than half";
    }
    EXPECT_TRUE(MemoryGrant::Ask(third)) << "the first was given back";
}

} // namespace
