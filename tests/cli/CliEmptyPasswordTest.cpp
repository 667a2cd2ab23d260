// An add asked to encrypt with an empty password: refused before anything is written, where reading
// commands take an empty answer as "no password".
#include "CliHarness.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct EmptyPasswordCase {
    const char* label;
    bool aes;
    bool archiveExists;
    bool folderMode;
    const char* stdinText;
};

void PrintTo(const EmptyPasswordCase& c, std::ostream* os) { *os << c.label; }

class CliEmptyPassword : public ::testing::TestWithParam<EmptyPasswordCase> {};

TEST_P(CliEmptyPassword, AddRefusesAndWritesNothing)
{
    const EmptyPasswordCase& c = GetParam();
    TempDir tmp;
    WriteFile(tmp / "src/f.txt", "kept in the clear if the password were taken");
    const std::string archive = tmp / "a.zip";
    std::string before;
    if (c.archiveExists) {
        CommandResult made = RunCli({"add", archive, tmp / "src/f.txt"});
        ASSERT_TRUE(made.Exited(0)) << made.Describe();
        before = ReadFile(archive);
    }
    std::vector<std::string> args{"add", "--password-stdin"};
    if (c.aes) args.push_back("--aes");
    if (c.folderMode) {
        args.insert(args.end(), {"--folder", tmp / "src", archive});
    } else {
        args.insert(args.end(), {archive, tmp / "src/f.txt"});
    }
    CommandResult add = RunCli(args, c.stdinText);
    EXPECT_TRUE(add.Exited(2)) << add.Describe();
    EXPECT_NE(add.err.find("empty password"), std::string::npos) << add.err;
    if (c.archiveExists) {
        EXPECT_EQ(ReadFile(archive), before) << "the archive changed";
    } else {
        EXPECT_FALSE(fs::exists(archive)) << "an archive was made";
    }
    // Nothing beside the archive either: no journal, no temporary file.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected =
        c.archiveExists ? std::vector<std::string>{"a.zip", "src"} : std::vector<std::string>{"src"};
    EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliEmptyPassword,
    ::testing::Values(EmptyPasswordCase{"traditional_new_archive", false, false, false, "\n"},
                      EmptyPasswordCase{"traditional_existing_archive", false, true, false, "\n"},
                      EmptyPasswordCase{"aes_new_archive", true, false, false, "\n"},
                      EmptyPasswordCase{"aes_existing_archive", true, true, false, "\n"},
                      EmptyPasswordCase{"aes_folder_mode", true, false, true, "\n"},
                      EmptyPasswordCase{"windows_line_end", false, true, false, "\r\n"},
                      EmptyPasswordCase{"no_line_at_all", true, false, false, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CliEmptyPasswordReading, EmptyAnswerReadsAsNoPassword)
{
    // The reading commands are not refused up front: the encrypted entry fails by itself, the plain one reads.
    TempDir tmp;
    WriteFile(tmp / "secret.txt", "secret");
    WriteFile(tmp / "plain.txt", "plain");
    const std::string archive = tmp / "a.zip";
    ASSERT_TRUE(RunCli({"add", "--password-stdin", archive, tmp / "secret.txt"}, "pw\n").Exited(0));
    ASSERT_TRUE(RunCli({"add", archive, tmp / "plain.txt"}).Exited(0));
    for (const std::vector<std::string>& args : {std::vector<std::string>{"test", "--password-stdin", archive},
                                                 std::vector<std::string>{"extract", "--password-stdin", archive,
                                                                          tmp / "out"}}) {
        CommandResult r = RunCli(args, "\n");
        EXPECT_TRUE(r.Exited(1)) << r.Describe();
        EXPECT_EQ(r.err.find("empty password"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("secret.txt: "), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("plain.txt: "), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(tmp / "out/plain.txt"), "plain");
    EXPECT_FALSE(fs::exists(tmp / "out/secret.txt"));
}

} // namespace
