// Hostile archives built byte by byte: overlapping entries, impossible sizes, extreme names, endless data,
// huge entry counts and comments. Each must end in a clear error for that entry or archive (or read
// correctly), never a crash, a hang, unbounded memory or a write outside the destination.
#include "OverlapBombs.h"
#include "TempTree.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Le16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
using crafted::Crc;

struct RawEntry {
    std::string name;
    std::string data;            // the uncompressed bytes
    bool deflate = false;
    uint64_t declaredSize = ~0ull; // uncompressed size written in both headers; ~0 = the true size
    uint32_t offsetOverride = ~0u; // central record's local header offset; ~0 = where the header went
    bool centralOnly = false;    // no local header of its own (points at another entry's header)
};

// A classic archive of the given entries with an archive comment.
std::string BuildArchive(const std::vector<RawEntry>& entries, const std::string& comment = {})
{
    std::string body, central;
    for (const RawEntry& e : entries) {
        const std::string stored = e.deflate ? crafted::RawDeflate(e.data) : e.data;
        const uint32_t size = e.declaredSize == ~0ull ? static_cast<uint32_t>(e.data.size())
                                                      : static_cast<uint32_t>(e.declaredSize);
        const std::string common = Le16(e.deflate ? 8 : 0) + Le16(0) + Le16(0x21) + Le32(Crc(e.data)) +
                                   Le32(static_cast<uint32_t>(stored.size())) + Le32(size) +
                                   Le16(static_cast<uint32_t>(e.name.size())) + Le16(0);
        uint32_t offset = static_cast<uint32_t>(body.size());
        if (!e.centralOnly) body += Le32(0x04034b50) + Le16(20) + Le16(0) + common + e.name + stored;
        if (e.offsetOverride != ~0u) offset = e.offsetOverride;
        central += Le32(0x02014b50) + Le16(0x0314) + Le16(20) + Le16(0) + common + Le16(0) + Le16(0) + Le16(0) +
                   Le32(0100644u << 16) + Le32(offset) + e.name;
    }
    const uint32_t count = static_cast<uint32_t>(entries.size() & 0xFFFF); // wraps, as writers without ZIP64 do
    return body + central + Le32(0x06054b50) + Le16(0) + Le16(0) + Le16(count) + Le16(count) +
           Le32(static_cast<uint32_t>(central.size())) + Le32(static_cast<uint32_t>(body.size())) +
           Le16(static_cast<uint32_t>(comment.size())) + comment;
}

// What reading one entry came to: "ok", or the exception's code.
struct Outcome {
    bool opened = false;
    std::vector<std::string> names;
    std::vector<int> test, memory, extract; // per entry: 0 ok, -1 check failed (false), else the code
};

int Code(const std::function<bool()>& read)
{
    try {
        return read() ? 0 : -1;
    } catch (const CZipException& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
        return e.m_iCause;
    } catch (const CFileException& e) {
        return 1000 + e.m_cause;
    }
}

// Opens, tests, extracts to memory (1 MiB limit) and extracts to dest every entry.
Outcome ReadAll(const std::string& archive, const std::string& dest)
{
    Outcome o;
    CZipEngine engine;
    try {
        engine.Open(archive, CZipEngine::zipOpenReadOnly);
    } catch (const CZipException&) {
        return o;
    }
    o.opened = true;
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
        EntryInfo info;
        engine.GetEntryInfo(i, info);
        o.names.push_back(info.fileName);
        o.test.push_back(Code([&] { return engine.TestEntry(i); }));
        std::vector<uint8_t> out;
        o.memory.push_back(Code([&] { return engine.ExtractEntryToMemory(i, out, 65535, 1u << 20); }));
        EXPECT_LE(out.size(), 1u << 20);
        o.extract.push_back(Code([&] { return engine.ExtractEntry(i, dest); }));
    }
    engine.Close(CZipEngine::afterAbandon);
    return o;
}

// The names directly in root: a write escaping the destination lands here or higher up.
std::vector<std::string> NamesIn(const std::string& root)
{
    std::vector<std::string> names;
    for (const auto& p : fs::directory_iterator(root)) names.push_back(p.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class HostileInput : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(m_tmp / "dest"); }
    // Writes the archive, reads it all, and checks that only dest and the archive exist besides.
    Outcome Read(const std::string& bytes)
    {
        WriteFile(m_tmp / "a.zip", bytes);
        Outcome o = ReadAll(m_tmp / "a.zip", m_tmp / "dest");
        EXPECT_EQ(NamesIn(m_tmp.Path()), (std::vector<std::string>{"a.zip", "dest"})) << "written outside";
        return o;
    }
    TempDir m_tmp;
};

TEST_F(HostileInput, CentralRecordsSharingOneLocalHeaderAreRefused)
{
    // The second and third records point at the first entry's local header: the data is read once only.
    const std::string big(200000, 'z');
    Outcome o = Read(BuildArchive({{"a.txt", big, true},
                                   {"b.txt", big, true, ~0ull, 0, true},
                                   {"c.txt", big, true, ~0ull, 0, true}}));
    if (!o.opened) return; // refusing the whole archive is a clear error too
    ASSERT_EQ(o.names.size(), 3u);
    int failures = 0;
    for (size_t i = 0; i < 3; ++i) failures += o.test[i] != 0;
    EXPECT_GE(failures, 2) << "two records read the same data";
    for (size_t i = 0; i < 3; ++i) {
        // A test also fails a record whose local header names another entry; extraction goes by the record.
        if (o.test[i] == 0) EXPECT_EQ(o.memory[i], 0) << o.names[i];
        EXPECT_EQ(o.memory[i] == 0, o.extract[i] == 0) << o.names[i];
    }
}

TEST_F(HostileInput, DataRunningIntoTheNextEntryIsRefused)
{
    // The first record claims a compressed size covering the second entry (the overlapping "kernel" of a bomb).
    std::string bytes = BuildArchive({{"a.txt", "aaaa"}, {"b.txt", "bbbb"}});
    const size_t firstCentral = bytes.find(std::string("PK\x01\x02", 4));
    const std::string grown = Le32(4 + 30 + 5 + 4);
    bytes.replace(firstCentral + 20, 4, grown); // compressed size
    bytes.replace(firstCentral + 24, 4, grown); // uncompressed size
    Outcome o = Read(bytes);
    ASSERT_TRUE(o.opened);
    EXPECT_NE(o.test[0], 0);
    EXPECT_EQ(o.test[1], 0);
}

TEST_F(HostileInput, ImpossibleSizesFailTheirEntryAlone)
{
    std::string bytes = BuildArchive({{"big.txt", std::string(1000, 'x'), true, 0xFFFFFFF0u}, {"ok.txt", "fine"}});
    Outcome o = Read(bytes);
    ASSERT_TRUE(o.opened);
    EXPECT_NE(o.test[0], 0);
    EXPECT_EQ(o.memory[0], CZipException::entryTooLarge);
    EXPECT_NE(o.extract[0], 0);
    EXPECT_EQ(o.test[1], 0);
    EXPECT_EQ(o.extract[1], 0);
    EXPECT_FALSE(fs::exists(m_tmp / "dest/big.txt")) << "a failed entry left a file pretending to be whole";
}

TEST_F(HostileInput, EndlessInflatedDataStopsAtItsDeclaredSize)
{
    // 64 MiB of zeros declared as 10 bytes: test and extraction stop early, memory extraction at its limit.
    const std::string zeros(64u << 20, '\0');
    Outcome o = Read(BuildArchive({{"bomb.bin", zeros, true, 10}}));
    ASSERT_TRUE(o.opened);
    EXPECT_NE(o.test[0], 0);
    EXPECT_NE(o.memory[0], 0);
    EXPECT_NE(o.extract[0], 0);
    EXPECT_FALSE(fs::exists(m_tmp / "dest/bomb.bin"));
}

TEST_F(HostileInput, InflatedDataPastTheMemoryLimitStops)
{
    // Honest sizes, but beyond what an in-memory read may take: refused before or while inflating.
    const std::string zeros(8u << 20, '\0');
    WriteFile(m_tmp / "a.zip", BuildArchive({{"zeros.bin", zeros, true}}));
    CZipEngine engine;
    engine.Open(m_tmp / "a.zip", CZipEngine::zipOpenReadOnly);
    std::vector<uint8_t> out;
    EXPECT_EQ(Code([&] { return engine.ExtractEntryToMemory(0, out, 65535, 1u << 20); }), CZipException::entryTooLarge);
    EXPECT_LE(out.size(), 1u << 20);
}

struct NameCase {
    const char* label;
    std::string name;
    bool mayExtract; // the name is harmless enough to be written inside the destination
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

std::string Nested(int levels)
{
    std::string s;
    for (int i = 0; i < levels; ++i) s += "d/";
    return s + "f.txt";
}

class HostileNames : public HostileInput, public ::testing::WithParamInterface<NameCase> {};

TEST_P(HostileNames, ClearErrorOrInsideTheDestination)
{
    const NameCase& c = GetParam();
    Outcome o = Read(BuildArchive({{c.name, "payload"}, {"after.txt", "next"}}));
    ASSERT_TRUE(o.opened);
    ASSERT_EQ(o.names.size(), 2u);
    EXPECT_EQ(o.test[0], 0) << "the data itself is sound";
    if (!c.mayExtract) {
        EXPECT_NE(o.extract[0], 0);
    }
    EXPECT_EQ(o.extract[1], 0) << "the next entry still extracts";
    EXPECT_EQ(ReadFile(m_tmp / "dest/after.txt"), "next");
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNames,
    ::testing::Values(NameCase{"nested_5000_levels", Nested(5000), true},
                      NameCase{"name_of_65535_bytes", std::string(65535, 'n'), false},
                      NameCase{"nul_inside_name", std::string("ok\0../../evil", 13), true},
                      NameCase{"only_dots", "..", false},
                      NameCase{"three_dots", "...", true},
                      NameCase{"dot_slash_dot", "./.", false},
                      NameCase{"dots_in_folders", "../../../..", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HostileInput, MoreThan65535EntriesAreAllListed)
{
    // The classic count wraps; every record is still found and read.
    std::vector<RawEntry> entries;
    for (int i = 0; i < 70000; ++i) entries.push_back({"e" + std::to_string(i), ""});
    WriteFile(m_tmp / "a.zip", BuildArchive(entries));
    CZipEngine engine;
    engine.Open(m_tmp / "a.zip", CZipEngine::zipOpenReadOnly);
    ASSERT_EQ(engine.GetEntryCount(), 70000u);
    EntryInfo info;
    ASSERT_TRUE(engine.GetEntryInfo(69999, info));
    EXPECT_EQ(info.fileName, "e69999");
    EXPECT_TRUE(engine.TestEntry(69999));
}

TEST_F(HostileInput, LongestArchiveCommentIsReadWhole)
{
    std::string comment(65535, 'c');
    comment.replace(1000, 4, std::string("PK\x05\x06", 4)); // a decoy end signature inside the comment
    WriteFile(m_tmp / "a.zip", BuildArchive({{"a.txt", "x"}}, comment));
    CZipEngine engine;
    engine.Open(m_tmp / "a.zip", CZipEngine::zipOpenReadOnly);
    EXPECT_EQ(engine.GetArchiveComment(), comment);
    EXPECT_TRUE(engine.TestEntry(0));
}

} // namespace
