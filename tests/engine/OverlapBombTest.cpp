// Overlapping entries, the zip bomb family: every record that shares data with another fails with the
// overlap error before any of its data is decoded, so a run over the whole archive decodes each byte of
// data at most twice (an entry listed twice reads twice) however many records point at it.
#include "DecodedBytes.h"
#include "OverlapBombs.h"
#include "TempTree.h"
#include "ZipEngine.h"
#include "ZipException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kGood = 0;
constexpr int kOverlap = 1;
constexpr int kLocalHeaderDisagrees = 1000 + CZipException::badZipFile; // read by the directory, failed by test

// What a test of one entry came to: kGood, kOverlap (the overlap error), or another exception's code + 1000.
int Verdict(CZipEngine& engine, uint32_t index)
{
    try {
        return engine.TestEntry(index) ? kGood : -1;
    } catch (const CZipException& e) {
        const bool overlap =
            e.m_iCause == CZipException::badZipFile && e.m_detailCode == ZipDetail::dataOverlapsEntry;
        return overlap ? kOverlap : 1000 + e.m_iCause;
    }
}

struct BombCase {
    const char* label;
    std::string (*build)();
    std::vector<int> (*expected)(size_t entries); // the verdict of each entry, in the engine's order
    uint64_t decodedAtMost;                      // bytes the whole test run may decode
};

void PrintTo(const BombCase& c, std::ostream* os) { *os << c.label; }

constexpr size_t kZeros = 1u << 20;
constexpr int kCopies = 2000;

std::vector<int> FirstTwoGood(size_t n)
{
    std::vector<int> v(n, kOverlap);
    v[0] = v[1] = kGood;
    return v;
}

std::vector<int> LastGood(size_t n)
{
    std::vector<int> v(n, kOverlap);
    v.back() = kGood;
    return v;
}

// The copies overlap; the one whose data is read has a local header under another name.
std::vector<int> LastDisagrees(size_t n)
{
    std::vector<int> v(n, kOverlap);
    v.back() = kLocalHeaderDisagrees;
    return v;
}

const BombCase kBombs[] = {
    // An entry listed twice, as some writers do: both read.
    {"listed_twice", [] { return crafted::RepeatedRecord("twice.bin", kZeros, 2); },
     [](size_t n) { return std::vector<int>(n, kGood); }, 2 * kZeros},
    {"one_record_repeated", [] { return crafted::RepeatedRecord("bomb.bin", kZeros, kCopies); }, FirstTwoGood,
     2 * kZeros},
    // Each copy names another start disk: the disk number of a single-file archive changes nothing.
    {"repeated_with_made_up_disks", [] { return crafted::RepeatedRecord("bomb.bin", kZeros, kCopies, true); },
     FirstTwoGood, 2 * kZeros},
    {"one_local_header_under_many_names",
     [] { return crafted::RepeatedRecord("bomb.bin", kZeros, kCopies, false, true); }, LastDisagrees, kZeros},
    {"quoted_local_headers", [] { return crafted::QuotedOverlap(200, kZeros); }, LastGood, kZeros},
    {"data_running_partly_into_the_next_header",
     [] {
         const std::string a(1000, 'a'), b(1000, 'b');
         crafted::Record ra{"a.txt", 0, 0, crafted::Crc(a + "P"), 1001, 1001};
         crafted::Record rb{"b.txt", 0, 0, crafted::Crc(b), 1000, 1000};
         ra.offset = 0;
         rb.offset = 30 + ra.name.size() + a.size();
         // a.txt claims one byte more than it has: the first byte of b.txt's local header.
         return crafted::WithDirectory(crafted::LocalHeader(ra) + a + crafted::LocalHeader(rb) + b, {ra, rb});
     },
     LastGood, 1000},
};

class OverlapBomb : public ::testing::TestWithParam<BombCase> {};

TEST_P(OverlapBomb, SharingRecordsFailBeforeDecoding)
{
    const BombCase& c = GetParam();
    TempDir tmp;
    WriteFile(tmp / "a.zip", c.build());
    CZipEngine engine;
    engine.Open(tmp / "a.zip", CZipEngine::zipOpenReadOnly);
    DecodedBytes decoded;
    engine.RegisterCallback(&decoded, cbTest);
    std::vector<uint32_t> all(engine.GetEntryCount());
    for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    engine.ReadAhead(all, false); // as a test run reads: the workers must not decode the copies either
    std::vector<int> verdicts;
    for (uint32_t i : all) verdicts.push_back(Verdict(engine, i));
    engine.ReadAhead({}, false);
    EXPECT_EQ(verdicts, c.expected(all.size()));
    EXPECT_LE(decoded.total, c.decodedAtMost);

    // Reading into memory draws the same line.
    std::vector<uint8_t> out;
    for (uint32_t i : {0u, static_cast<uint32_t>(all.size() - 1)}) {
        out.clear();
        const int verdict = c.expected(all.size())[i];
        const bool readable = verdict == kGood || verdict == kLocalHeaderDisagrees;
        try {
            EXPECT_EQ(engine.ExtractEntryToMemory(i, out, 65535, 4 * kZeros), readable);
        } catch (const CZipException& e) {
            EXPECT_FALSE(readable) << e.what();
        }
    }
    engine.Close(CZipEngine::afterAbandon);
}

INSTANTIATE_TEST_SUITE_P(Family, OverlapBomb, ::testing::ValuesIn(kBombs),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
