// kestrune-cli add --aes and --encoding NAME of list, test and extract.
#include "Cp866ArchiveScript.h"
#include "CliHarness.h"
#include "TempTree.h"

#include <gtest/gtest.h>

namespace {

TEST(CliAes, AddWithAesMakesAes256EntriesThatReadBack)
{
    TempDir tmp;
    WriteFile(tmp / "a.txt", std::string(5000, 'a'));
    WriteFile(tmp / "b.bin", PseudoRandomBytes(70000, 4));
    const std::string archive = tmp / "aes.zip";
    CommandResult add = RunCli({"add", "--password-stdin", "--aes", archive, tmp / "a.txt", tmp / "b.bin"}, "pass\n");
    ASSERT_TRUE(add.Exited(0)) << add.Describe();
    CommandResult test = RunCli({"test", "--password-stdin", archive}, "pass\n");
    EXPECT_TRUE(test.Exited(0)) << test.Describe();
    CommandResult wrong = RunCli({"test", "--password-stdin", archive}, "Pass\n");
    EXPECT_TRUE(wrong.Exited(1)) << wrong.Describe();
    CommandResult extract = RunCli({"extract", "--password-stdin", archive, tmp / "out"}, "pass\n");
    ASSERT_TRUE(extract.Exited(0)) << extract.Describe();
    EXPECT_EQ(ReadFile(tmp / "out/b.bin"), PseudoRandomBytes(70000, 4));
    if (HaveProgram("7zz")) {
        CommandResult peer = RunShell("7zz t -bd -ppass '" + archive + "' && 7zz l -slt '" + archive + "'");
        EXPECT_TRUE(peer.Exited(0)) << peer.Describe();
        EXPECT_NE(peer.out.find("Method = AES-256"), std::string::npos) << peer.out;
    }
}

TEST(CliAes, AesWithoutAPasswordIsAUsageError)
{
    TempDir tmp;
    WriteFile(tmp / "a.txt", "a");
    CommandResult add = RunCli({"add", "--aes", tmp / "x.zip", tmp / "a.txt"});
    EXPECT_TRUE(add.Exited(2)) << add.Describe();
    EXPECT_NE(add.err.find("--password-stdin"), std::string::npos) << add.err;
}

// Names in CP866 with the UTF-8 flag off, made on an MS-DOS host.
std::string MakeCp866Archive(const TempDir& tmp)
{
    const std::string archive = tmp / "cp866.zip";
    CommandResult made = RunPython(kCp866ArchiveScript, {archive});
    EXPECT_TRUE(made.Exited(0)) << made.Describe();
    return archive;
}

TEST(CliEncoding, ListTestAndExtractDecodeNamesWithTheChosenCharacterSet)
{
    if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
    TempDir tmp;
    const std::string archive = MakeCp866Archive(tmp);
    CommandResult plain = RunCli({"list", archive});
    ASSERT_TRUE(plain.Exited(0)) << plain.Describe();
    EXPECT_EQ(ParseList(plain.out).Names().front().find("Привет"), std::string::npos);

    CommandResult list = RunCli({"list", "--encoding", "CP866", archive});
    ASSERT_TRUE(list.Exited(0)) << list.Describe();
    EXPECT_EQ(ParseList(list.out).Names(), (std::vector<std::string>{"Привет.txt", "папка/файл.txt"}));
    CommandResult test = RunCli({"test", "--encoding", "cp866", archive});
    EXPECT_TRUE(test.Exited(0)) << test.Describe();
    CommandResult extract = RunCli({"extract", "--full-path", "--encoding", "CP866", archive, tmp / "out", "папка"});
    ASSERT_TRUE(extract.Exited(0)) << extract.Describe();
    EXPECT_EQ(ReadFile(tmp / "out/папка/файл.txt"), "папка/файл.txt");
}

TEST(CliEncoding, DeleteAndEntryCommentNameEntriesAsListedWithTheCharacterSet)
{
    if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
    TempDir tmp;
    const std::string archive = MakeCp866Archive(tmp);
    CommandResult unnamed = RunCli({"delete", archive, "Привет.txt"});
    EXPECT_TRUE(unnamed.Exited(2)) << unnamed.Describe();

    CommandResult set = RunCli({"comment", "--encoding", "CP866", archive, "--entry", "папка/файл.txt", "--set", "note"});
    ASSERT_TRUE(set.Exited(0)) << set.Describe();
    CommandResult shown = RunCli({"comment", "--encoding", "CP866", archive, "--entry", "папка/файл.txt"});
    ASSERT_TRUE(shown.Exited(0)) << shown.Describe();
    EXPECT_EQ(shown.out, "note\n");

    CommandResult del = RunCli({"delete", "--encoding", "CP866", archive, "Привет.txt"});
    ASSERT_TRUE(del.Exited(0)) << del.Describe();
    CommandResult list = RunCli({"list", "--encoding", "CP866", archive});
    ASSERT_TRUE(list.Exited(0)) << list.Describe();
    EXPECT_EQ(ParseList(list.out).Names(), (std::vector<std::string>{"папка/файл.txt"}));
    // The stored bytes are kept: a peer still reads the CP866 name.
    CommandResult peer = RunPython("import sys, zipfile\n"
                                   "z = zipfile.ZipFile(sys.argv[1], metadata_encoding='cp866')\n"
                                   "print([(i.filename, i.comment.decode()) for i in z.infolist()])",
                                   {archive});
    if (peer.Exited(0)) EXPECT_EQ(peer.out, "[('папка/файл.txt', 'note')]\n");
}

TEST(CliEncoding, UnknownCharacterSetStopsTheCommand)
{
    TempDir tmp;
    WriteFile(tmp / "a.txt", "a");
    ASSERT_TRUE(RunCli({"add", tmp / "x.zip", tmp / "a.txt"}).Exited(0));
    CommandResult list = RunCli({"list", "--encoding", "NO-SUCH-SET", tmp / "x.zip"});
    EXPECT_TRUE(list.Exited(2)) << list.Describe();
    EXPECT_NE(list.err.find("unknown encoding 'NO-SUCH-SET'"), std::string::npos) << list.err;
}

} // namespace
