// An archive that cannot be opened or made: one line on stderr naming the archive and the reason, exit 2.
#include "CliHarness.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A small archive whose end record is sound but whose central directory is not, nor its local header (with
// either one sound the entry would be read).
std::string BrokenDirectory(const TempDir& tmp)
{
    WriteFile(tmp / "a.txt", "hello");
    CommandResult made = RunCli({"add", tmp / "made.zip", tmp / "a.txt"});
    EXPECT_TRUE(made.Exited(0)) << made.Describe();
    std::string bytes = ReadFile(tmp / "made.zip");
    const size_t central = bytes.rfind(std::string("PK\x01\x02", 4));
    EXPECT_NE(central, std::string::npos);
    bytes[central + 2] = 'x';
    bytes[2] = 'x';
    return bytes;
}

} // namespace

TEST(CliOpenFailure, OneLineWithTheReason)
{
    TempDir tmp;
    WriteFile(tmp / "broken.zip", BrokenDirectory(tmp));
    WriteFile(tmp / "garbage.zip", std::string(3000, 'x'));
    std::filesystem::create_directories(tmp / "folder.zip");
    const struct {
        const char* what;
        std::string archive;
        const char* reason;
    } cases[] = {
        {"damaged", tmp / "broken.zip", "Damaged or not a zip file"},
        {"not a zip file", tmp / "garbage.zip",
         "The central directory was not found in the archive (or you were trying to open not the last disk of a "
         "multi-disk archive)"},
        {"missing", tmp / "missing.zip", "No such file or directory"},
        {"folder", tmp / "folder.zip", "Is a directory"},
    };
    for (const auto& c : cases) {
        for (const std::string command : {"list", "test"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + command);
            CommandResult r = RunCli({command, c.archive});
            EXPECT_EQ(r.exitCode, 2) << r.Describe();
            EXPECT_EQ(Lines(r.err), std::vector<std::string>{"kestrune-cli " + command + ": cannot open archive '" +
                                                              c.archive + "': " + c.reason});
            EXPECT_EQ(r.out, "");
        }
    }
}

TEST(CliOpenFailure, BackupThatCannotMakeItsArchiveSaysWhyOnce)
{
    TempDir tmp;
    std::filesystem::create_directories(tmp / "src");
    WriteFile(tmp / "src/a.txt", "a");
    const std::string archive = tmp / "no-such-folder/b.zip";
    CommandResult r = RunCli({"backup", tmp / "src", archive});
    EXPECT_EQ(r.exitCode, 2) << r.Describe();
    EXPECT_EQ(Lines(r.err), std::vector<std::string>{"kestrune-cli backup: cannot create the archive '" + archive +
                                                      "': " + tmp / "no-such-folder/b.zip" + " was not found."});
}
