// Adding under a name the archive holds replaces that entry, and the space it held is closed up.
#include "CommandRunner.h"
#include "TempTree.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <vector>

namespace {

// Every entry in directory order as name and content (a name held twice shows twice).
std::vector<std::pair<std::string, std::string>> Entries(const std::string& path)
{
    CZipEngine zip;
    zip.Open(path, CZipEngine::zipOpenReadOnly);
    std::vector<std::pair<std::string, std::string>> out;
    for (uint32_t i = 0; i < zip.GetEntryCount(); ++i) {
        EntryInfo info;
        zip.GetEntryInfo(i, info);
        std::vector<uint8_t> data;
        // A failed read is reported but the entry is still listed, so the comparison in the caller
        // shows the whole archive.
        EXPECT_TRUE(zip.ExtractEntryToMemory(i, data)) << info.fileName;
        out.emplace_back(info.fileName, std::string(data.begin(), data.end()));
    }
    return out;
}

uint64_t SizeOf(const std::string& path) { return std::filesystem::file_size(path); }

// Adds the files in one session, by default to an archive that exists. The false leaves the
// folders out of the stored name, which is how files from different folders meet under one name. A
// failed assertion leaves this helper, not the test that called it.
void Add(const std::string& archive, const std::vector<std::string>& files, int mode = CZipEngine::zipOpen)
{
    CZipEngine zip;
    zip.Open(archive, mode);
    for (const std::string& f : files) ASSERT_TRUE(zip.AddFile(f, 6, false)) << f;
    zip.Close();
}

using Listing = std::vector<std::pair<std::string, std::string>>;

} // namespace

TEST(ReplaceOnAdd, NewDataTakesTheNamesPlaceAndItsSpaceIsClosedUp)
{
    TempDir dir;
    // Random bytes hardly shrink, so if the old data were left behind the archive would be some
    // 40000 bytes too large.
    WriteFile(dir / "old/a.txt", PseudoRandomBytes(40000, 1));
    WriteFile(dir / "old/b.txt", "b stays");
    WriteFile(dir / "new/a.txt", "the new a");
    WriteFile(dir / "new/c.txt", "c is new");
    Add(dir / "r.zip", {dir / "old/a.txt", dir / "old/b.txt"}, CZipEngine::zipCreate);
    Add(dir / "r.zip", {dir / "new/a.txt", dir / "new/c.txt"});

    // The old a.txt stood first, but its replacement is appended, so b.txt moves to the front.
    EXPECT_EQ(Entries(dir / "r.zip"), (Listing{{"b.txt", "b stays"}, {"a.txt", "the new a"}, {"c.txt", "c is new"}}));
    // Made in one go, the same three entries take exactly as many bytes: no gap is left behind.
    Add(dir / "fresh.zip", {dir / "old/b.txt", dir / "new/a.txt", dir / "new/c.txt"}, CZipEngine::zipCreate);
    EXPECT_EQ(SizeOf(dir / "r.zip"), SizeOf(dir / "fresh.zip"));
    if (HaveProgram("unzip")) {
        const CommandResult r = RunCommand({"unzip", "-t", dir / "r.zip"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
    }
}

TEST(ReplaceOnAdd, OneRunAddingTheSameNameTwiceKeepsTheLast)
{
    TempDir dir;
    WriteFile(dir / "x/same.txt", "first");
    WriteFile(dir / "y/same.txt", "second");
    WriteFile(dir / "z/same.txt", "third");
    CZipEngine zip;
    zip.Open(dir / "r.zip", CZipEngine::zipCreate);
    // The file exists on disk, but what counts is the archive's directory, which is still empty.
    EXPECT_FALSE(zip.WouldReplace(dir / "x/same.txt", false));
    ASSERT_TRUE(zip.AddFile(dir / "x/same.txt", 6, false));
    // The first file was added in this same session, so the answer must take in entries that no
    // Close has finished yet.
    EXPECT_TRUE(zip.WouldReplace(dir / "y/same.txt", false));
    EXPECT_FALSE(zip.WouldReplace(dir / "y/same.txt", true)); // stored with its folders, the name differs
    ASSERT_TRUE(zip.AddFile(dir / "y/same.txt", 6, false));
    EXPECT_EQ(zip.GetEntryCount(), 1u); // the directory never shows two of one name
    // The entry replaced here is itself a replacement made in this session.
    ASSERT_TRUE(zip.AddFile(dir / "z/same.txt", 6, false));
    zip.Close();
    EXPECT_EQ(Entries(dir / "r.zip"), (Listing{{"same.txt", "third"}}));
}

TEST(ReplaceOnAdd, DuplicatesMadeElsewhereAllGiveWayAndBytesInFrontStay)
{
    if (!HaveProgram("python3")) GTEST_SKIP() << "python3 makes the archive with a name twice";
    TempDir dir;
    // A stub in front, then an archive holding "dup.txt" twice around another entry.
    const CommandResult made = RunCommand({"python3", "-c",
        "import sys, zipfile, warnings\n"
        "warnings.simplefilter('ignore')\n"
        "open(sys.argv[1], 'wb').write(b'#!stub bytes\\n' * 10)\n"
        "with zipfile.ZipFile(sys.argv[1], 'a') as z:\n"
        "    z.writestr('dup.txt', 'one ' * 500)\n"
        "    z.writestr('keep.txt', 'kept')\n"
        "    z.writestr('dup.txt', 'two')\n",
        dir / "d.zip"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // Reading does not merge the two copies, so the replacement below has two entries to remove.
    EXPECT_EQ(Entries(dir / "d.zip").size(), 3u); // both copies stay reachable until replaced

    WriteFile(dir / "in/dup.txt", "three");
    Add(dir / "d.zip", {dir / "in/dup.txt"});
    EXPECT_EQ(Entries(dir / "d.zip"), (Listing{{"keep.txt", "kept"}, {"dup.txt", "three"}}));
    // The stub is this 13-byte line ten times over. Closing up the space of the removed entries
    // must not shift or cut what lies before the first of them.
    EXPECT_EQ(ReadFile(dir / "d.zip").substr(0, 13), "#!stub bytes\n");
    if (HaveProgram("unzip")) {
        const CommandResult r = RunCommand({"unzip", "-t", dir / "d.zip"});
        // The message is checked and not the exit code, because unzip also exits with a non-zero
        // code for mere warnings.
        EXPECT_NE(r.out.find("No errors detected"), std::string::npos) << r.out;
    }
}

TEST(ReplaceOnAdd, AnAbandonedAddKeepsTheOldEntry)
{
    TempDir dir;
    WriteFile(dir / "old/a.txt", "old a");
    WriteFile(dir / "new/a.txt", "new a");
    Add(dir / "r.zip", {dir / "old/a.txt"}, CZipEngine::zipCreate);
    {
        CZipEngine zip;
        zip.Open(dir / "r.zip");
        // The add itself succeeds, so the old entry's survival rests on how the session is closed.
        ASSERT_TRUE(zip.AddFile(dir / "new/a.txt", 6, false));
        // Abandoning must bring back both the directory and the data of the replaced entry. The
        // engine is gone at the end of this block, before the archive is opened again to check.
        zip.Close(CZipEngine::afterAbandon);
    }
    EXPECT_EQ(Entries(dir / "r.zip"), (Listing{{"a.txt", "old a"}}));
}
