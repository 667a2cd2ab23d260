// Names that the file system would read differently from the check (NUL bytes), paths too long for one
// system call, names that drive a terminal, entries of one name, and what a killed extraction leaves:
// through kestrune-cli extract (with and without --full-path) and the self-extractor.
#include "CliHarness.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Writes an archive of (name, data, unix mode) entries; names are UTF-8 bytes (NUL allowed: zipfile would
// cut a name at its NUL, so each is written with \x01 in its place and the name's bytes put back after).
// BAD marks data whose stored bytes are then changed, so that the entry fails its CRC check.
const char* const makeArchive = R"(import sys, zipfile, io, warnings
warnings.simplefilter("ignore")
ROOT = sys.argv[2].encode()
entries = eval(sys.argv[3])
buf = io.BytesIO()
with zipfile.ZipFile(buf, "w") as z:
    for name, data, mode in entries:
        info = zipfile.ZipInfo(name.replace(b"\x00", b"\x01").decode("utf-8"))
        info.create_system = 3
        info.external_attr = (mode << 16) | (0x10 if name.endswith(b"/") else 0)
        z.writestr(info, data)
out = buf.getvalue()
for name, _, _ in entries:
    out = out.replace(name.replace(b"\x00", b"\x01"), name)
out = out.replace(b"BAD-DATA-BAD", b"BAD-DATA-BAE")
open(sys.argv[1], "wb").write(out))";

enum class Extractor { cli, cliFullPath, selfExtractor };

std::string ExtractorName(Extractor e)
{
    switch (e) {
    case Extractor::cli: return "extract";
    case Extractor::cliFullPath: return "extract --full-path";
    case Extractor::selfExtractor: return "self-extractor";
    }
    return {};
}

class ExtractNames : public ::testing::TestWithParam<Extractor> {
protected:
    void SetUp() override
    {
        if (!HaveProgram("python3"))
            GTEST_SKIP() << "python3 is not installed";
        fs::create_directories(work);
    }

    void Make(const std::string& entries)
    {
        CommandResult made = RunPython(makeArchive, {archive, tmp.Path(), entries});
        ASSERT_TRUE(made.Exited(0)) << made.Describe();
    }

    // Extracts the archive into dest without --overwrite, the way the parameter says.
    CommandResult Extract()
    {
        switch (GetParam()) {
        case Extractor::cli: return RunCli({"extract", archive, dest});
        case Extractor::cliFullPath: return RunCli({"extract", "--full-path", archive, dest});
        case Extractor::selfExtractor: {
            const std::string program = tmp / "bin/h.run"; // apart, so the folders above dest stay as they are
            fs::create_directories(tmp / "bin");
            if (!fs::exists(program)) {
                CommandResult made = RunCli({"sfx", archive, program});
                EXPECT_TRUE(made.Exited(0)) << made.Describe();
            }
            return RunCommand({program, dest});
        }
        }
        return {};
    }

    TempDir tmp;
    // The archive and the destination lie two folders down, so that a name climbing out has room to land.
    const std::string work = tmp / "w1/w2", archive = work + "/h.zip", dest = work + "/dest";
};

// No control byte of a name reaches the terminal raw.
void ExpectNoRawControls(const std::string& text)
{
    for (char c : text) {
        if (c == '\n') continue;
        ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            << "raw control byte " << int(c) << " in: " << text;
    }
}

struct StatTimes {
    mode_t mode;
    time_t mtime;
};

StatTimes StatOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_mode & 07777, st.st_mtime};
}

TEST_P(ExtractNames, NulInANameFailsThatEntryAndTouchesNothing)
{
    // A victim at an absolute path the archive names after enough "..\0" to reach the root; the folders
    // above the destination, whose mode and time a "..\0/" folder entry would set.
    const std::string victim = tmp / "outside/victim.txt";
    WriteFile(victim, "original");
    std::string climb;
    for (int i = 0; i < 40; ++i) climb += "..\\x00/";
    Make("[(b\"a/..\\x00/..\\x00/..\\x00/evil.txt\", b\"evil\", 0o100644),"
         " (b\"a/" + climb + "\" + ROOT.lstrip(b\"/\") + b\"/outside/victim.txt\", b\"replaced\", 0o100644),"
         " (b\"..\\x00/\", b\"\", 0o40777),"
         " (b\"good.txt\", b\"g\", 0o100644)]");
    if (GetParam() == Extractor::selfExtractor) Extract(); // makes the program; the archive fails as below
    fs::remove_all(dest);
    fs::create_directories(dest);
    for (const std::string& folder : {tmp.Path(), tmp / "w1", work}) {
        ASSERT_EQ(::chmod(folder.c_str(), 0750), 0);
        const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    }
    const auto outsideDest = [&] {
        auto tree = SnapshotTree(tmp.Path());
        std::erase_if(tree, [](const auto& item) { return item.first.rfind("w1/w2/dest/", 0) == 0; });
        return tree;
    };
    const auto before = outsideDest();

    CommandResult r = Extract();
    EXPECT_TRUE(r.Exited(1)) << r.Describe();
    EXPECT_NE(r.err.find("a/..\\x00/..\\x00/..\\x00/evil.txt: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("outside/victim.txt: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("..\\x00/: "), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dest + "/good.txt"), "g");
    EXPECT_EQ(ReadFile(victim), "original");
    EXPECT_EQ(DiffSnapshots(before, outsideDest()), "");
    EXPECT_EQ(SnapshotTree(dest).size(), 1u) << "only good.txt is written";
    for (const std::string& folder : {tmp.Path(), tmp / "w1", work}) {
        const StatTimes now = StatOf(folder);
        EXPECT_EQ(now.mode, 0750u) << folder;
        EXPECT_EQ(now.mtime, 1000000000) << folder;
    }
}

TEST_P(ExtractNames, TerminalControlsInNamesAreEscapedInEveryMessage)
{
    // One entry fails its check, one is kept on the second run: both are named on stderr.
    Make(R"([(b"\x1b]0;pwned\x07\x1b[2Jbad.txt", b"BAD-DATA-BAD", 0o100644),
             (b"\x1b]0;title\x07kept.txt", b"k", 0o100644)])");
    CommandResult first = Extract();
    EXPECT_TRUE(first.Exited(1)) << first.Describe();
    ExpectNoRawControls(first.err);
    EXPECT_NE(first.err.find("\\x1b]0;pwned\\x07\\x1b[2Jbad.txt: "), std::string::npos) << first.err;

    CommandResult second = Extract();
    ExpectNoRawControls(second.err);
    EXPECT_NE(second.err.find("\\x1b]0;title\\x07kept.txt: "), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("exists, kept"), std::string::npos) << second.err;
}

TEST_P(ExtractNames, SecondEntryOfOneNameIsWrittenNumbered)
{
    Make(R"([(b"same.txt", b"first", 0o100644), (b"same.txt", b"second", 0o100644)])");
    CommandResult r = Extract();
    EXPECT_TRUE(r.Exited(0)) << r.Describe();
    EXPECT_EQ(ReadFile(dest + "/same.txt"), "first");
    EXPECT_EQ(ReadFile(dest + "/same (2).txt"), "second");
}

// A numbered copy never takes a name an entry of the archive has (a file's, or a folder's above one): the
// real "a (2).txt" keeps its name and the copy takes the next free number.
TEST_P(ExtractNames, NumberedCopyTakesANumberNoEntryUses)
{
    Make(R"([(b"a.txt", b"one", 0o100644), (b"a.txt", b"two", 0o100644), (b"a (2).txt", b"three", 0o100644),
             (b"d", b"file d", 0o100644), (b"d", b"second d", 0o100644), (b"d (2)/x", b"x", 0o100644)])");
    CommandResult r = Extract();
    EXPECT_TRUE(r.Exited(0)) << r.Describe();
    EXPECT_EQ(r.err.find("already there"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dest + "/a.txt"), "one");
    EXPECT_EQ(ReadFile(dest + "/a (2).txt"), "three");
    EXPECT_EQ(ReadFile(dest + "/a (3).txt"), "two");
    EXPECT_EQ(ReadFile(dest + "/d"), "file d");
    if (GetParam() == Extractor::cli) {
        // Bare names: no folder "d (2)" is made, so its number is free.
        EXPECT_EQ(ReadFile(dest + "/d (2)"), "second d");
        EXPECT_EQ(ReadFile(dest + "/x"), "x");
    } else {
        EXPECT_EQ(ReadFile(dest + "/d (2)/x"), "x");
        EXPECT_EQ(ReadFile(dest + "/d (3)"), "second d");
    }
}

// A folder entry whose name reduces to nothing (bsdtar's "./") stands for the destination: nothing to do,
// no failure, counted as done.
TEST_P(ExtractNames, FolderEntryNamedLikeTheDestinationIsNothingToDo)
{
    Make(R"([(b"./", b"", 0o40755), (b"/", b"", 0o40755), (b"././", b"", 0o40755), (b".", b"", 0o40755),
             (b"./a.txt", b"A", 0o100644)])");
    CommandResult r = Extract();
    EXPECT_TRUE(r.Exited(0)) << r.Describe();
    EXPECT_EQ(r.err.find("no usable part"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dest + "/a.txt"), "A");
    // A file entry of no usable name still fails: there is nothing to write it as.
    Make(R"([(b"./", b"", 0o40755), (b".", b"data", 0o100644)])");
    fs::remove(tmp / "bin/h.run");
    CommandResult file = Extract();
    EXPECT_TRUE(file.Exited(1)) << file.Describe();
    EXPECT_NE(file.err.find("no usable part"), std::string::npos) << file.err;
}

// Bare names (extract without --full-path): files of one name from different folders are all written, the
// later ones numbered, and folder entries make no folders. With full paths the tree is recreated.
TEST_P(ExtractNames, BareNamesNumberFilesOfOneNameAndMakeNoFolders)
{
    Make(R"([(b"d1/", b"", 0o40755), (b"d1/a.txt", b"one", 0o100644), (b"d2/a.txt", b"two", 0o100644),
             (b"empty/", b"", 0o40755), (b"d3/a.txt", b"three", 0o100644)])");
    CommandResult r = Extract();
    EXPECT_TRUE(r.Exited(0)) << r.Describe();
    EXPECT_EQ(r.err.find("already there"), std::string::npos) << r.err;
    if (GetParam() == Extractor::cli) {
        EXPECT_EQ(ReadFile(dest + "/a.txt"), "one");
        EXPECT_EQ(ReadFile(dest + "/a (2).txt"), "two");
        EXPECT_EQ(ReadFile(dest + "/a (3).txt"), "three");
        for (const char* folder : {"d1", "d2", "d3", "empty"})
            EXPECT_FALSE(fs::exists(dest + "/" + folder)) << folder;
    } else {
        EXPECT_EQ(ReadFile(dest + "/d2/a.txt"), "two");
        EXPECT_TRUE(fs::is_directory(dest + "/empty"));
        EXPECT_FALSE(fs::exists(dest + "/a (2).txt"));
    }
}

INSTANTIATE_TEST_SUITE_P(Extractors, ExtractNames,
                         ::testing::Values(Extractor::cli, Extractor::cliFullPath, Extractor::selfExtractor),
                         [](const auto& info) {
                             std::string name = ExtractorName(info.param);
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// What `bsdtar --format zip -cf x.zip .` writes (a folder entry "./" first) extracts without a failure.
TEST(ExtractPeerNames, BsdtarArchiveOfTheCurrentFolderExtractsClean)
{
    if (!HaveProgram("bsdtar"))
        GTEST_SKIP() << "bsdtar is not installed";
    TempDir tmp;
    WriteFile(tmp / "src/a.txt", "A");
    WriteFile(tmp / "src/sub/b.txt", "B");
    CommandResult made = RunShell("bsdtar --format zip -cf '" + tmp / "x.zip" + "' .", tmp / "src");
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
    CommandResult list = RunCli({"list", tmp / "x.zip"});
    ASSERT_NE(list.out.find("\t./\n"), std::string::npos) << list.out;
    for (bool fullPath : {true, false}) {
        const std::string dest = tmp / (fullPath ? "full" : "bare");
        CommandResult r = fullPath ? RunCli({"extract", "--full-path", tmp / "x.zip", dest})
                                   : RunCli({"extract", tmp / "x.zip", dest});
        EXPECT_TRUE(r.Exited(0)) << r.Describe();
        EXPECT_EQ(ReadFile(dest + (fullPath ? "/sub/b.txt" : "/b.txt")), "B");
        EXPECT_EQ(ReadFile(dest + "/a.txt"), "A");
    }
}

TEST(ListNames, ControlCharactersEscapedOtherTextAsItStands)
{
    if (!HaveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TempDir tmp;
    const std::string archive = tmp / "n.zip";
    const struct {
        const char* stored; // Python bytes literal
        const char* listed;
    } cases[] = {
        {R"(b"tab\there")", "tab\\x09here"},
        {R"(b"line\nbreak")", "line\\x0abreak"},
        {R"("c1\u009bcsi".encode())", "c1\\xc2\\x9bcsi"},          // C1 CSI: both of its bytes
        {R"("caf\u00e9 \u2603".encode())", "caf\xc3\xa9 \xe2\x98\x83"}, // printable UTF-8 stays
        {R"(b"del\x7f")", "del\\x7f"},
    };
    std::string entries = "[";
    for (const auto& c : cases) entries += std::string("(") + c.stored + ", b\"x\", 0o100644),";
    CommandResult made = RunPython(makeArchive, {archive, tmp.Path(), entries + "]"});
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
    CommandResult r = RunCli({"list", archive});
    ASSERT_TRUE(r.Exited(0)) << r.Describe();
    ListedArchive listed = ParseList(r.out);
    ASSERT_TRUE(listed.ok) << r.out;
    ASSERT_EQ(listed.entries.size(), std::size(cases)) << r.out;
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(listed.entries[i].name, cases[i].listed) << i;
}

// Reads or writes the file at the end of a folder chain too long for one path, walking with openat.
std::string DeepFile(const std::string& root, int depth, const char* write = nullptr)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth && fd >= 0; ++i) {
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    EXPECT_GE(fd, 0);
    std::string bytes;
    const int file = ::openat(fd, "f.txt", write ? O_WRONLY | O_TRUNC : O_RDONLY);
    EXPECT_GE(file, 0);
    if (write) {
        EXPECT_EQ(::write(file, write, strlen(write)), static_cast<ssize_t>(strlen(write)));
    } else {
        char buf[64];
        const ssize_t n = ::read(file, buf, sizeof buf);
        if (n > 0) bytes.assign(buf, static_cast<size_t>(n));
    }
    ::close(file);
    ::close(fd);
    return bytes;
}

TEST(ExtractLongPath, ExistingFileBeyondPathMaxIsKept)
{
    if (!HaveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TempDir tmp;
    const std::string archive = tmp / "deep.zip", dest = tmp / "dest";
    constexpr int depth = 2500; // 5,000 bytes of folders: more than one system call takes
    CommandResult made = RunPython("import sys, zipfile\n"
                                   "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                   "    z.writestr('d/' * int(sys.argv[2]) + 'f.txt', 'original')",
                                   {archive, std::to_string(depth)});
    ASSERT_TRUE(made.Exited(0)) << made.Describe();

    CommandResult first = RunCli({"extract", "--full-path", archive, dest});
    EXPECT_TRUE(first.Exited(0)) << first.Describe();
    EXPECT_EQ(DeepFile(dest, depth), "original");
    DeepFile(dest, depth, "edited by the user");

    CommandResult second = RunCli({"extract", "--full-path", archive, dest});
    EXPECT_TRUE(second.Exited(0)) << second.Describe();
    EXPECT_NE(second.err.find("exists, kept"), std::string::npos) << second.err.substr(second.err.size() - 200);
    EXPECT_EQ(DeepFile(dest, depth), "edited by the user");

    CommandResult replaced = RunCli({"extract", "--full-path", "--overwrite", archive, dest});
    EXPECT_TRUE(replaced.Exited(0)) << replaced.Describe();
    EXPECT_EQ(DeepFile(dest, depth), "original");
    RunCommand({"rm", "-rf", dest}); // the temporary folder's own removal goes by paths
}

// Files of ours a killed extraction may leave in a folder.
int LeftoverCount(const std::string& root)
{
    int count = 0;
    for (const auto& item : fs::recursive_directory_iterator(root))
        count += item.path().filename().string().rfind(".kestrune-", 0) == 0;
    return count;
}

TEST(ExtractKilled, LeavesNoPartialFile)
{
    TempDir tmp;
    const std::string archive = tmp / "big.zip", dest = tmp / "dest";
    WriteFile(tmp / "src/big.bin", PseudoRandomBytes(48u << 20, 5));
    WriteFile(tmp / "src/small.txt", "small");
    CommandResult added = RunCli({"add", "--level", "1", archive, tmp / "src/big.bin", tmp / "src/small.txt"});
    ASSERT_TRUE(added.Exited(0)) << added.Describe();

    for (int round = 0; round < 12; ++round) {
        fs::remove_all(dest);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::execl(KESTRUNE_CLI, KESTRUNE_CLI, "extract", archive.c_str(), dest.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 25 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (fs::exists(dest)) {
            EXPECT_EQ(LeftoverCount(dest), 0) << "round " << round;
        }
    }
}

TEST(ExtractKilled, LeftoversOfGoneProcessesAreRemovedByTheNextExtract)
{
    TempDir tmp;
    const std::string archive = tmp / "a.zip", dest = tmp / "dest";
    WriteFile(tmp / "src/sub/a.txt", "a");
    CommandResult added = RunCli({"add", "--folder", tmp / "src", archive});
    ASSERT_TRUE(added.Exited(0)) << added.Describe();
    // A process that has ended, and this one, which lives.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = dest + "/sub/.kestrune-" + std::to_string(gone) + "-00000000000000ff-0.part";
    const std::string live = dest + "/sub/.kestrune-" + std::to_string(::getpid()) + "-00000000000000ff-1.part";
    const std::string foreign = dest + "/sub/.kestrune-notes.part";
    for (const std::string& path : {stale, live, foreign}) WriteFile(path, "partial");

    CommandResult r = RunCli({"extract", "--full-path", archive, dest});
    EXPECT_TRUE(r.Exited(0)) << r.Describe();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_EQ(ReadFile(dest + "/sub/a.txt"), "a");
}

} // namespace
