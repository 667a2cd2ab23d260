// kestrune-cli's tool commands: report, sfx and backup explain themselves, run, and fail with the reason.
#include "CliHarness.h"
#include "SourceTree.h"
#include "TempTree.h"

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

} // namespace
