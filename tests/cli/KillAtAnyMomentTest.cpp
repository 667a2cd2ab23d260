// A writer killed (SIGKILL) at every write-side file operation in turn never costs an entry: after each
// kill the archive opens, lists and tests good through kestrune-cli and holds every entry it held before.
// The engine's writes and the window's Save, Move Archive and Rename Archive are covered.
#include "CliHarness.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int maxKillPoints = 400;

// The archive before the change, by entry name, made by Python so the writer starts from a foreign archive.
std::map<std::string, std::string> BaseEntries()
{
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines += "line " + std::to_string(i) + "\n";
    return {{"top.txt", "top level\n"},
            {"keep/a.txt", lines},
            {"keep/big.bin", PseudoRandomBytes(300000, 5)},
            {"keep/zeros.bin", std::string(100000, '\0')},
            {"victim/x.txt", "to be deleted\n"},
            {"victim/y.bin", PseudoRandomBytes(50000, 9)},
            {"z/tail.bin", PseudoRandomBytes(120000, 11)}};
}

void MakeBaseArchive(const TempDir& tmp, const std::string& archive)
{
    std::vector<std::string> argv{"python3", "-c", R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for name in sys.argv[2:]:
        z.write(name, name, zipfile.ZIP_STORED if name.endswith("zeros.bin") else zipfile.ZIP_DEFLATED)
    z.comment = b"old comment")", archive};
    for (const auto& [name, bytes] : BaseEntries()) {
        WriteFile(tmp / ("base/" + name), bytes);
        argv.push_back(name);
    }
    CommandResult r = RunCommand(argv, {}, tmp / "base");
    ASSERT_TRUE(r.Exited(0)) << r.Describe();
}

struct KillCase {
    const char* name;
    const char* op;
    std::vector<std::string> (*args)(const TempDir& tmp); // what follows ARCHIVE on kill_writer's command line
    std::vector<std::string> deleted = {};                // entries a delete removes
    std::string (*movedTo)(const TempDir& tmp) = nullptr; // where a move or rename puts the archive
    std::vector<std::string> replaced = {};               // entries an add gives new data
};

// Another file system when there is one (a move is then a synced copy and a removal).
std::string MoveDestination(const TempDir& tmp)
{
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec))
        return "/dev/shm/kestrune-kill-" + std::to_string(::getpid()) + "/moved.zip";
    return tmp / "elsewhere/moved.zip";
}

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

const KillCase killCases[] = {
    {"add", "add",
     [](const TempDir& tmp) {
         WriteFile(tmp / "new/new1.bin", PseudoRandomBytes(200000, 21));
         WriteFile(tmp / "new/new2.txt", "second new entry\n");
         return std::vector<std::string>{tmp / "new/new1.bin", tmp / "new/new2.txt"};
     }},
    // (Entries lie in name order.) A small first gap before a long tail: the archive is rewritten.
    {"delete", "delete", [](const TempDir&) { return std::vector<std::string>{"keep/a.txt", "victim/x.txt"}; },
     {"keep/a.txt", "victim/x.txt"}},
    // Gaps of 100 kB and 50 kB before 120 kB: the others move down in place, in two rounds.
    {"delete_in_place", "delete",
     [](const TempDir&) { return std::vector<std::string>{"keep/zeros.bin", "victim/y.bin"}; },
     {"keep/zeros.bin", "victim/y.bin"}},
    // The last entry: only the directory is rewritten, in place.
    {"delete_last", "delete", [](const TempDir&) { return std::vector<std::string>{"z/tail.bin"}; },
     {"z/tail.bin"}},
    // The first entry gets new data: the old one's space is closed up by moving all the others.
    {"add_replacing", "add",
     [](const TempDir& tmp) {
         WriteFile(tmp / "new/top.txt", PseudoRandomBytes(150000, 23));
         WriteFile(tmp / "new/new2.txt", "second new entry\n");
         return std::vector<std::string>{tmp / "new/top.txt", tmp / "new/new2.txt"};
     },
     {}, nullptr, {"top.txt"}},
    {"comment", "comment", [](const TempDir&) { return std::vector<std::string>{"new comment"}; }},
    // The window's commands, through the document.
    {"save", "save", [](const TempDir&) { return std::vector<std::string>{"new comment"}; }},
    {"move", "move", [](const TempDir& tmp) { return std::vector<std::string>{MoveDestination(tmp)}; }, {},
     MoveDestination},
    {"rename", "rename", [](const TempDir&) { return std::vector<std::string>{"renamed.zip"}; }, {},
     [](const TempDir& tmp) { return tmp / "renamed.zip"; }},
};

// Checks the archive after a writer ended (killed or not); `completed` when it was not killed.
void CheckArchive(const KillCase& c, const TempDir& tmp, const std::string& archive, bool completed, int n,
                  const std::vector<std::string>& opArgs)
{
    SCOPED_TRACE("killed at write operation " + std::to_string(n) + (completed ? " (completed)" : ""));
    CommandResult list = RunCli({"list", archive});
    ASSERT_TRUE(list.Exited(0)) << list.Describe();
    ListedArchive listed = ParseList(list.out);
    ASSERT_TRUE(listed.ok);
    std::set<std::string> names;
    for (const auto& entry : listed.entries)
        EXPECT_TRUE(names.insert(entry.name).second) << "entry listed twice: " << entry.name;

    CommandResult test = RunCli({"test", archive});
    ASSERT_TRUE(test.Exited(0)) << test.Describe();

    const std::string dest = tmp / ("dest" + std::to_string(n));
    CommandResult extract = RunCli({"extract", "--full-path", "--overwrite", archive, dest});
    ASSERT_TRUE(extract.Exited(0)) << extract.Describe();

    auto base = BaseEntries();
    size_t victimsPresent = 0;
    for (const auto& [name, bytes] : base) {
        const bool victim = std::find(c.deleted.begin(), c.deleted.end(), name) != c.deleted.end();
        if (victim && !names.count(name))
            continue;
        victimsPresent += victim ? 1 : 0;
        ASSERT_TRUE(names.count(name)) << "lost entry " << name;
        if (std::find(c.replaced.begin(), c.replaced.end(), name) != c.replaced.end()) {
            const std::string now = ReadFile(dest + "/" + name), replacement = ReadFile(tmp / ("new/" + name));
            EXPECT_TRUE(now == replacement || (now == bytes && !completed)) << name << ": neither old nor new data";
            continue;
        }
        EXPECT_EQ(ReadFile(dest + "/" + name), bytes) << name;
    }
    if (std::string(c.op) == "delete") {
        EXPECT_TRUE(victimsPresent == 0 || victimsPresent == c.deleted.size()) << "a delete was half done";
        if (completed) {
            EXPECT_EQ(victimsPresent, 0u);
        }
    }
    if (std::string(c.op) == "add") {
        size_t added = 0;
        for (const std::string& path : opArgs) {
            const std::string name = fs::path(path).filename();
            if (std::find(c.replaced.begin(), c.replaced.end(), name) != c.replaced.end())
                continue;
            if (names.count(name)) {
                ++added;
                EXPECT_EQ(ReadFile(dest + "/" + name), ReadFile(path)) << name;
            } else {
                EXPECT_FALSE(completed) << "missing after a completed add: " << name;
            }
        }
        EXPECT_EQ(names.size(), base.size() + added);
    }
    if (std::string(c.op) == "comment" || std::string(c.op) == "save") {
        CommandResult comment = RunCli({"comment", archive});
        ASSERT_TRUE(comment.Exited(0)) << comment.Describe();
        if (completed) {
            EXPECT_EQ(comment.out, "new comment\n");
        } else {
            EXPECT_TRUE(comment.out == "old comment\n" || comment.out == "new comment\n") << comment.out;
        }
    }
    if (HaveProgram("python3")) {
        CommandResult peer = RunPython("import sys, zipfile\nsys.exit(zipfile.ZipFile(sys.argv[1]).testzip())",
                                       {archive});
        EXPECT_TRUE(peer.Exited(0)) << peer.Describe();
    }
    fs::remove_all(dest);
    if (!c.movedTo) {
        // The opens above resolved the killed writer's journal and removed the temporary file it left.
        const std::string prefix = "." + fs::path(archive).filename().string() + ".";
        for (const auto& e : fs::directory_iterator(fs::path(archive).parent_path()))
            EXPECT_NE(e.path().filename().string().rfind(prefix, 0), 0u) << "left beside the archive: " << e.path();
    }
}

class KillAtAnyMoment : public ::testing::TestWithParam<KillCase> {};

TEST_P(KillAtAnyMoment, NoEntryIsLost)
{
    const KillCase& c = GetParam();
    if (!HaveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed (it makes the base archive)";
    TempDir tmp;
    const std::string base = tmp / "base.zip", archive = tmp / "work.zip";
    MakeBaseArchive(tmp, base);
    if (HasFatalFailure())
        return;
    std::vector<std::string> opArgs = c.args(tmp);
    const std::string moved = c.movedTo ? c.movedTo(tmp) : std::string();
    const fs::path movedFolder = fs::path(moved).parent_path();
    struct RemoveFolder {
        fs::path folder;
        ~RemoveFolder()
        {
            std::error_code ec;
            if (!folder.empty()) fs::remove_all(folder, ec);
        }
    } removeMoved{c.movedTo && movedFolder != fs::path(tmp.Path()) ? movedFolder : fs::path()};

    int kills = 0;
    bool completed = false;
    for (int n = 1; n <= maxKillPoints && !completed; ++n) {
        fs::copy_file(base, archive, fs::copy_options::overwrite_existing);
        if (c.movedTo) {
            // The last run's result and any hidden temporary copy it left go.
            fs::create_directories(movedFolder);
            for (const auto& e : fs::directory_iterator(movedFolder))
                if (e.path().filename().string().rfind("." + fs::path(moved).filename().string(), 0) == 0 ||
                    e.path() == fs::path(moved))
                    fs::remove(e.path());
        }
        std::vector<std::string> argv{KESTRUNE_KILL_WRITER, std::to_string(n), c.op, archive};
        argv.insert(argv.end(), opArgs.begin(), opArgs.end());
        CommandResult writer = RunCommand(argv);
        if (writer.signal == SIGKILL) {
            ++kills;
        } else {
            ASSERT_TRUE(writer.Exited(0)) << writer.Describe();
            completed = true;
        }
        if (c.movedTo) {
            // Moved or not, the archive is whole in one place (both while the original awaits removal).
            const bool atSource = fs::exists(archive), atDestination = fs::exists(moved);
            ASSERT_TRUE(atSource || atDestination) << "the archive is gone after a kill at " << n;
            if (completed) {
                EXPECT_TRUE(atDestination && !atSource);
            }
            if (atDestination)
                CheckArchive(c, tmp, moved, completed, n, opArgs);
            if (atSource && !HasFatalFailure())
                CheckArchive(c, tmp, archive, false, n, opArgs);
        } else {
            CheckArchive(c, tmp, archive, completed, n, opArgs);
        }
        if (HasFatalFailure())
            return;
    }
    EXPECT_TRUE(completed) << "the writer was still killed after " << maxKillPoints << " write operations";
    EXPECT_GT(kills, 0) << "the fault hook was never called";
}

INSTANTIATE_TEST_SUITE_P(Operations, KillAtAnyMoment, ::testing::ValuesIn(killCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
