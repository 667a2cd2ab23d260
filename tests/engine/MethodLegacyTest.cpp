// The old PKZIP methods: Shrink and Implode archives of other writers read as unzip reads them, Shrink and
// Reduce streams of the test's own encoders (widened codes, partial clears, every compression factor) read
// back exactly, and damaged data is an error naming its method.
#include "CommandRunner.h"
#include "LegacyEncoders.h"
#include "RawZip.h"
#include "TempTree.h"
#include "ZipEngine.h"
#include "ZipException.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::string EntryBytes(CZipEngine& engine, uint32_t index)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(engine.ExtractEntryToMemory(index, out));
    return std::string(out.begin(), out.end());
}

std::string UnzipEntry(const std::string& archive, const std::string& name)
{
    // unzip takes names as patterns; a backslash keeps every character literal.
    std::string escaped;
    for (char c : name) {
        if (c == '\'') escaped += "'\\''";
        else escaped += std::string("\\") + c;
    }
    const CommandResult r = RunShell("unzip -p '" + archive + "' '" + escaped + "'");
    EXPECT_TRUE(r.Exited(0)) << r.Describe();
    return r.out;
}

// Text that repeats with variations, then bytes no dictionary helps with: the Shrink table fills up and
// is cleared several times, and the codes widen to 13 bits.
std::string MixedInput(size_t lines, size_t noise, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s;
    for (size_t i = 0; i < lines; ++i)
        s += "line " + std::to_string(rng() % 5000) + " of words " + std::to_string(i % 37) + "\n";
    for (size_t i = 0; i < noise; ++i) s += static_cast<char>(rng() & 0xFF);
    return s;
}

struct CorpusFile {
    const char* path; // under the corpus folder
    const char* what;
};

void PrintTo(const CorpusFile& c, std::ostream* os) { *os << c.path; }

const CorpusFile corpusFiles[] = {
    {"commons-compress/src/test/resources/SHRUNK.ZIP", "Shrink"},
    {"commons-compress/src/test/resources/imploding-4Kdict-2trees.zip", "Implode, 4 KiB window, two trees"},
    {"commons-compress/src/test/resources/imploding-8Kdict-3trees.zip", "Implode, 8 KiB window, three trees"},
    {"commons-compress/src/test/resources/lorem-ipsum-implode.zip", "Implode"},
    {"commons-compress/src/test/resources/moby-imploded.zip", "135 entries of Implode and one of Shrink"},
};

class LegacyCorpus : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(LegacyCorpus, EveryEntryMatchesUnzip)
{
    if (!HaveProgram("unzip")) GTEST_SKIP() << "unzip is not installed";
    const std::string path = std::string(KESTRUNE_CORPUS_DIR) + "/" + GetParam().path;
    CZipEngine engine;
    engine.Open(path, CZipEngine::zipOpenReadOnly);
    ASSERT_GT(engine.GetEntryCount(), 0u);
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
        EntryInfo info;
        ASSERT_TRUE(engine.GetEntryInfo(i, info));
        EXPECT_TRUE(engine.TestEntry(i)) << info.fileName;
        EXPECT_EQ(EntryBytes(engine, i), UnzipEntry(path, info.fileName)) << info.fileName;
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, LegacyCorpus, ::testing::ValuesIn(corpusFiles), [](const auto& info) {
    std::string name = info.param.path;
    name = name.substr(name.rfind('/') + 1);
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// Writes the entries, reads each back with the engine and, where unzip knows the method, with unzip.
void ExpectReadsBack(const std::vector<RawEntry>& entries, bool unzipReads)
{
    TempDir tmp;
    const std::string archive = tmp / "legacy.zip";
    WriteFile(archive, RawZip(entries));
    CZipEngine engine;
    engine.Open(archive, CZipEngine::zipOpenReadOnly);
    ASSERT_EQ(engine.GetEntryCount(), entries.size());
    for (uint32_t i = 0; i < entries.size(); ++i) {
        EXPECT_TRUE(engine.TestEntry(i)) << entries[i].name;
        EXPECT_EQ(EntryBytes(engine, i), entries[i].original) << entries[i].name;
        if (unzipReads && HaveProgram("unzip")) {
            EXPECT_EQ(UnzipEntry(archive, entries[i].name), entries[i].original) << entries[i].name << " (unzip)";
        }
    }
}

TEST(ShrinkStream, WidenedCodesAndPartialClearsReadAsUnzipReadsThem)
{
    std::vector<RawEntry> entries;
    const auto add = [&](const std::string& name, const std::string& data) {
        entries.push_back({name, 1, 0, 10, EncodeShrink(data), data});
    };
    add("one-byte", "x");
    // "aaaa..." sends each new code right after making it (the code the decoder has not made yet).
    add("run", std::string(5000, 'a'));
    add("widening", MixedInput(1500, 0, 1));
    // Several times 8192 codes: the table is cleared of its leaves and refilled, the new codes taking the
    // freed slots from the lowest up.
    add("clears", MixedInput(6000, 3000, 2) + std::string(700, '\x90') + MixedInput(3000, 2000, 3));
    ExpectReadsBack(entries, true);
}

// No installed peer reads Reduce (Debian's unzip is built without it), so the streams come from the test's
// encoder only: every factor, follower sets from none to the full 32, the byte 144 as data, and copies at
// the far end of each factor's distance and length.
TEST(ReduceStream, EveryFactorAndFollowerSetSizeReadsBack)
{
    const std::string block = MixedInput(300, 200, 4);
    const std::string data = block + std::string(300, '\x90') + block.substr(100, 2000) + std::string(900, 'z') +
                             block;
    std::vector<RawEntry> entries;
    for (int factor = 1; factor <= 4; ++factor)
        for (int followers : {0, 1, 2, 5, 32})
            entries.push_back({"f" + std::to_string(factor) + "-" + std::to_string(followers),
                               static_cast<uint16_t>(factor + 1), 0, 10, EncodeReduce(data, factor, followers), data});
    entries.push_back({"tiny", 5, 0, 10, EncodeReduce("\x90", 4, 3), "\x90"});
    ExpectReadsBack(entries, false);
}

struct DamageCase {
    const char* name;
    uint16_t method;
    uint16_t flags;
    std::string (*make)(const std::string&);
    const char* expected; // in the detail
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const DamageCase damageCases[] = {
    {"shrink", 1, 0, [](const std::string& d) { return EncodeShrink(d); }, "Shrink"},
    {"reduce", 3, 0, [](const std::string& d) { return EncodeReduce(d, 2, 8); }, "Reduce"},
};

class LegacyDamage : public ::testing::TestWithParam<DamageCase> {};

// Data cut short: the decoder runs out before the entry's size and says so with its method's name.
TEST_P(LegacyDamage, CutShortDataIsADataErrorNamingTheMethod)
{
    const DamageCase& c = GetParam();
    const std::string data = MixedInput(400, 100, 7);
    std::string encoded = c.make(data);
    encoded.resize(encoded.size() / 2);
    TempDir tmp;
    WriteFile(tmp / "cut.zip", RawZip({{"cut", c.method, c.flags, 10, encoded, data}}));
    CZipEngine engine;
    engine.Open(tmp / "cut.zip", CZipEngine::zipOpenReadOnly);
    try {
        engine.TestEntry(0);
        ADD_FAILURE() << "cut data passed";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::methodData) << e.what();
        EXPECT_EQ(e.m_detailCode, ZipDetail::dataEndsEarly) << e.what();
        EXPECT_NE(e.m_detail.find(c.expected), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("Zlib"), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, LegacyDamage, ::testing::ValuesIn(damageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes that are no stream of the method: each decoder fails with an error of the engine (or the CRC does),
// within the entry's size, whatever the bytes say about code widths, tables or copies.
TEST(LegacyMethods, NoiseIsRefusedNeverTrusted)
{
    const std::string original(20000, 'a');
    std::vector<RawEntry> entries;
    for (uint16_t method = 1; method <= 6; ++method)
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            std::mt19937 rng(seed * 7 + method);
            std::string noise(1 + rng() % 3000, '\0');
            for (char& c : noise) c = static_cast<char>(rng());
            entries.push_back({"m" + std::to_string(method) + "-" + std::to_string(seed), method,
                               static_cast<uint16_t>(seed & 6), 10, noise, original});
        }
    TempDir tmp;
    WriteFile(tmp / "noise.zip", RawZip(entries));
    CZipEngine engine;
    engine.Open(tmp / "noise.zip", CZipEngine::zipOpenReadOnly);
    for (uint32_t i = 0; i < entries.size(); ++i) {
        try {
            EXPECT_FALSE(engine.TestEntry(i)) << entries[i].name << " passed";
        } catch (const CZipException& e) {
            const int code = e.m_iCause;
            EXPECT_TRUE(code == CZipException::methodData || code == CZipException::badCrc ||
                        code == CZipException::badZipFile)
                << entries[i].name << ": " << e.what();
        }
    }
}

// An Implode entry of the corpus with its data cut in half under a new header: the trees read, the codes
// run out.
TEST(ImplodeStream, CutShortDataIsADataErrorNamingImplode)
{
    const std::string source =
        std::string(KESTRUNE_CORPUS_DIR) + "/commons-compress/src/test/resources/imploding-8Kdict-3trees.zip";
    const std::string bytes = ReadFile(source);
    CZipEngine probe;
    probe.Open(source, CZipEngine::zipOpenReadOnly);
    EntryInfo info;
    ASSERT_TRUE(probe.GetEntryInfo(0, info));
    probe.Close();
    // The one entry's local header is at the start: its flags pick the window and the trees.
    const auto field = [&](size_t at) { return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8; };
    const uint16_t flags = static_cast<uint16_t>(field(6));
    const std::string data = bytes.substr(30 + field(26) + field(28), static_cast<size_t>(info.compressedSize) / 2);
    TempDir tmp;
    WriteFile(tmp / "cut.zip", RawZip({{"cut", 6, flags, 10, data, std::string(info.uncompressedSize, 'x')}}));
    CZipEngine engine;
    engine.Open(tmp / "cut.zip", CZipEngine::zipOpenReadOnly);
    try {
        engine.TestEntry(0);
        ADD_FAILURE() << "cut data passed";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::methodData) << e.what();
        EXPECT_NE(e.m_detail.find("Implode"), std::string::npos) << e.what();
    }
}

} // namespace
