// kestrune-cli test on archives whose records are damaged: wrong end records are read, and the damage is
// said in one line with exit status 1; a local header contradicting the central directory fails its entry.
#include "CliHarness.h"
#include "TempTree.h"
#include "ZipBytes.h"

#include <gtest/gtest.h>

namespace {

ZipBytesArchive TwoFiles()
{
    ZipBytesArchive a;
    a.entries = {{"a.txt", "alpha"}, {"b.txt", "beta"}};
    return a;
}

TEST(CliDamagedRecords, WrongEndRecordIsDamageAndEveryEntryIsTested)
{
    ZipBytesArchive a = TwoFiles();
    a.statedCount = 5;
    a.statedDirectorySize = 900;
    TempDir tmp;
    WriteFile(tmp / "a.zip", BuildZipBytes(a));
    CommandResult test = RunCli({"test", tmp / "a.zip"});
    EXPECT_TRUE(test.Exited(1)) << test.Describe();
    EXPECT_NE(test.err.find("kestrune-cli: The archive is damaged: the end record states 5 entries; the central "
                            "directory holds 2; and the end record states a central directory of 900 bytes"),
              std::string::npos) << test.err;
    EXPECT_EQ(test.err.find("a.txt"), std::string::npos) << "every entry tests good: " << test.err;
    CommandResult extract = RunCli({"extract", tmp / "a.zip", tmp / "out"});
    EXPECT_TRUE(extract.Exited(1)) << extract.Describe();
    EXPECT_EQ(ReadFile(tmp / "out/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(tmp / "out/b.txt"), "beta");
}

TEST(CliDamagedRecords, ContradictingLocalHeaderFailsItsEntryOnly)
{
    ZipBytesArchive a = TwoFiles();
    a.entries[1].localCrc = 0xFFFFFFFF;
    TempDir tmp;
    WriteFile(tmp / "a.zip", BuildZipBytes(a));
    CommandResult test = RunCli({"test", tmp / "a.zip"});
    EXPECT_TRUE(test.Exited(1)) << test.Describe();
    EXPECT_NE(test.err.find("b.txt: "), std::string::npos) << test.err;
    EXPECT_EQ(test.err.find("a.txt"), std::string::npos) << test.err;
    CommandResult extract = RunCli({"extract", tmp / "a.zip", tmp / "out"});
    EXPECT_TRUE(extract.Exited(0)) << extract.Describe();
    EXPECT_EQ(ReadFile(tmp / "out/b.txt"), "beta");
}

} // namespace
