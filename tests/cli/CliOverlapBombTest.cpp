// kestrune-cli on the overlapped-files bomb family: test and extract end with the overlap error for every
// record sharing data, and the entry that owns the data still reads.
#include "CliHarness.h"
#include "OverlapBombs.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

constexpr size_t kZeros = 8u << 20;
constexpr int kCopies = 2000;
const char* const kOverlap = "overlaps another entry";

TEST(CliOverlapBomb, RepeatedRecordFailsEveryCopyPastTheSecond)
{
    TempDir tmp;
    const std::string archive = tmp / "bomb.zip";
    WriteFile(archive, crafted::RepeatedRecord("bomb.bin", kZeros, kCopies));

    CommandResult test = RunCli({"test", archive});
    EXPECT_TRUE(test.Exited(1)) << test.Describe();
    EXPECT_EQ(Count(test.err, kOverlap), size_t(kCopies - 2)) << test.err.substr(0, 2000);

    CommandResult extract = RunCli({"extract", "--overwrite", archive, tmp / "out"});
    EXPECT_TRUE(extract.Exited(1)) << extract.Describe();
    EXPECT_EQ(Count(extract.err, kOverlap), size_t(kCopies - 2)) << extract.err.substr(0, 2000);
    // The two copies that may share the data are written, the second under its numbered name.
    EXPECT_EQ(ReadFile(tmp / "out/bomb.bin"), crafted::RepeatedContent(kZeros));
    EXPECT_EQ(ReadFile(tmp / "out/bomb (2).bin"), crafted::RepeatedContent(kZeros));
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp / "out"), fs::directory_iterator()), 2);
}

TEST(CliOverlapBomb, QuotedLocalHeadersLeaveTheKernelOwner)
{
    TempDir tmp;
    const std::string archive = tmp / "bomb.zip";
    constexpr int kFiles = 300;
    WriteFile(archive, crafted::QuotedOverlap(kFiles, kZeros));
    CommandResult test = RunCli({"test", archive});
    EXPECT_TRUE(test.Exited(1)) << test.Describe();
    EXPECT_EQ(Count(test.err, kOverlap), size_t(kFiles - 1)) << test.err.substr(0, 2000);
    EXPECT_EQ(test.err.find("f100299: "), std::string::npos) << "the last entry owns its data";
    if (HaveProgram("python3")) {
        // Python reads each entry on its own: the bomb is sound apart from the overlap.
        CommandResult peer = RunPython("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\n"
                                       "print(len(z.read('f100299')), len(z.infolist()))",
                                       {archive});
        EXPECT_EQ(peer.out, std::to_string(kZeros) + " " + std::to_string(kFiles) + "\n") << peer.Describe();
    }
}

} // namespace
