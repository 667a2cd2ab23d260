// Damage is reported as damage: test, list and extract on an archive whose end records or central directory
// are damaged still do what can be done with the entries found, then say the damage in one line and exit 1.
// A sound archive says nothing of the kind and exits 0.
#include "CliHarness.h"
#include "TempTree.h"
#include "ZipBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char* const kDamageLine = "kestrune-cli: The archive is damaged: ";

ZipBytesArchive TwoFiles()
{
    ZipBytesArchive a;
    a.entries = {{"a.txt", "alpha"}, {"b.txt", "beta"}};
    return a;
}

void Put32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

void Put64(std::string& bytes, size_t at, uint64_t value)
{
    Put32(bytes, at, static_cast<uint32_t>(value));
    Put32(bytes, at + 4, static_cast<uint32_t>(value >> 32));
}

size_t Last(const std::string& bytes, const char* signature) { return bytes.rfind(std::string(signature, 4)); }
size_t Central(const std::string& bytes, int n)
{
    size_t at = bytes.find(std::string("PK\x01\x02", 4));
    while (n-- > 0)
        at = bytes.find(std::string("PK\x01\x02", 4), at + 4);
    return at;
}

struct DamageCase {
    const char* name;
    std::string (*bytes)();
    const char* says; // words the damage line holds
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const DamageCase kDamaged[] = {
    {"count_too_high",
     [] {
         ZipBytesArchive a = TwoFiles();
         a.statedCount = 5;
         return BuildZipBytes(a);
     },
     "states 5 entries"},
    {"count_too_low",
     [] {
         ZipBytesArchive a = TwoFiles();
         a.statedCount = 1;
         return BuildZipBytes(a);
     },
     "states 1 entries"},
    {"directory_size_past_the_end",
     [] {
         ZipBytesArchive a = TwoFiles();
         a.statedDirectorySize = 900;
         return BuildZipBytes(a);
     },
     "central directory of 900 bytes"},
    {"directory_offset_past_the_end",
     [] {
         std::string bytes = BuildZipBytes(TwoFiles());
         Put32(bytes, Last(bytes, "PK\x05\x06") + 16, 0x7ffffff0u);
         return bytes;
     },
     "wrong place for the central directory"},
    {"zip64_directory_offset_2_to_the_62",
     [] {
         ZipBytesArchive a = TwoFiles();
         a.zip64End = true;
         std::string bytes = BuildZipBytes(a);
         Put64(bytes, Last(bytes, "PK\x06\x06") + 48, uint64_t(1) << 62);
         return bytes;
     },
     "wrong place for the central directory"},
    {"local_header_past_the_end",
     [] {
         std::string bytes = BuildZipBytes(TwoFiles());
         Put32(bytes, Central(bytes, 1) + 42, 0x7ffffff0u);
         return bytes;
     },
     "local header"},
    {"zip64_local_header_offset_2_to_the_62",
     [] {
         ZipBytesArchive a = TwoFiles();
         a.entries[1].centralExtra = ZipExtraBlock(0x0001, ZipLe64(uint64_t(1) << 62));
         std::string bytes = BuildZipBytes(a);
         Put32(bytes, Central(bytes, 1) + 42, 0xFFFFFFFFu);
         return bytes;
     },
     "local header"},
    {"directory_unreadable",
     [] {
         std::string bytes = BuildZipBytes(TwoFiles());
         bytes[Central(bytes, 0) + 2] = 'X'; // no record signature where the directory starts
         return bytes;
     },
     "recovery mode"},
    {"comment_cut_off",
     [] {
         ZipBytesArchive a = TwoFiles();
         std::string bytes = BuildZipBytes(a);
         bytes[bytes.size() - 2] = 40; // a comment of 40 bytes the file lost
         return bytes;
     },
     "comment of 40 bytes"},
};

class CliDamageReport : public ::testing::TestWithParam<DamageCase> {};

// The line appears once, names the damage, and the entries found are still listed, tested and extracted.
TEST_P(CliDamageReport, EveryCommandDoesWhatItCanAndSaysTheDamage)
{
    const DamageCase& c = GetParam();
    TempDir tmp;
    const std::string archive = tmp / "bad.zip";
    WriteFile(archive, c.bytes());

    const auto expectLine = [&](const CommandResult& r, const char* command) {
        EXPECT_TRUE(r.Exited(1)) << command << "\n" << r.Describe();
        const size_t at = r.err.find(kDamageLine);
        ASSERT_NE(at, std::string::npos) << command << "\n" << r.err;
        EXPECT_EQ(r.err.find(kDamageLine, at + 1), std::string::npos) << command << ": one line\n" << r.err;
        const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
        EXPECT_NE(line.find(c.says), std::string::npos) << command << "\n" << line;
    };

    CommandResult list = RunCli({"list", archive});
    expectLine(list, "list");
    EXPECT_NE(list.out.find("\ta.txt\n"), std::string::npos) << list.out;

    CommandResult test = RunCli({"test", archive});
    expectLine(test, "test");

    CommandResult extract = RunCli({"extract", archive, tmp / "out"});
    expectLine(extract, "extract");
    EXPECT_EQ(ReadFile(tmp / "out/a.txt"), "alpha");
}

INSTANTIATE_TEST_SUITE_P(Kinds, CliDamageReport, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

// Sound archives, also ones other tools write in ways that are no damage (data in front of the archive with
// its offsets moved or not, trailing bytes, a ZIP64 end record), say nothing of damage and exit 0.
TEST(CliDamageReport, SoundArchivesSayNothingAndExitZero)
{
    ZipBytesArchive prefixed = TwoFiles();
    prefixed.front = "#!/bin/sh\nexit 0\n";
    ZipBytesArchive zip64 = TwoFiles();
    zip64.zip64End = true;
    ZipBytesArchive commented = TwoFiles();
    commented.comment = "a comment";
    std::string unmoved = BuildZipBytes(TwoFiles());
    unmoved.insert(0, "JUNK"); // offsets not moved: every one misses the same four bytes
    const std::vector<std::pair<std::string, std::string>> sound = {
        {"plain", BuildZipBytes(TwoFiles())},   {"prefixed", BuildZipBytes(prefixed)},
        {"unmoved", unmoved},                   {"zip64", BuildZipBytes(zip64)},
        {"commented", BuildZipBytes(commented)}, {"padded", BuildZipBytes(TwoFiles()) + std::string(1000, '\0')},
    };
    for (const auto& [name, bytes] : sound) {
        TempDir tmp;
        WriteFile(tmp / "a.zip", bytes);
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"list", tmp / "a.zip"}, {"test", tmp / "a.zip"}, {"extract", tmp / "a.zip", tmp / "out"}}) {
            CommandResult r = RunCli(args);
            EXPECT_TRUE(r.Exited(0)) << name << " " << args[0] << "\n" << r.Describe();
            EXPECT_EQ(r.err.find("damaged"), std::string::npos) << name << " " << args[0] << "\n" << r.err;
        }
        EXPECT_EQ(ReadFile(tmp / "out/b.txt"), "beta") << name;
    }
}

// A damaged archive whose entries also fail says both: the entry by name and the damage in its line.
TEST(CliDamageReport, DamageAndAFailedEntryAreBothSaid)
{
    ZipBytesArchive a = TwoFiles();
    a.statedCount = 7;
    TempDir tmp;
    std::string bytes = BuildZipBytes(a);
    bytes[bytes.find("beta")] = 'B'; // the stored data no longer matches its CRC
    WriteFile(tmp / "a.zip", bytes);
    CommandResult test = RunCli({"test", tmp / "a.zip"});
    EXPECT_TRUE(test.Exited(1)) << test.Describe();
    EXPECT_NE(test.err.find("b.txt: "), std::string::npos) << test.err;
    EXPECT_NE(test.err.find(kDamageLine), std::string::npos) << test.err;
}

} // namespace
