// File operations on files and on the open archive's file: copy, move (also across file systems), rename,
// delete, with the document closed and reopened as each command needs.
#include "ScriptedSeam.h"
#include "TempTree.h"

#include "ArchiveFileCommands.h"
#include "KestruneDoc.h"
#include "ShellFileOp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Tests file operations at two levels: CShellFileOp fed directly with source and destination
// lists, and the archive commands run on a document that holds a real archive open. The first
// group checks the refusals before a start, the errors of a started run and the state of the disk
// afterwards. The second group uses a fixture that opens a minimal archive, then checks the
// outcome together with the document's root, its path and the hints its views received.
bool RunOp(int function, int flags, const std::vector<std::string>& sources,
           const std::vector<std::string>& destinations)
{
    CShellFileOp op;
    op.SetOperation(function, flags);
    for (const auto& s : sources)
        op.AddSource(s);
    for (const auto& d : destinations)
        op.AddDestination(d);
    return op.Run();
}

TEST(ShellFileOp, RefusesBeforeStartingWhenTheListsDoNotFit)
{
    // Where ready is false SetOperation is skipped, so the valid function number 2 in that row
    // plays no part in the refusal.
    const struct {
        const char* what;
        bool ready;
        int function;
        std::vector<std::string> sources, destinations;
    } cases[] = {
        {"no operation chosen", false, 2, {"/a"}, {"/b"}},
        {"unknown function", true, 5, {"/a"}, {"/b"}},
        {"no source", true, 2, {}, {"/b"}},
        {"copy without destination", true, 2, {"/a"}, {}},
        {"two destinations for three sources", true, 1, {"/a", "/b", "/c"}, {"/x", "/y"}},
    };
    for (const auto& c : cases) {
        CShellFileOp op;
        if (c.ready)
            op.SetOperation(c.function);
        for (const auto& s : c.sources)
            op.AddSource(s);
        for (const auto& d : c.destinations)
            op.AddDestination(d);
        // The odd start value 7 proves that Run itself writes 0 on a refusal; a Run that left the
        // variable alone would fail the check.
        int started = 7;
        EXPECT_FALSE(op.Run(&started)) << c.what;
        EXPECT_EQ(started, 0) << c.what;
    }
}

TEST(ShellFileOp, NameWithNulIsRefusedAndNothingHappens)
{
    TempDir tmp;
    WriteFile(tmp / "a.zip", "archive");
    WriteFile(tmp / "b.zip", "other");
    // The explicit length keeps the NUL inside the string: 5 characters of "b.zip", the NUL and 4
    // of ".bak" make 10. Cut at the NUL the name would be b.zip, which exists, so its content
    // shows whether a shortened name was used.
    const std::string cut = tmp / std::string("b.zip\0.bak", 10);
    for (int function : {CShellFileOp::foRename, CShellFileOp::foCopy, CShellFileOp::foMove}) {
        EXPECT_FALSE(RunOp(function, 0, {tmp / "a.zip"}, {cut})) << function;
        EXPECT_EQ(ReadFile(tmp / "a.zip"), "archive") << function;
        EXPECT_EQ(ReadFile(tmp / "b.zip"), "other") << function;
    }
    // Shortened at the NUL this name would be a.zip, so the file's survival shows that the delete
    // did not fall back to it.
    EXPECT_FALSE(RunOp(CShellFileOp::foDelete, 0, {tmp / std::string("a.zip\0x", 7)}, {}));
    EXPECT_TRUE(fs::exists(tmp / "a.zip"));
}

TEST(ShellFileOp, CopyMoveRenameDeleteOnFiles)
{
    TempDir tmp;
    WriteFile(tmp / "a.txt", "alpha");
    ::chmod((tmp / "a.txt").c_str(), 0640);
    WriteFile(tmp / "old.txt", "to be replaced");

    ASSERT_TRUE(RunOp(CShellFileOp::foCopy, 0, {tmp / "a.txt"}, {tmp / "old.txt"}));
    EXPECT_EQ(ReadFile(tmp / "old.txt"), "alpha");
    // The copy must bring the source's mode along, also onto a target that already existed with a
    // mode of its own.
    EXPECT_EQ(fs::status(tmp / "old.txt").permissions(), fs::perms(0640));

    fs::create_directories(tmp / "dir");
    ASSERT_TRUE(RunOp(CShellFileOp::foMove, CShellFileOp::fofNoConfirmation, {tmp / "old.txt"}, {tmp / "dir"}));
    EXPECT_EQ(ReadFile(tmp / "dir/old.txt"), "alpha") << "onto a folder: inside it";
    EXPECT_FALSE(fs::exists(tmp / "old.txt"));

    // The two names differ only in case, and the checks below need a file system that tells them
    // apart. The source is still there because the first step copied it.
    ASSERT_TRUE(RunOp(CShellFileOp::foRename, 0, {tmp / "a.txt"}, {tmp / "A.txt"}));
    EXPECT_TRUE(fs::exists(tmp / "A.txt"));
    EXPECT_FALSE(fs::exists(tmp / "a.txt"));

    // One run takes a plain file and a folder that still holds old.txt from the move, so the
    // delete has to empty a folder before removing it.
    ASSERT_TRUE(RunOp(CShellFileOp::foDelete, CShellFileOp::fofNoConfirmation, {tmp / "A.txt", tmp / "dir"}, {}));
    EXPECT_FALSE(fs::exists(tmp / "A.txt"));
    EXPECT_FALSE(fs::exists(tmp / "dir"));
}

TEST(ShellFileOp, FailuresNameTheFileAndTheReason)
{
    TempDir tmp;
    WriteFile(tmp / "a.txt", "a");
    WriteFile(tmp / "b.txt", "b");
    // The expected path is the one at fault, not simply the source: a taken or malformed new name
    // is reported under the destination, an empty name or a missing target folder under the
    // source.
    const struct {
        const char* what;
        int function;
        std::string source, destination, path, reason;
    } cases[] = {
        {"rename onto an existing file", CShellFileOp::foRename, tmp / "a.txt", tmp / "b.txt", tmp / "b.txt",
         "A file with this name already exists"},
        {"rename into another folder", CShellFileOp::foRename, tmp / "a.txt", tmp / "sub/c.txt", tmp / "sub/c.txt",
         "The new name must be a plain file name without '/'"},
        {"rename to an empty name", CShellFileOp::foRename, tmp / "a.txt", tmp / "", tmp / "a.txt",
         "A new name is needed: the name is empty"},
        {"copy of a missing file", CShellFileOp::foCopy, tmp / "none.txt", tmp / "c.txt", tmp / "none.txt",
         "No such file or directory"},
        {"move into a missing folder", CShellFileOp::foMove, tmp / "a.txt", tmp / "no/c.txt", tmp / "a.txt",
         "No such file or directory"},
        {"copy onto itself", CShellFileOp::foCopy, tmp / "a.txt", tmp / "a.txt", tmp / "a.txt",
         "The source and the destination are the same file"},
    };
    for (const auto& c : cases) {
        CShellFileOp op;
        int started = 0, result = 0;
        op.SetOperation(c.function);
        op.AddSource(c.source);
        op.AddDestination(c.destination);
        EXPECT_FALSE(op.Run(&started, &result)) << c.what;
        // These operations count as started even though they fail, unlike the list errors above,
        // which leave started at 0.
        EXPECT_EQ(started, 1) << c.what;
        EXPECT_NE(result, 0) << c.what;
        // An assertion rather than an expectation, because the next lines index the first error
        // and must not run on an empty list.
        ASSERT_EQ(op.Errors().size(), 1u) << c.what;
        EXPECT_EQ(op.Errors()[0].path, c.path) << c.what;
        EXPECT_EQ(op.Errors()[0].reason, c.reason) << c.what;
        EXPECT_EQ(op.ErrorText(), c.path + ": " + c.reason) << c.what;
    }
    // The cases share both files and run in sequence, so unchanged contents at the end cover the
    // whole table.
    EXPECT_EQ(ReadFile(tmp / "a.txt"), "a");
    EXPECT_EQ(ReadFile(tmp / "b.txt"), "b");
}

// Another file system than the temporary folder's: /dev/shm (tmpfs) when it differs.
std::string OtherFileSystem(const std::string& here)
{
    struct stat a {}, b {};
    // A failed probe, the same device number or a folder without write access all give the empty
    // string, which the caller turns into a skipped test.
    if (::stat(here.c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        return {};
    return "/dev/shm";
}

TEST(ShellFileOp, MoveAcrossFileSystemsCopiesThenRemoves)
{
    TempDir tmp;
    const std::string other = OtherFileSystem(tmp.Path());
    if (other.empty())
        GTEST_SKIP() << "no second file system at hand";
    // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
    // array, and it is copied only after the call.
    char pattern[] = "/dev/shm/kestrune-move-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string away = pattern;

    const std::string bytes = PseudoRandomBytes(300000, 5);
    WriteFile(tmp / "big.zip", bytes);
    ::chmod((tmp / "big.zip").c_str(), 0604);
    // Five hours in the past, so a target merely stamped with the time of the move cannot pass for
    // one that kept the source's time.
    const auto time = fs::last_write_time(tmp / "big.zip") - std::chrono::hours(5);
    fs::last_write_time(tmp / "big.zip", time);
    WriteFile(away + "/big.zip", "replaced");

    bool moved = RunOp(CShellFileOp::foMove, CShellFileOp::fofNoConfirmation, {tmp / "big.zip"}, {away + "/big.zip"});
    const bool sourceGone = !fs::exists(tmp / "big.zip");
    const std::string there = ReadFile(away + "/big.zip");
    const auto perms = fs::status(away + "/big.zip").permissions();
    const auto movedTime = fs::last_write_time(away + "/big.zip");
    size_t leftovers = 0;
    for (auto it = fs::directory_iterator(away); it != fs::directory_iterator(); ++it)
        ++leftovers;
    // The folder lies outside the temporary tree and is removed by hand, so everything the checks
    // need has been read into locals before this point.
    fs::remove_all(away);

    EXPECT_TRUE(moved);
    EXPECT_TRUE(sourceGone);
    // Compared as a plain bool so that a mismatch does not print 300000 bytes of binary data.
    EXPECT_TRUE(there == bytes);
    EXPECT_EQ(perms, fs::perms(0604));
    EXPECT_EQ(movedTime, time);
    EXPECT_EQ(leftovers, 1u) << "no temporary file left beside the target";
}

// Members are built in declaration order: the path needs the temporary folder and the document
// needs the seam. Destruction runs the other way, so the document goes while its seam and the
// folder still exist.
class ArchiveFileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The smallest archive: an end record alone.
        WriteFile(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
        // A fatal failure here keeps the test body from running, so the tests can rely on an open
        // archive.
        ASSERT_TRUE(doc.OpenArchive(archive));
    }
    class HintCounter : public CDocView {
    public:
        void OnUpdate(CDocView*, int hint, const void*) override { hints.push_back(hint); }
        std::vector<int> hints;
    };
    TempDir tmp;
    const std::string archive = tmp / "a.zip";
    ScriptedSeam seam;
    CKestruneDoc doc{seam};
};

TEST_F(ArchiveFileCommandsTest, CopyLeavesTheArchiveOpen)
{
    ArchiveFileOutcome outcome = CopyArchiveFile(doc, tmp / "copy.zip");
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_NE(doc.Root(), nullptr);
    EXPECT_EQ(ReadFile(tmp / "copy.zip"), ReadFile(archive));
}

TEST_F(ArchiveFileCommandsTest, MoveAndRenameReopenAtTheNewPlace)
{
    // The target's folder has to exist first, as a move into a missing folder fails.
    fs::create_directories(tmp / "sub");
    ArchiveFileOutcome moved = MoveArchiveFile(doc, tmp / "sub/b.zip");
    EXPECT_TRUE(moved.succeeded && moved.reopened);
    EXPECT_EQ(doc.ArchivePath(), tmp / "sub/b.zip");
    EXPECT_FALSE(fs::exists(archive));

    EXPECT_EQ(ArchiveFileName(doc), "b.zip");
    // The unchanged name returns a default outcome before any file operation is set up, hence ran
    // is false.
    ArchiveFileOutcome same = RenameArchiveFile(doc, "b.zip");
    EXPECT_FALSE(same.ran);
    EXPECT_NE(doc.Root(), nullptr) << "an unchanged name leaves the archive open";

    // The name comparison is byte for byte, so a change of case alone is a real rename and reopens
    // the archive.
    ArchiveFileOutcome renamed = RenameArchiveFile(doc, "B.zip");
    EXPECT_TRUE(renamed.succeeded && renamed.reopened);
    EXPECT_EQ(doc.ArchivePath(), tmp / "sub/B.zip");
    EXPECT_TRUE(fs::exists(tmp / "sub/B.zip"));
    EXPECT_NE(doc.Root(), nullptr);
}

TEST_F(ArchiveFileCommandsTest, FailedRenameLeavesTheArchiveOpen)
{
    WriteFile(tmp / "taken.zip", "other");
    HintCounter view;
    doc.AddView(&view);
    // Kept to compare by identity: a failed rename must return before the reopen, leaving this
    // very tree in place.
    CFolderNode* const root = doc.Root();
    ArchiveFileOutcome outcome = RenameArchiveFile(doc, "taken.zip");
    // The view is a local and the document outlives it. It is taken off before the assertion
    // below, which could leave the test early with a dangling view registered.
    doc.RemoveView(&view);
    EXPECT_TRUE(outcome.ran);
    EXPECT_FALSE(outcome.succeeded);
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_EQ(outcome.errors[0].path, tmp / "taken.zip");
    EXPECT_EQ(doc.Root(), root);
    EXPECT_EQ(doc.ArchivePath(), archive);
    EXPECT_TRUE(view.hints.empty());
    EXPECT_EQ(ReadFile(tmp / "taken.zip"), "other");
    EXPECT_TRUE(fs::exists(archive));
}

TEST_F(ArchiveFileCommandsTest, DeleteRemovesTheFileAndTellsTheViews)
{
    HintCounter view;
    // Added after SetUp opened the archive, so the list checked at the end holds only what the
    // delete sent: exactly one hint.
    doc.AddView(&view);
    ArchiveFileOutcome outcome = DeleteArchiveFileForGood(doc);
    doc.RemoveView(&view);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_EQ(doc.Root(), nullptr);
    EXPECT_EQ(doc.ArchivePath(), archive);
    EXPECT_EQ(view.hints, std::vector<int>{hintArchiveChanged});
}

} // namespace
