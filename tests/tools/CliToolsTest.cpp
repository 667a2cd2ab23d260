// kestrune-cli's tool commands: report, sfx and backup explain themselves, run, and fail with the reason.
#include "CliHarness.h"
#include "SourceTree.h"
#include "TempTree.h"

#include "DownloadTime.h"
#include "ZipException.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(CliTools, CommandsAreListedAndExplainThemselves)
{
    CommandResult overview = RunCli({"--help"});
    ASSERT_TRUE(overview.Exited(0)) << overview.Describe();
    for (const char* command : {"report", "sfx", "backup"}) {
        EXPECT_NE(overview.out.find(std::string("kestrune-cli ") + command + " "), std::string::npos) << command;
        CommandResult help = RunCli({command, "--help"});
        EXPECT_TRUE(help.Exited(0)) << help.Describe();
        EXPECT_NE(help.out.find(std::string("Usage: kestrune-cli ") + command), std::string::npos) << help.out;
    }
}

TEST(CliTools, ReportWritesThePageOrSaysWhyNot)
{
    TempDir tmp;
    MakeSourceTree(tmp / "src");
    ASSERT_TRUE(RunCli({"add", "--folder", tmp / "src", tmp / "a.zip"}).Exited(0));

    CommandResult ok = RunCli({"report", tmp / "a.zip", tmp / "list.htm"});
    ASSERT_TRUE(ok.Exited(0)) << ok.Describe();
    const std::string page = ReadFile(tmp / "list.htm");
    EXPECT_EQ(page.rfind("<html><head>", 0), 0u);
    EXPECT_NE(page.find(">n.txt</td>"), std::string::npos);
    EXPECT_NE(page.find(">data/deep/nested/ </td>"), std::string::npos);
    EXPECT_EQ(page.find('\n'), std::string::npos);

    const std::vector<std::vector<std::string>> bad = {
        {"report", tmp / "a.zip"},
        {"report", tmp / "missing.zip", tmp / "x.htm"},
        {"report", tmp / "a.zip", tmp / "no/such/x.htm"},
        {"sfx", tmp / "a.zip"},
        {"backup", tmp / "src"},
    };
    for (const auto& args : bad) {
        CommandResult r = RunCli(args);
        EXPECT_TRUE(r.Exited(2)) << args[0] << " " << r.Describe();
        EXPECT_FALSE(r.err.empty());
    }
    CommandResult missing = RunCli({"report", tmp / "a.zip", tmp / "no/such/x.htm"});
    EXPECT_NE(missing.err.find(tmp / "no/such/x.htm was not found."), std::string::npos) << missing.err;
}

// A tool's output aimed at the archive it reads, by any path to that file, is refused and the archive kept
// byte for byte; the same output elsewhere is written.
TEST(CliTools, OutputOntoTheArchiveBeingReadIsRefused)
{
    TempDir tmp;
    MakeSourceTree(tmp / "src");
    const std::string archive = tmp / "a.zip";
    ASSERT_TRUE(RunCli({"add", "--folder", tmp / "src", archive}).Exited(0));
    fs::create_symlink(archive, tmp / "link.zip");
    fs::create_hard_link(archive, tmp / "hard.zip");
    fs::create_directories(tmp / "sub");
    const std::string before = ReadFile(archive);
    const std::string refused = CZipException::ErrorText(CZipException::outputIsInput);

    for (const char* command : {"report", "sfx"}) {
        for (const std::string& target :
             {archive, tmp / "link.zip", tmp / "hard.zip", tmp / "sub/../a.zip"}) {
            SCOPED_TRACE(std::string(command) + " onto " + target);
            CommandResult r = RunCli({command, archive, target});
            EXPECT_TRUE(r.Exited(2)) << r.Describe();
            EXPECT_NE(r.err.find(refused), std::string::npos) << r.err;
            EXPECT_EQ(ReadFile(archive), before);
            EXPECT_TRUE(fs::is_symlink(tmp / "link.zip"));
        }
        CommandResult elsewhere = RunCli({command, archive, tmp / (std::string(command) + ".out")});
        EXPECT_TRUE(elsewhere.Exited(0)) << elsewhere.Describe();
    }

    // The download-time page about a file is not written over that file.
    EXPECT_THROW(WriteDownloadTimePage(tmp / "link.zip", "<html></html>", archive), CZipException);
    EXPECT_EQ(ReadFile(archive), before);
    WriteDownloadTimePage(tmp / "page.htm", "<html></html>", archive);
    EXPECT_EQ(ReadFile(tmp / "page.htm"), "<html></html>");
}

} // namespace
