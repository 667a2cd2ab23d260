// Two programs on one archive. A reader opening the archive over and over while a Kestrune writer adds or
// deletes never undoes the live write and always sees a whole state (the one before or the one after);
// the writer ends well with good entries. And an add whose only item fails leaves an archive every peer
// reads, with no journal beside it.
#include "CliHarness.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::set<std::string> Listed(const CommandResult& r)
{
    ListedArchive listed = ParseList(r.out);
    EXPECT_TRUE(listed.ok) << r.out;
    const auto names = listed.Names();
    return {names.begin(), names.end()};
}

// Files beside the archive whose names Kestrune makes (journals, temporary copies).
std::vector<std::string> HiddenBeside(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".", 0) == 0) found.push_back(e.path().filename().string());
    return found;
}

struct SharedCase {
    const char* name;
    const char* op;
    std::vector<std::string> args;   // after ARCHIVE; for an add, file names under the folder "new"
    std::set<std::string> after;     // the entries once the writer is done
};

void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.name; }

const std::set<std::string> kBefore{"a.bin", "b.bin", "c.txt", "d.bin"};

const SharedCase sharedCases[] = {
    {"add", "add", {"n1.bin", "n2.bin", "n3.txt"}, {"a.bin", "b.bin", "c.txt", "d.bin", "n1.bin", "n2.bin", "n3.txt"}},
    // A small first gap before long data: rewritten into a new file that replaces the archive.
    {"delete_rewrite", "delete", {"a.bin"}, {"b.bin", "c.txt", "d.bin"}},
    // A long gap before short data: the kept data slides down in place under a move journal.
    {"delete_in_place", "delete", {"b.bin"}, {"a.bin", "c.txt", "d.bin"}},
};

class SharedArchive : public ::testing::TestWithParam<SharedCase> {};

TEST_P(SharedArchive, ReaderNeverUndoesALiveWrite)
{
    const SharedCase& c = GetParam();
    TempDir tmp;
    const std::string archive = tmp / "work/a.zip";
    WriteFile(tmp / "src/a.bin", PseudoRandomBytes(2000, 1));
    WriteFile(tmp / "src/b.bin", PseudoRandomBytes(300000, 2));
    WriteFile(tmp / "src/c.txt", std::string(50000, 'c'));
    WriteFile(tmp / "src/d.bin", PseudoRandomBytes(20000, 4));
    fs::create_directories(tmp / "work");
    CommandResult made = RunCli({"add", "--level", "0", archive, tmp / "src/a.bin", tmp / "src/b.bin",
                                 tmp / "src/c.txt", tmp / "src/d.bin"});
    ASSERT_TRUE(made.Exited(0)) << made.Describe();

    std::vector<std::string> argv{"env", "KILL_WRITER_PAUSE_MS=40", KESTRUNE_KILL_WRITER, "0", c.op, archive};
    for (size_t i = 0; i < c.args.size(); ++i) {
        if (std::string(c.op) == "add") {
            const std::string path = tmp / ("new/" + c.args[i]);
            WriteFile(path, PseudoRandomBytes(150000 + 1000 * i, 30 + static_cast<uint32_t>(i)));
            argv.push_back(path);
        } else {
            argv.push_back(c.args[i]);
        }
    }

    std::atomic<bool> done{false};
    CommandResult writer;
    std::thread writerThread([&] {
        writer = RunCommand(argv);
        done = true;
    });
    int reads = 0, busy = 0;
    while (!done) {
        CommandResult list = RunCli({"list", archive});
        ++reads;
        if (list.Exited(2) && list.err.find("being changed by another program") != std::string::npos) {
            ++busy; // a delete moving data in place cannot be read beside
            continue;
        }
        ASSERT_TRUE(list.Exited(0)) << list.Describe();
        const auto names = Listed(list);
        EXPECT_TRUE(names == kBefore || names == c.after) << "read a state that never was, after " << reads;
    }
    writerThread.join();
    ASSERT_TRUE(writer.Exited(0)) << writer.Describe();
    EXPECT_GT(reads - busy, 0) << "the reader never met the write";

    CommandResult list = RunCli({"list", archive});
    ASSERT_TRUE(list.Exited(0)) << list.Describe();
    EXPECT_EQ(Listed(list), c.after);
    CommandResult test = RunCli({"test", archive});
    EXPECT_TRUE(test.Exited(0)) << test.Describe();
    CommandResult extract = RunCli({"extract", archive, tmp / "out"});
    ASSERT_TRUE(extract.Exited(0)) << extract.Describe();
    for (const std::string& name : c.after) {
        const std::string source = fs::exists(tmp / ("src/" + name)) ? tmp / ("src/" + name) : tmp / ("new/" + name);
        EXPECT_EQ(ReadFile(tmp / ("out/" + name)), ReadFile(source)) << name;
    }
    EXPECT_TRUE(HiddenBeside(tmp / "work").empty());
}

INSTANTIATE_TEST_SUITE_P(Writes, SharedArchive, ::testing::ValuesIn(sharedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The peers' verdicts on a whole archive, by peer.
void ExpectEveryPeerReads(const std::string& archive)
{
    struct Peer {
        const char* program;
        std::vector<std::string> argv;
    };
    const Peer peers[] = {
        {"unzip", {"unzip", "-tqq", archive}},
        {"7zz", {"7zz", "t", archive}},
        {"bsdtar", {"bsdtar", "-tf", archive}},
        {"python3", {"python3", "-c", "import sys, zipfile\nsys.exit(zipfile.ZipFile(sys.argv[1]).testzip())", archive}},
    };
    for (const Peer& peer : peers) {
        if (!HaveProgram(peer.program)) continue;
        CommandResult r = RunCommand(peer.argv);
        EXPECT_TRUE(r.Exited(0)) << peer.program << ": " << r.Describe();
    }
}

// An item that fails after the add has begun to write: /proc/self/mem is a regular file whose first page
// cannot be read (for root too).
TEST(FailedAdd, OnlyItemFailingLeavesAWholeArchive)
{
    TempDir tmp;
    const std::string archive = tmp / "a.zip";
    WriteFile(tmp / "keep.txt", "kept entry\n");
    ASSERT_TRUE(RunCli({"add", archive, tmp / "keep.txt"}).Exited(0));
    const std::string before = ReadFile(archive);

    CommandResult add = RunCli({"add", archive, "/proc/self/mem"});
    EXPECT_TRUE(add.Exited(1)) << add.Describe();
    EXPECT_NE(add.err.find("mem"), std::string::npos) << add.err;
    EXPECT_TRUE(HiddenBeside(tmp.Path()).empty()) << "a journal was left beside the archive";
    EXPECT_EQ(ReadFile(archive), before);
    ExpectEveryPeerReads(archive);

    // A new archive whose only item fails is an empty archive.
    const std::string fresh = tmp / "fresh.zip";
    CommandResult first = RunCli({"add", fresh, "/proc/self/mem"});
    EXPECT_TRUE(first.Exited(1)) << first.Describe();
    EXPECT_TRUE(HiddenBeside(tmp.Path()).empty());
    CommandResult list = RunCli({"list", fresh});
    EXPECT_TRUE(list.Exited(0) && list.out.empty()) << list.Describe();
    if (HaveProgram("python3")) {
        CommandResult r = RunPython("import sys, zipfile\nsys.exit(len(zipfile.ZipFile(sys.argv[1]).namelist()))", {fresh});
        EXPECT_TRUE(r.Exited(0)) << r.Describe();
    }
}

} // namespace
