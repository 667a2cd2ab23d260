// kestrune-cli's own behaviour: help, argument errors, list format, name resolution, overwrite, passwords.
#include "CliHarness.h"
#include "SourceTree.h"
#include "TempTree.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string Crc32Hex(const std::string& bytes)
{
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lx", crc);
    return hex;
}

// An archive of the source tree; the fixture of most cases below.
class CliOnArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeSourceTree(src);
        CommandResult r = RunCli({"add", "--folder", src, archive});
        ASSERT_TRUE(r.Exited(0)) << r.Describe();
    }
    TempDir tmp;
    const std::string src = tmp / "src", archive = tmp / "a.zip", dest = tmp / "dest";
};

TEST(CliHelp, OverviewAndEveryCommandExplainThemselves)
{
    CommandResult overview = RunCli({"--help"});
    ASSERT_TRUE(overview.Exited(0)) << overview.Describe();
    // Other formats are read, ZIP is written: the overview's first words say both.
    EXPECT_NE(overview.out.find("Lists, tests and extracts ZIP archives and, read-only, tar"), std::string::npos)
        << overview.out;
    EXPECT_NE(overview.out.find("Writes ZIP"), std::string::npos) << overview.out;
    for (const char* command : {"list", "test", "extract", "add", "delete", "comment", "convert"}) {
        EXPECT_NE(overview.out.find(std::string("kestrune-cli ") + command), std::string::npos) << command;
        CommandResult help = RunCli({command, "--help"});
        EXPECT_TRUE(help.Exited(0)) << help.Describe();
        EXPECT_NE(help.out.find(std::string("Usage: kestrune-cli ") + command), std::string::npos) << help.out;
    }
}

TEST(CliArguments, BadArgumentsExitTwoWithAMessage)
{
    TempDir tmp;
    WriteFile(tmp / "f.txt", "f");
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"frobnicate"},
        {"list"},
        {"list", tmp / "a.zip", "extra"},
        {"extract", tmp / "a.zip"},
        {"add", tmp / "a.zip"},
        {"add", "--level", "11", tmp / "a.zip", tmp / "f.txt"},
        {"add", "--level", tmp / "a.zip", tmp / "f.txt"},
        {"add", "--bogus", tmp / "a.zip", tmp / "f.txt"},
        {"add", tmp / "a.zip", tmp / "missing.txt"},
        {"add", "--folder", tmp / "f.txt", tmp / "a.zip"},
        {"delete", tmp / "a.zip"},
        {"list", tmp / "missing.zip"},
        {"list", tmp.Path()},
    };
    for (const auto& args : bad) {
        CommandResult r = RunCli(args);
        EXPECT_TRUE(r.Exited(2)) << (args.empty() ? "" : args[0]) << " " << r.Describe();
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_FALSE(fs::exists(tmp / "a.zip")) << "a refused add must not create the archive";
}

TEST_F(CliOnArchive, ListPrintsSizePackedCrcAndNameInIndexOrder)
{
    CommandResult stored = RunCli({"add", "--level", "0", tmp / "s.zip", src + "/hello.txt", src + "/data/empty.txt"});
    ASSERT_TRUE(stored.Exited(0)) << stored.Describe();
    CommandResult list = RunCli({"list", tmp / "s.zip"});
    ASSERT_TRUE(list.Exited(0)) << list.Describe();
    std::string hello = ReadFile(src + "/hello.txt");
    EXPECT_EQ(list.out, std::to_string(hello.size()) + "\t" + std::to_string(hello.size()) + "\t" + Crc32Hex(hello) +
                            "\thello.txt\n0\t0\t00000000\tempty.txt\n");

    CommandResult full = RunCli({"list", archive});
    ListedArchive listed = ParseList(full.out);
    ASSERT_TRUE(listed.ok);
    bool sawFolder = false;
    for (const auto& entry : listed.entries) {
        EXPECT_EQ(entry.name.find('\\'), std::string::npos);
        if (entry.name == "data/deep/nested/") {
            sawFolder = true;
        } else if (entry.name.back() != '/') {
            std::string bytes = ReadFile(src + "/" + entry.name);
            EXPECT_EQ(entry.size, bytes.size()) << entry.name;
            EXPECT_EQ(entry.crc, std::stoul(Crc32Hex(bytes), nullptr, 16)) << entry.name;
        }
    }
    EXPECT_TRUE(sawFolder);
}

TEST_F(CliOnArchive, ExtractNamedEntriesAndFolders)
{
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> expected; // files under dest (full path)
    };
    const Case cases[] = {
        {{"hello.txt"}, {"hello.txt"}},
        {{"data/deep"}, {"data/deep/nested/n.txt"}},
        {{"data/deep/"}, {"data/deep/nested/n.txt"}},
        {{"data/deep/nested/n.txt", "hello.txt", "hello.txt"}, {"data/deep/nested/n.txt", "hello.txt"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(dest);
        std::vector<std::string> args{"extract", "--full-path", archive, dest};
        args.insert(args.end(), c.names.begin(), c.names.end());
        CommandResult r = RunCli(args);
        ASSERT_TRUE(r.Exited(0)) << r.Describe();
        std::vector<std::string> files;
        for (const auto& [name, bytes] : SnapshotTree(dest))
            if (name.back() != '/') {
                files.push_back(name);
                EXPECT_EQ(bytes, ReadFile(src + "/" + name));
            }
        EXPECT_EQ(files, c.expected) << c.names[0];
    }
}

TEST_F(CliOnArchive, UnknownNameDoesNothing)
{
    std::string before = ReadFile(archive);
    CommandResult extract = RunCli({"extract", archive, dest, "hello.txt", "nope.txt"});
    EXPECT_TRUE(extract.Exited(2)) << extract.Describe();
    EXPECT_NE(extract.err.find("nope.txt"), std::string::npos);
    EXPECT_FALSE(fs::exists(dest));
    CommandResult del = RunCli({"delete", archive, "hello.txt", "data/nope/"});
    EXPECT_TRUE(del.Exited(2)) << del.Describe();
    EXPECT_EQ(ReadFile(archive), before);
}

TEST_F(CliOnArchive, ExistingFileIsKeptUnlessOverwriting)
{
    WriteFile(dest + "/hello.txt", "mine");
    CommandResult keep = RunCli({"extract", archive, dest, "hello.txt"});
    EXPECT_TRUE(keep.Exited(0)) << keep.Describe();
    EXPECT_NE(keep.err.find("kept"), std::string::npos) << keep.err;
    EXPECT_EQ(ReadFile(dest + "/hello.txt"), "mine");
    CommandResult replace = RunCli({"extract", "--overwrite", archive, dest, "hello.txt"});
    EXPECT_TRUE(replace.Exited(0)) << replace.Describe();
    EXPECT_EQ(ReadFile(dest + "/hello.txt"), ReadFile(src + "/hello.txt"));
}

TEST_F(CliOnArchive, AddUnderANameAlreadyThereReplacesTheEntry)
{
    const std::string again = src + "/again/hello.txt";
    WriteFile(again, "hello, replaced");
    const size_t before = ParseList(RunCli({"list", archive}).out).entries.size();
    CommandResult add = RunCli({"add", archive, again});
    ASSERT_TRUE(add.Exited(0)) << add.Describe();
    const std::vector<std::string> names = ParseList(RunCli({"list", archive}).out).Names();
    EXPECT_EQ(names.size(), before);
    EXPECT_EQ(std::count(names.begin(), names.end(), "hello.txt"), 1);
    ASSERT_TRUE(RunCli({"extract", archive, dest, "hello.txt"}).Exited(0));
    EXPECT_EQ(ReadFile(dest + "/hello.txt"), "hello, replaced");
    if (HaveProgram("unzip")) {
        CommandResult peer = RunCommand({"unzip", "-t", archive});
        EXPECT_TRUE(peer.Exited(0)) << peer.Describe();
    }
}

// Folders named as PATHs keep their names and trees: two files of one name in different subfolders are two
// entries, not one replacing the other. Items from different folders are each stored below their own.
TEST(CliAddItems, FoldersKeepTheirNameAndTree)
{
    TempDir tmp;
    WriteFile(tmp / "top/x.txt", "top x");
    WriteFile(tmp / "top/sub/x.txt", "sub x");
    WriteFile(tmp / "top/sub/deeper/y.txt", "y");
    WriteFile(tmp / "other/z.txt", "z");
    const std::string archive = tmp / "a.zip";
    CommandResult add = RunCli({"add", archive, tmp / "top", tmp / "other/z.txt"});
    ASSERT_TRUE(add.Exited(0)) << add.Describe();
    std::vector<std::string> names = ParseList(RunCli({"list", archive}).out).Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"top/", "top/sub/", "top/sub/deeper/", "top/sub/deeper/y.txt",
                                               "top/sub/x.txt", "top/x.txt", "z.txt"}));
    const std::string dest = tmp / "dest";
    ASSERT_TRUE(RunCli({"extract", "--full-path", archive, dest}).Exited(0));
    EXPECT_EQ(ReadFile(dest + "/top/x.txt"), "top x");
    EXPECT_EQ(ReadFile(dest + "/top/sub/x.txt"), "sub x");
}

// Two items of one name from different folders would be one entry: refused before anything is written,
// unless whole paths keep them apart.
TEST(CliAddItems, ItemsOfOneNameFromDifferentFoldersAreRefused)
{
    TempDir tmp;
    WriteFile(tmp / "a/x.txt", "a");
    WriteFile(tmp / "b/x.txt", "b");
    const std::string archive = tmp / "a.zip";
    CommandResult refused = RunCli({"add", archive, tmp / "a/x.txt", tmp / "b/x.txt"});
    EXPECT_TRUE(refused.Exited(2)) << refused.Describe();
    EXPECT_NE(refused.err.find("--full-path"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(archive));

    // The same file named twice, one way and another, is one item.
    CommandResult twice = RunCli({"add", archive, tmp / "a/x.txt", tmp / "b/../a/x.txt"});
    ASSERT_TRUE(twice.Exited(0)) << twice.Describe();
    EXPECT_EQ(ParseList(RunCli({"list", archive}).out).Names(), std::vector<std::string>{"x.txt"});

    fs::remove(archive);
    CommandResult full = RunCli({"add", "--full-path", archive, tmp / "a/x.txt", tmp / "b/x.txt"});
    ASSERT_TRUE(full.Exited(0)) << full.Describe();
    EXPECT_EQ(ParseList(RunCli({"list", archive}).out).entries.size(), 2u);
}

// A file and a folder of one name cannot both be extracted: an item that would make the archive hold them
// (against what it holds already or what the same add stored first) is left out and named, exit 1; the
// archive still extracts whole.
TEST(CliAddItems, AFileAndAFolderOfOneNameAreNeverStored)
{
    TempDir tmp;
    WriteFile(tmp / "tree/a/x.txt", "x");
    WriteFile(tmp / "tree/b/deep/y.txt", "y");
    WriteFile(tmp / "files/a", "file a");
    WriteFile(tmp / "files/b/deep", "file deep");
    WriteFile(tmp / "files/c", "file c");
    WriteFile(tmp / "more/c/z.txt", "z");
    const std::string archive = tmp / "a.zip";
    ASSERT_TRUE(RunCli({"add", "--folder", tmp / "tree", archive}).Exited(0));

    // Files named like folders the archive holds, with or without a folder entry of their own.
    CommandResult files = RunCli({"add", "--folder", tmp / "files", archive});
    EXPECT_TRUE(files.Exited(1)) << files.Describe();
    EXPECT_NE(files.err.find(tmp / "files/a: the archive holds 'a/'"), std::string::npos) << files.err;
    EXPECT_NE(files.err.find(tmp / "files/b/deep: the archive holds 'b/deep/'"), std::string::npos) << files.err;
    std::vector<std::string> names = ParseList(RunCli({"list", archive}).out).Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "a"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "b/deep"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "c"), 1); // no clash: added

    // A folder whose name the archive holds as a file, and everything below it.
    CommandResult folder = RunCli({"add", "--folder", tmp / "more", archive});
    EXPECT_TRUE(folder.Exited(1)) << folder.Describe();
    EXPECT_NE(folder.err.find("the archive holds 'c'"), std::string::npos) << folder.err;
    names = ParseList(RunCli({"list", archive}).out).Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "c/z.txt"), 0);

    CommandResult extract = RunCli({"extract", "--full-path", archive, tmp / "dest"});
    EXPECT_TRUE(extract.Exited(0)) << extract.Describe();
    EXPECT_EQ(ReadFile(tmp / "dest/a/x.txt"), "x");
    EXPECT_EQ(ReadFile(tmp / "dest/c"), "file c");
}

TEST_F(CliOnArchive, DeleteFolderRemovesItsSubtree)
{
    CommandResult del = RunCli({"delete", archive, "data"});
    ASSERT_TRUE(del.Exited(0)) << del.Describe();
    CommandResult list = RunCli({"list", archive});
    for (const std::string& name : ParseList(list.out).Names())
        EXPECT_NE(name.rfind("data/", 0), 0u) << name;
    EXPECT_NE(list.out.find("\temptydir/"), std::string::npos) << list.Describe();
}

TEST(CliPasswords, EncryptedEntriesNeedTheRightPassword)
{
    TempDir tmp;
    const std::string archive = tmp / "p.zip", dest = tmp / "dest";
    MakeSourceTree(tmp / "src");
    CommandResult add = RunCli({"add", "--password-stdin", archive, tmp / "src/hello.txt", tmp / "src/data/random.bin"},
                               "right\n");
    ASSERT_TRUE(add.Exited(0)) << add.Describe();

    CommandResult wrong = RunCli({"extract", "--password-stdin", archive, dest}, "wrong\n");
    EXPECT_TRUE(wrong.Exited(1)) << wrong.Describe();
    EXPECT_NE(wrong.err.find("random.bin: "), std::string::npos) << wrong.err;
    EXPECT_FALSE(fs::exists(dest + "/random.bin")) << "a wrong password must leave no partial file";

    CommandResult wrongTest = RunCli({"test", "--password-stdin", archive}, "wrong\n");
    EXPECT_TRUE(wrongTest.Exited(1)) << wrongTest.Describe();

    // No terminal and no --password-stdin: the encrypted entries are skipped and named.
    CommandResult none = RunCommand({"setsid", KESTRUNE_CLI, "extract", archive, tmp / "none"});
    EXPECT_TRUE(none.Exited(1)) << none.Describe();
    EXPECT_NE(none.err.find("no password given"), std::string::npos) << none.err;

    CommandResult right = RunCli({"extract", "--password-stdin", archive, dest}, "right\n");
    ASSERT_TRUE(right.Exited(0)) << right.Describe();
    EXPECT_EQ(ReadFile(dest + "/random.bin"), ReadFile(tmp / "src/data/random.bin"));
    CommandResult test = RunCli({"test", "--password-stdin", archive}, "right\n");
    EXPECT_TRUE(test.Exited(0)) << test.Describe();
}

TEST_F(CliOnArchive, CommentShowAndSet)
{
    CommandResult empty = RunCli({"comment", archive});
    ASSERT_TRUE(empty.Exited(0)) << empty.Describe();
    EXPECT_EQ(empty.out, "");
    ASSERT_TRUE(RunCli({"comment", archive, "--set", "line one\nline two"}).Exited(0));
    ASSERT_TRUE(RunCli({"comment", archive, "--entry", "data/deep/nested/n.txt", "--set", "nested"}).Exited(0));
    EXPECT_EQ(RunCli({"comment", archive}).out, "line one\nline two\n");
    EXPECT_EQ(RunCli({"comment", archive, "--entry", "data/deep/nested/n.txt"}).out, "nested\n");
    CommandResult unknown = RunCli({"comment", archive, "--entry", "nope", "--set", "x"});
    EXPECT_TRUE(unknown.Exited(2)) << unknown.Describe();
    CommandResult test = RunCli({"test", archive});
    EXPECT_TRUE(test.Exited(0)) << test.Describe();
}

} // namespace
