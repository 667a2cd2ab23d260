// PPMd entries as 7-Zip writes them: small and large models, orders 2 to 16, and both ways of going on
// when the model's memory is full (starting over, or cutting the model down, which -mx=9 picks). The
// input is a few times larger than a 1 MiB model, so memory runs out again and again. libarchive is the
// second reader every result is compared with.
#include "CommandRunner.h"
#include "RawZip.h"
#include "TempTree.h"
#include "ZipEngine.h"
#include "ZipException.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Words in lines, then noise, then more words and a ramp: contexts of every order, some never seen again.
std::string Input()
{
    std::mt19937 rng(7);
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        for (int n = 2 + rng() % 8; n > 0; --n) w += static_cast<char>('a' + rng() % 26);
        words.push_back(w);
    }
    std::string text;
    while (text.size() < 900000) text += words[rng() % words.size()] + (rng() % 10 ? " " : "\n");
    std::string noise(200000, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    std::string ramp;
    for (int i = 0; i < 1000; ++i)
        for (int b = 0; b < 256; ++b) ramp += static_cast<char>(b);
    return text.substr(0, 500000) + noise + text.substr(500000) + ramp;
}

struct PpmdCase {
    const char* name;
    const char* options; // 7zz's switches
};

void PrintTo(const PpmdCase& c, std::ostream* os) { *os << c.name; }

const PpmdCase ppmdCases[] = {
    {"default", "-mm=PPMd"},
    {"order2_restart", "-mm=PPMd:mem=1m:o=2"},
    {"order16_restart", "-mm=PPMd:mem=1m:o=16"},
    {"order4_cut_off", "-mx=9 -mm=PPMd:mem=1m:o=4"},
    {"order16_cut_off", "-mx=9 -mm=PPMd:mem=1m:o=16"},
    {"order12_cut_off_3m", "-mx=9 -mm=PPMd:mem=3m:o=12"},
};

class PpmdPeerArchive : public ::testing::TestWithParam<PpmdCase> {};

TEST_P(PpmdPeerArchive, ReadsAsLibarchiveReadsIt)
{
    if (!HaveProgram("7zz")) GTEST_SKIP() << "7zz is not installed";
    static const std::string input = Input();
    TempDir tmp;
    WriteFile(tmp / "in/big.bin", input);
    WriteFile(tmp / "in/tiny.txt", "x");
    const CommandResult made =
        RunShell(std::string("7zz a -tzip -bd -bso0 ") + GetParam().options + " ../p.zip big.bin tiny.txt", tmp / "in");
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
    CZipEngine engine;
    engine.Open(tmp / "p.zip", CZipEngine::zipOpenReadOnly);
    ASSERT_EQ(engine.GetEntryCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EntryInfo info;
        ASSERT_TRUE(engine.GetEntryInfo(i, info));
        EXPECT_TRUE(engine.TestEntry(i)) << info.fileName;
        std::vector<uint8_t> out;
        ASSERT_TRUE(engine.ExtractEntryToMemory(i, out)) << info.fileName;
        const std::string expected = info.fileName == "big.bin" ? input : "x";
        EXPECT_TRUE(std::string(out.begin(), out.end()) == expected) << info.fileName;
        if (HaveProgram("bsdtar")) {
            const CommandResult peer = RunShell("bsdtar -xOf '" + (tmp / "p.zip") + "' " + info.fileName);
            EXPECT_TRUE(peer.Exited(0)) << peer.Describe();
            EXPECT_TRUE(peer.out == expected) << info.fileName << " (bsdtar)";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SevenZip, PpmdPeerArchive, ::testing::ValuesIn(ppmdCases),
                         [](const auto& info) { return std::string(info.param.name); });

void ExpectDataError(const std::string& archive, const std::string& named)
{
    CZipEngine engine;
    engine.Open(archive, CZipEngine::zipOpenReadOnly);
    try {
        engine.TestEntry(0);
        ADD_FAILURE() << "the entry passed";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::methodData) << e.what();
        EXPECT_NE(e.m_detail.find(named), std::string::npos) << e.what();
    }
}

// The data of a 7-Zip entry cut in half, and headers asking for what no writer writes: data errors that
// name PPMd.
TEST(PpmdStream, CutDataAndUnknownParametersAreDataErrors)
{
    if (!HaveProgram("7zz")) GTEST_SKIP() << "7zz is not installed";
    TempDir tmp;
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "some text to compress with PPMd " + std::to_string(i % 17) + "\n";
    WriteFile(tmp / "in/a.txt", text);
    const CommandResult made = RunShell("7zz a -tzip -bd -bso0 -mm=PPMd ../p.zip a.txt", tmp / "in");
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
    const std::string bytes = ReadFile(tmp / "p.zip");
    const auto field = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    const std::string data = bytes.substr(30 + field(26) + field(28), field(18) | field(20) << 16);

    WriteFile(tmp / "cut.zip", RawZip({{"a.txt", 98, 0, 63, data.substr(0, data.size() / 2), text}}));
    ExpectDataError(tmp / "cut.zip", "PPMd data ends too early");

    std::string restore2 = data;
    restore2[1] = static_cast<char>((restore2[1] & 0x0F) | 0x20);
    WriteFile(tmp / "restore2.zip", RawZip({{"a.txt", 98, 0, 63, restore2, text}}));
    ExpectDataError(tmp / "restore2.zip", "restore method 2");

    std::string order1 = data;
    order1[0] = static_cast<char>(order1[0] & 0xF0);
    WriteFile(tmp / "order1.zip", RawZip({{"a.txt", 98, 0, 63, order1, text}}));
    ExpectDataError(tmp / "order1.zip", "order 1");
}

// Noise after a valid header: the model stays within its memory and the entry fails, whatever symbols
// the noise selects.
TEST(PpmdStream, NoiseAfterAValidHeaderFails)
{
    std::vector<RawEntry> entries;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        const unsigned order = 2 + rng() % 15, restore = seed & 1;
        const unsigned props = (order - 1) | 0u << 4 | restore << 12; // 1 MiB
        std::string data = {static_cast<char>(props & 0xFF), static_cast<char>(props >> 8)};
        for (int i = 0; i < 40000; ++i) data += static_cast<char>(rng());
        entries.push_back({"n" + std::to_string(seed), 98, 0, 63, data, std::string(300000, 'a')});
    }
    TempDir tmp;
    WriteFile(tmp / "noise.zip", RawZip(entries));
    CZipEngine engine;
    engine.Open(tmp / "noise.zip", CZipEngine::zipOpenReadOnly);
    for (uint32_t i = 0; i < entries.size(); ++i) {
        try {
            EXPECT_FALSE(engine.TestEntry(i)) << entries[i].name << " passed";
        } catch (const CZipException& e) {
            EXPECT_TRUE(e.m_iCause == CZipException::methodData || e.m_iCause == CZipException::badCrc)
                << entries[i].name << ": " << e.what();
        }
    }
}

} // namespace
