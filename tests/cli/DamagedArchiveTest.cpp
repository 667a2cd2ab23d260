// Damaged and hostile archive files: a clear error and a defined exit status, never a crash. An archive
// read all the same is said to be damaged (exit status 1).
#include "CliHarness.h"
#include "SourceTree.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A good archive of the source tree as kestrune-cli writes it, returned as bytes.
std::string GoodArchive(const TempDir& tmp)
{
    MakeSourceTree(tmp / "src");
    CommandResult r = RunCli({"add", "--folder", tmp / "src", tmp / "good.zip"});
    EXPECT_TRUE(r.Exited(0)) << r.Describe();
    return ReadFile(tmp / "good.zip");
}

size_t FindLast(const std::string& bytes, const char* signature)
{
    return bytes.rfind(std::string(signature, 4));
}

void Put32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

struct DamageCase {
    const char* name;
    std::string (*damage)(std::string good);
    bool listMayWork;       // the central directory survives or is recovered, so list may succeed
    const char* failsEntry; // when not null: test and extract must fail this entry alone (exit 1)
    bool damaged = false;   // read all the same: list, test and extract say the damage and exit 1
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const DamageCase damageCases[] = {
    {"empty_file", [](std::string) { return std::string(); }, false, nullptr},
    {"garbage", [](std::string) { return PseudoRandomBytes(8192, 11); }, false, nullptr},
    {"truncated_in_half", [](std::string good) { return good.substr(0, good.size() / 2); }, false, nullptr},
    {"truncated_inside_end_record", [](std::string good) { return good.substr(0, good.size() - 10); }, false, nullptr},
    {"central_directory_offset_past_end",
     [](std::string good) {
         size_t eocd = FindLast(good, "PK\x05\x06");
         Put32(good, eocd + 16, 0x7ffffff0u);
         return good;
     },
     true, nullptr, true},
    {"local_header_offset_past_end",
     [](std::string good) {
         size_t cd = good.find(std::string("PK\x01\x02", 4));
         Put32(good, cd + 42, 0x7ffffff0u);
         return good;
     },
     true, nullptr, true},
    {"entry_count_absurd",
     [](std::string good) {
         size_t eocd = FindLast(good, "PK\x05\x06");
         good[eocd + 8] = good[eocd + 10] = static_cast<char>(0xff);
         good[eocd + 9] = good[eocd + 11] = static_cast<char>(0xff);
         return good;
     },
     true, nullptr, true},
    {"compressed_data_overwritten",
     [](std::string good) {
         // The incompressible file sits early in the archive; flip bytes in the middle of its data.
         size_t at = good.find("random.bin");
         for (size_t i = at + 2000; i < at + 2100; ++i)
             good[i] = static_cast<char>(~good[i]);
         return good;
     },
     true, "data/random.bin"},
};

class DamagedArchive : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedArchive, ClearErrorNoCrash)
{
    const DamageCase& c = GetParam();
    TempDir tmp;
    std::string good = GoodArchive(tmp);
    ASSERT_FALSE(good.empty());
    const std::string archive = tmp / "bad.zip";
    WriteFile(archive, c.damage(good));

    CommandResult list = RunCli({"list", archive});
    ASSERT_EQ(list.signal, 0) << list.Describe();
    if (c.damaged) {
        // Every command does what it can and says the damage.
        EXPECT_EQ(list.exitCode, 1) << list.Describe();
        EXPECT_FALSE(list.out.empty()) << list.Describe();
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"list", archive}, {"test", archive}, {"extract", "--full-path", archive, tmp / "dest"}}) {
            CommandResult r = RunCli(args);
            EXPECT_EQ(r.exitCode, 1) << args[0] << "\n" << r.Describe();
            EXPECT_NE(r.err.find("The archive is damaged: "), std::string::npos) << args[0] << "\n" << r.err;
        }
        EXPECT_EQ(ReadFile(tmp / "dest/hello.txt"), ReadFile(tmp / "src/hello.txt"));
        return;
    }
    if (!c.listMayWork || list.exitCode != 0) {
        EXPECT_EQ(list.exitCode, 2) << list.Describe();
        EXPECT_NE(list.err.find("cannot open archive"), std::string::npos) << list.err;
    }
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"test", archive}, {"extract", "--full-path", archive, tmp / "dest"}}) {
        CommandResult r = RunCli(args);
        ASSERT_EQ(r.signal, 0) << args[0] << "\n" << r.Describe();
        if (c.failsEntry) {
            EXPECT_EQ(r.exitCode, 1) << args[0] << "\n" << r.Describe();
            EXPECT_NE(r.err.find(std::string(c.failsEntry) + ": "), std::string::npos) << args[0] << "\n" << r.err;
        } else if (c.listMayWork && list.exitCode == 0) {
            // A recovered archive may test good; a failure is named.
            EXPECT_TRUE(r.exitCode <= 2) << args[0] << "\n" << r.Describe();
            EXPECT_TRUE(r.exitCode == 0 || !r.err.empty()) << args[0];
        } else {
            EXPECT_EQ(r.exitCode, 2) << args[0] << "\n" << r.Describe();
            EXPECT_FALSE(r.err.empty()) << args[0];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedArchive, ::testing::ValuesIn(damageCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
