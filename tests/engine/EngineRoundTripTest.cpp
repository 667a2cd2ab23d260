// The engine writing and reading its own archives: methods, levels, passwords, progress, aborts.
#include "ExtractTarget.h"
#include "TempTree.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

// The label goes only into the failure trace; bytes is the exact content that must come back from
// the archive.
struct Payload {
    const char* label;
    std::string bytes;
};

// Covers the sizes and contents where the paths differ. The big payload is 18 MiB, 18,874,368
// bytes: the first half is one repeated letter that compresses very well, the second half hardly
// compresses at all.
std::vector<Payload> Payloads()
{
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + " of a text that compresses\n";
    return {
        {"empty", ""},
        {"tiny", "x"},
        {"text", text},
        {"random", PseudoRandomBytes(100000, 7)},
        // Larger than the whole-buffer limit, so it goes through the streaming paths both ways.
        {"big", std::string(9 << 20, 'a') + PseudoRandomBytes(9 << 20, 3)},
    };
}

// Adds up the reported steps and can ask for an abort. The call is counted before the comparison,
// so the call whose number equals stopAfter is the first to return false: with stopAfter 1 the
// very first report aborts (1 < 1 is false). The default of 1 << 30 lets these tests run to the
// end.
class CountingCallback : public ProgressCallback {
public:
    bool OnProgress(uint64_t step) override
    {
        steps += step;
        return ++calls < stopAfter;
    }
    uint64_t steps = 0;
    int calls = 0;
    int stopAfter = 1 << 30;
};

} // namespace

// Runs 5 payloads through 4 levels and 2 passwords, 40 round trips. Each has its own folder,
// because zipCreate refuses a file that already exists.
TEST(EngineRoundTrip, EveryLevelAndPasswordGivesBackTheBytes)
{
    for (const auto& payload : Payloads()) {
        for (int level : {0, 1, 9, CZipEngine::kLevelUltra}) {
            for (const char* password : {"", "s3cret"}) {
                SCOPED_TRACE(std::string(payload.label) + " level " + std::to_string(level) + " password '" +
                             password + "'");
                TempDir dir;
                WriteFile(dir / "src/file.bin", payload.bytes);
                {
                    // The writing engine lives in its own block and is closed there, so the reader
                    // below depends on what is in the file and not on state left in memory.
                    CZipEngine zip;
                    zip.Open(dir / "a.zip", CZipEngine::zipCreate);
                    ASSERT_TRUE(zip.SetPassword(password));
                    ASSERT_TRUE(zip.AddFile(dir / "src/file.bin", level, false));
                    zip.Close();
                }
                CZipEngine zip;
                zip.Open(dir / "a.zip", CZipEngine::zipOpenReadOnly);
                ASSERT_EQ(zip.GetEntryCount(), 1u);
                EntryInfo info;
                ASSERT_TRUE(zip.GetEntryInfo(0, info));
                EXPECT_EQ(info.fileName, "file.bin");
                EXPECT_EQ(info.uncompressedSize, payload.bytes.size());
                // Looks at the first character of the password: the empty string starts with its
                // terminator, so an entry added with it must not be marked encrypted.
                EXPECT_EQ(info.IsEncrypted(), *password != 0);
                // The method is checked at level 0 alone. At higher levels it depends on the data,
                // as incompressible bytes are stored even at level 9.
                if (level == 0) {
                    EXPECT_EQ(info.method, 0);
                }
                zip.SetPassword(password);
                std::vector<uint8_t> out;
                ASSERT_TRUE(zip.ExtractEntryToMemory(0, out));
                // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on
                // failure, up to 18 MiB of binary each.
                EXPECT_TRUE(std::string(out.begin(), out.end()) == payload.bytes);
                EXPECT_TRUE(zip.TestEntry(0));
            }
        }
    }
}

// With no password there is no encryption header to add to the size, so a stored entry must
// measure exactly the 50000 bytes of its source. The entry is queried before the archive is
// closed.
TEST(EngineRoundTrip, IncompressibleDataIsStored)
{
    TempDir dir;
    WriteFile(dir / "r.bin", PseudoRandomBytes(50000, 1));
    CZipEngine zip;
    zip.Open(dir / "a.zip", CZipEngine::zipCreate);
    zip.AddFile(dir / "r.bin", 9, false);
    EntryInfo info;
    zip.GetEntryInfo(0, info);
    EXPECT_EQ(info.method, 0);
    EXPECT_EQ(info.compressedSize, 50000u);
}

// A one-byte check lets about one wrong password in 256 through, so 300 tries give on average one
// that only the data checks can stop. Both kinds of failure must raise the same badPassword code.
TEST(EngineRoundTrip, WrongPasswordFailsWithCode110AndLeavesNoFile)
{
    TempDir dir;
    WriteFile(dir / "secret.txt", std::string(20000, 's'));
    CZipEngine zip;
    zip.Open(dir / "a.zip", CZipEngine::zipCreate);
    zip.SetPassword("right");
    zip.AddFile(dir / "secret.txt", 6, false);
    zip.Flush();
    // Many wrong passwords: some pass the one-byte check and must be caught by the data checks.
    for (int i = 0; i < 300; ++i) {
        zip.SetPassword(("wrong" + std::to_string(i)).c_str());
        try {
            zip.ExtractEntry(0, dir / "out", false);
            // FAIL leaves the test by returning, not by throwing, so the handler below sees only
            // what the engine raised.
            FAIL() << "a wrong password extracted";
        } catch (const CZipException& e) {
            ASSERT_EQ(e.m_iCause, CZipException::badPassword) << e.GetErrorMessage();
        }
    }
    // The folder has to exist here, since is_empty throws for a missing path. The check therefore
    // allows the extraction to create its destination but not to leave a partial file in it.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    zip.SetPassword(nullptr);
    EXPECT_THROW(zip.TestEntry(0), CZipException);
}

// Follows one engine through adding, testing and two kinds of abort. The abort code depends on
// whether work was still left when the callback returned false.
TEST(EngineRoundTrip, ProgressStepsAddUpAndAbortRaises105Or106)
{
    TempDir dir;
    const std::string big = PseudoRandomBytes(20 << 20, 9);
    WriteFile(dir / "big.bin", big);
    CZipEngine zip;
    zip.Open(dir / "a.zip", CZipEngine::zipCreate);
    CountingCallback add, otherKinds;
    // The counter for all kinds is registered first and the one for adds second; the narrower
    // registration must take over the add reports completely, leaving the general counter at zero.
    zip.RegisterCallback(&otherKinds, cbAll);
    zip.RegisterCallback(&add, cbAdd);
    zip.AddFile(dir / "big.bin", 1, false);
    EXPECT_EQ(add.steps, big.size());
    EXPECT_EQ(otherKinds.calls, 0) << "an add reports as an add only";
    zip.RegisterCallback(nullptr);

    CountingCallback test;
    zip.RegisterCallback(&test, cbTest);
    EXPECT_TRUE(zip.TestEntry(0));
    // The steps are counted in uncompressed bytes, so they must add up to the 20 MiB source size,
    // the same figure that m_uTotalToDo announces.
    EXPECT_EQ(test.steps, big.size());
    EXPECT_EQ(test.m_uTotalToDo, big.size());

    CountingCallback early;
    // Aborts at the first report. With 20 MiB to test there are more chunks to come, so the entry
    // is unfinished and the code is abortedAction.
    early.stopAfter = 1;
    zip.RegisterCallback(&early, cbAll);
    try {
        zip.TestEntry(0);
        FAIL();
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::abortedAction);
    }

    WriteFile(dir / "small.txt", "small");
    zip.RegisterCallback(nullptr);
    zip.AddFile(dir / "small.txt", 9, false);
    CountingCallback last; // the only chunk is the last one: aborted after the entry is complete
    last.stopAfter = 1;
    zip.RegisterCallback(&last, cbTest);
    try {
        zip.TestEntry(1);
        FAIL();
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::abortedSafely);
    }
}

// Six adds give four entries: the base folder yields true without storing anything, and the
// archive itself is refused with false. Names below the base keep their relative path, and others
// shrink to the file name unless the full path is requested.
TEST(EngineRoundTrip, StoredNamesFollowTheBaseFolderRule)
{
    TempDir dir;
    WriteFile(dir / "base/sub/f.txt", "f");
    WriteFile(dir / "other/g.txt", "g");
    CZipEngine zip;
    zip.Open(dir / "a.zip", CZipEngine::zipCreate);
    zip.SetBaseFolder((dir / "base/").c_str());
    EXPECT_TRUE(zip.AddFile(dir / "base", 9, false)); // the base itself: nothing to store
    EXPECT_TRUE(zip.AddFile(dir / "base/sub", 9, false));
    EXPECT_TRUE(zip.AddFile(dir / "base/sub/f.txt", 9, false));
    EXPECT_TRUE(zip.AddFile(dir / "other/g.txt", 9, false));
    EXPECT_TRUE(zip.AddFile(dir / "other/g.txt", 9, true));
    EXPECT_FALSE(zip.AddFile(dir / "a.zip", 9, false)); // never into itself
    std::vector<std::string> names;
    for (uint32_t i = 0; i < zip.GetEntryCount(); ++i) {
        EntryInfo info;
        zip.GetEntryInfo(i, info);
        names.push_back(info.fileName);
    }
    // A full path is stored without its leading slash, so the first character is cut off. The
    // comparison also fixes the order of entries as the order of adding.
    const std::string full = (dir / "other/g.txt").substr(1);
    EXPECT_EQ(names, (std::vector<std::string>{"sub/", "sub/f.txt", "g.txt", full}));
}

// The engine is never opened, as the path is worked out from the arguments alone. Dot and dot-dot
// parts are dropped, not resolved: "a/./../b/" becomes "a/b" and not "b", so no name can climb
// above the destination.
TEST(EngineRoundTrip, ExtractPathRules)
{
    CZipEngine zip;
    struct Case {
        const char* name;
        const char* dest;
        bool fullPath;
        const char* expected;
    } cases[] = {
        {"a/b/c.txt", "/tmp/x/", true, "/tmp/x/a/b/c.txt"},
        {"a/b/c.txt", "/tmp/x", false, "/tmp/x/c.txt"},
        {"../../etc/passwd", "/tmp/x", true, "/tmp/x/etc/passwd"},
        {"/abs/evil", "/tmp/x", true, "/tmp/x/abs/evil"},
        {"a/./../b/", "/tmp/x", true, "/tmp/x/a/b"},
        {"c.txt", "", true, "c.txt"},
        {"d/e", "/", true, "/d/e"},
    };
    for (const auto& c : cases) EXPECT_EQ(zip.GetExtractPath(c.name, c.dest, c.fullPath), c.expected) << c.name;
}

// The bytes after "caf" lie outside ASCII, which is why that password is refused. Null and the
// empty string are both accepted and mean no password.
TEST(EngineRoundTrip, PasswordRules)
{
    CZipEngine zip;
    EXPECT_TRUE(zip.SetPassword("plain ascii"));
    EXPECT_FALSE(zip.SetPassword("caf\xc3\xa9"));
    EXPECT_TRUE(zip.SetPassword(nullptr));
    EXPECT_TRUE(zip.SetPassword(""));
}

TEST(EngineRoundTrip, ModesTimesAndFolderTimesAreRestored)
{
    TempDir dir;
    WriteFile(dir / "src/d/x.sh", "#!/bin/sh\n");
    ::chmod((dir / "src/d/x.sh").c_str(), 0750);
    // A whole, even number of seconds, so it also survives the two-second steps of DOS times.
    const time_t when = 1600000000;
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, (dir / "src/d/x.sh").c_str(), times, 0);
    ::utimensat(AT_FDCWD, (dir / "src/d").c_str(), times, 0);
    CZipEngine zip;
    zip.Open(dir / "a.zip", CZipEngine::zipCreate);
    zip.SetBaseFolder((dir / "src").c_str());
    zip.AddFile(dir / "src/d", 9, false);
    zip.AddFile(dir / "src/d/x.sh", 9, false);
    // Entry 0 is the folder and entry 1 the file inside it. Creating the file changes the folder's
    // modification time, so folder attributes have to wait until the last entry is out; applying
    // them earlier would lose the time expected below.
    for (uint32_t i = 0; i < 2; ++i) zip.ExtractEntry(i, dir / "out", true);
    zip.ApplyPendingFolderAttributes();
    struct stat st;
    ASSERT_EQ(::stat((dir / "out/d/x.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    EXPECT_EQ(st.st_mtime, when);
    ASSERT_EQ(::stat((dir / "out/d").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, when);
}

TEST(EngineRoundTrip, SymbolicLinksStayLinksAndMayNotLeaveTheDestination)
{
    TempDir dir;
    WriteFile(dir / "src/t.txt", "t");
    std::filesystem::create_symlink("t.txt", dir / "src/inside");
    std::filesystem::create_symlink("../../outside", dir / "src/escape");
    CZipEngine zip;
    zip.Open(dir / "a.zip", CZipEngine::zipCreate);
    zip.SetBaseFolder((dir / "src").c_str());
    // The order of adding fixes the indexes used below: 0 is the plain file, 1 the link that stays
    // inside, 2 the one that leaves.
    for (const char* n : {"t.txt", "inside", "escape"}) zip.AddFile(dir / "src/" + n, 9, false);
    EntryInfo info;
    zip.GetEntryInfo(1, info);
    EXPECT_TRUE(info.isSymlink);
    zip.ExtractEntry(0, dir / "out", true);
    zip.ExtractEntry(1, dir / "out", true);
    EXPECT_EQ(std::filesystem::read_symlink(dir / "out/inside"), "t.txt");
    try {
        zip.ExtractEntry(2, dir / "out", true);
        FAIL() << "a link leaving the destination was made";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::unsafePath);
    }
    // Asks for the status of the link itself. A plain exists follows links, and a dangling link
    // would then pass as absent.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "out/escape")));

    // The depth is how many folders the link lies below the destination. "../a" is inside at depth
    // 1 and outside at depth 0. "a/../../b" is refused even at depth 2, where counting alone would
    // keep it inside: a dot-dot after a name is not accepted, while one after a leading dot is.
    struct Case {
        const char* target;
        size_t depth;
        bool inside;
    } cases[] = {
        {"a", 0, true}, {"../a", 1, true}, {"../a", 0, false}, {"/etc/passwd", 3, false},
        {"a/../../b", 2, false}, {"./../x", 1, true}, {"", 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractTarget::LinkStaysInside(c.target, c.depth), c.inside) << c.target;
}

TEST(EngineAdd, LargeFilesAreJudgedBySamplesFromAllOverNotByTheirFront)
{
    // Files past the whole-buffer limit stream; whether they are deflated is decided on samples. A packed
    // front must not get a compressible rest stored, and data that shrinks nowhere is stored at once.
    std::string text;
    while (text.size() < (17u << 20))
        text += "line " + std::to_string(text.size()) + " of a text that compresses well\n";
    struct Case {
        const char* label;
        std::string bytes;
        uint16_t method;
        double atMost; // compressed / uncompressed
    };
    // The random front is 512 KiB before at least 17 MiB of text, under 3% of the file. A decision
    // taken on the front alone would store it and miss both method 8 and the limit of half the
    // size.
    const Case cases[] = {
        {"random front, text behind", PseudoRandomBytes(512u << 10, 4) + text, 8, 0.5},
        {"random all over", PseudoRandomBytes(17u << 20, 5), 0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteFile(dir / "big.bin", c.bytes);
        CZipEngine zip;
        zip.Open(dir / "a.zip", CZipEngine::zipCreate);
        ASSERT_TRUE(zip.AddFile(dir / "big.bin", 9, false));
        EntryInfo info;
        ASSERT_TRUE(zip.GetEntryInfo(0, info));
        EXPECT_EQ(info.method, c.method);
        EXPECT_LE(double(info.compressedSize), double(c.bytes.size()) * c.atMost);
        std::vector<uint8_t> out;
        ASSERT_TRUE(zip.ExtractEntryToMemory(0, out));
        EXPECT_TRUE(std::string(out.begin(), out.end()) == c.bytes);
    }
}

// Both levels pack the same repetitive text into archives of their own. The final check is strict:
// equal sizes fail too, so the ultra level has to gain at least one byte here.
TEST(EngineAdd, UltraIsNoLargerThanLevelNine)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "entry " + std::to_string(i * 7919 % 1000) + " holds " + std::to_string(i % 97) + " items\n";
    TempDir dir;
    WriteFile(dir / "t.txt", text);
    uint64_t sizes[2] = {};
    for (int i = 0; i < 2; ++i) {
        CZipEngine zip;
        zip.Open(dir / ("a" + std::to_string(i) + ".zip"), CZipEngine::zipCreate);
        ASSERT_TRUE(zip.AddFile(dir / "t.txt", i == 0 ? 9 : CZipEngine::kLevelUltra, false));
        EntryInfo info;
        ASSERT_TRUE(zip.GetEntryInfo(0, info));
        sizes[i] = info.compressedSize;
        EXPECT_TRUE(zip.TestEntry(0));
    }
    EXPECT_LT(sizes[1], sizes[0]);
}
