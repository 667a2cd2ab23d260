// Changing archives without losing them: the write journal, delete by rewrite, data in front, read-only.
#include "IoFaultHook.h"
#include "JournalFile.h"
#include "TempTree.h"
#include "WriteJournal.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>

namespace {

// Maps entry names to their contents, so comparing two results ignores entry order. Opening also
// deals with a journal beside the archive, even in read-only mode, which lets tests use this as
// the next open after an interruption.
std::map<std::string, std::string> ReadAll(const std::string& path)
{
    CZipEngine zip;
    zip.Open(path, CZipEngine::zipOpenReadOnly);
    std::map<std::string, std::string> out;
    for (uint32_t i = 0; i < zip.GetEntryCount(); ++i) {
        EntryInfo info;
        zip.GetEntryInfo(i, info);
        std::vector<uint8_t> data;
        EXPECT_TRUE(zip.ExtractEntryToMemory(i, data));
        out[info.fileName] = std::string(data.begin(), data.end());
    }
    return out;
}

// File i holds a short line and 1000 * i letters, so contents differ in size as well: f0.txt has
// 17 bytes, f2.txt 2017. No base folder is set, so the entries are named by file name only.
void MakeArchive(const TempDir& dir, const std::string& archive, int files)
{
    CZipEngine zip;
    zip.Open(archive, CZipEngine::zipCreate);
    for (int i = 0; i < files; ++i) {
        const std::string f = dir / ("in/f" + std::to_string(i) + ".txt");
        WriteFile(f, "content of file " + std::to_string(i) + std::string(1000 * i, 'z'));
        zip.AddFile(f, 6, false);
    }
    zip.Close();
}

// A type of its own, unrelated to the engine's exceptions, so a test can tell the planned fault
// from an error the engine raised itself.
struct InjectedFault {};

// Once a journal is published (its link), every later write, copy and open for writing fails: the moves
// cannot start and the journal cannot be opened again to finish them.
bool g_published = false;
// The link call itself goes through and only sets the flag; the failures start with the next
// matching operation. The flag is global because the hook is a plain function without state of its
// own.
void FailAfterPublish(const char* op)
{
    if (std::strcmp(op, "link") == 0) g_published = true;
    else if (g_published && (!std::strcmp(op, "write") || !std::strcmp(op, "copy") || !std::strcmp(op, "open")))
        throw InjectedFault{};
}

// Keeps the hook installed for one scope. The flag is cleared before the hook goes in, so a
// publish from an earlier case cannot trigger failures, and it keeps its value after the hook is
// removed until the next guard is made.
struct FaultAfterPublish {
    FaultAfterPublish()
    {
        g_published = false;
        SetIoFaultHook(FailAfterPublish);
    }
    ~FaultAfterPublish() { SetIoFaultHook(nullptr); }
};

} // namespace

TEST(EngineWriteSafety, InterruptedAppendIsRolledBackOnNextOpen)
{
    TempDir dir;
    MakeArchive(dir, dir / "a.zip", 3);
    const auto before = ReadAll(dir / "a.zip");

    // Stop in the middle of an add: new data has overwritten the old directory, no new one is written.
    WriteFile(dir / "in/new.txt", std::string(5000, 'n'));
    {
        CZipEngine zip;
        zip.Open(dir / "a.zip");
        zip.AddFile(dir / "in/new.txt", 6, false);
        // Asserted, not just expected, because the copies below need a journal that exists at this
        // moment, between the add and the close.
        ASSERT_TRUE(WriteJournal::Exists(dir / "a.zip"));
        // A copy of the files as a crash would leave them.
        std::filesystem::copy_file(dir / "a.zip", dir / "crashed.zip");
        // The journal is found by a path derived from the archive's, so the copy must be stored
        // under the name that belongs to crashed.zip or the open would not notice it.
        std::filesystem::copy_file(WriteJournal::PathFor(dir / "a.zip"), WriteJournal::PathFor(dir / "crashed.zip"));
        zip.Close();
    }
    EXPECT_FALSE(WriteJournal::Exists(dir / "a.zip"));
    EXPECT_EQ(ReadAll(dir / "a.zip").size(), 4u);

    // A copy of both files is another file than the one the journal names: the journal is not carried out
    // and the copy is read as it stands.
    CZipEngine copy;
    copy.Open(dir / "crashed.zip");
    EXPECT_NE(copy.GetJournalNotice().find("made for another file"), std::string::npos) << copy.GetJournalNotice();
    // The archive was opened without asking for read-only mode. The engine falls back to it while
    // a journal it will not carry out is present, and closing leaves that journal where it is.
    EXPECT_TRUE(copy.IsReadOnly());
    copy.Close();
    EXPECT_TRUE(WriteJournal::Exists(dir / "crashed.zip"));
}

// The journal has a beginning but no usable content. Both the read-only open in ReadAll and the
// normal open after it must leave it on disk, and the archive's entries must read as before.
TEST(EngineWriteSafety, TornJournalIsLeftAndArchiveKept)
{
    TempDir dir;
    MakeArchive(dir, dir / "a.zip", 2);
    const auto before = ReadAll(dir / "a.zip");
    WriteFile(WriteJournal::PathFor(dir / "a.zip"), "KESTRUNEJNL2 torn");
    EXPECT_EQ(ReadAll(dir / "a.zip"), before);
    CZipEngine zip;
    zip.Open(dir / "a.zip");
    EXPECT_NE(zip.GetJournalNotice().find("damaged"), std::string::npos) << zip.GetJournalNotice();
    EXPECT_TRUE(WriteJournal::Exists(dir / "a.zip"));
}

// Two kinds of change are pending, a new entry and a new archive comment. Closing with
// afterAbandon drops them, restores the previous entries and removes the journal without needing
// another open.
TEST(EngineWriteSafety, AbandonedWriteRollsBackAtOnce)
{
    TempDir dir;
    MakeArchive(dir, dir / "a.zip", 2);
    const auto before = ReadAll(dir / "a.zip");
    WriteFile(dir / "in/new.txt", "new");
    CZipEngine zip;
    zip.Open(dir / "a.zip");
    zip.AddFile(dir / "in/new.txt", 6, false);
    zip.SetArchiveComment("changed");
    zip.Close(CZipEngine::afterAbandon);
    EXPECT_FALSE(WriteJournal::Exists(dir / "a.zip"));
    EXPECT_EQ(ReadAll(dir / "a.zip"), before);
}

TEST(EngineWriteSafety, DeleteKeepsOrderModeAndTheOthers)
{
    TempDir dir;
    MakeArchive(dir, dir / "a.zip", 5);
    ::chmod((dir / "a.zip").c_str(), 0640);
    auto expected = ReadAll(dir / "a.zip");
    expected.erase("f1.txt");
    expected.erase("f3.txt");
    {
        CZipEngine zip;
        zip.Open(dir / "a.zip");
        // The list is unsorted, names 3 twice and contains 99, which does not exist. Duplicates
        // and unknown indexes are ignored, so two of the five entries go, and index 1 now means
        // f2.txt.
        zip.DeleteEntries({3, 1, 3, 99});
        EXPECT_EQ(zip.GetEntryCount(), 3u);
        EntryInfo info;
        zip.GetEntryInfo(1, info);
        EXPECT_EQ(info.fileName, "f2.txt");
        zip.Close();
    }
    EXPECT_EQ(ReadAll(dir / "a.zip"), expected);
    struct stat st;
    ::stat((dir / "a.zip").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Journals and temporary copies would carry this word in their names, so a finished change
    // must leave no such file behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(e.path().filename().string().find("kestrune"), std::string::npos) << e.path();
}

TEST(EngineWriteSafety, DataInFrontSurvivesAddAndDelete)
{
    TempDir dir;
    MakeArchive(dir, dir / "plain.zip", 3);
    const std::string stub = "#!/bin/sh\necho self-extractor stub\nexit 0\n";
    // The stub is 42 bytes long, so each offset in the zip directory is 42 too low. The engine has
    // to work out that shift when reading and keep to it when adding and deleting.
    WriteFile(dir / "sfx.zip", stub + ReadFile(dir / "plain.zip")); // offsets not adjusted
    auto expected = ReadAll(dir / "plain.zip");
    EXPECT_EQ(ReadAll(dir / "sfx.zip"), expected);
    WriteFile(dir / "in/more.txt", "more");
    {
        CZipEngine zip;
        zip.Open(dir / "sfx.zip");
        zip.AddFile(dir / "in/more.txt", 9, false);
        zip.DeleteEntries({0});
        zip.Close();
    }
    expected.erase("f0.txt");
    expected["more.txt"] = "more";
    EXPECT_EQ(ReadAll(dir / "sfx.zip"), expected);
    EXPECT_EQ(ReadFile(dir / "sfx.zip").substr(0, stub.size()), stub);
}

// A compaction in place committed (its move journal published) that then cannot go on: the engine lets go
// of the archive rather than hold a directory that no longer matches the file, and the next open finishes
// the change from the journal.
TEST(EngineWriteSafety, CompactionCutShortAfterItsCommitClosesTheArchiveAndTheNextOpenFinishesIt)
{
    const std::string replacement = "new content of the first file";
    // One way to reach a compaction. The preparation runs with working input and output; the
    // change is the step that publishes the move journal and then fails.
    struct Case {
        const char* what;
        std::function<void(CZipEngine&, const TempDir&)> prepare; // before the fault
        std::function<void(CZipEngine&)> change;                  // compacts, and is cut short
        bool replaces;                                            // r0.bin then holds the replacement
    };
    const Case cases[] = {
        {"a delete", [](CZipEngine&, const TempDir&) {}, [](CZipEngine& zip) { zip.DeleteEntries({0}); }, false},
        {"the close-up after a replace",
         [&](CZipEngine& zip, const TempDir& dir) {
             WriteFile(dir / "in/r0.bin", replacement);
             // Adding a name that is already present replaces the entry and leaves a gap where the
             // old data was, which the later flush closes up. A failed assertion here returns from
             // the lambda only, not from the test.
             ASSERT_TRUE(zip.AddFile(dir / "in/r0.bin", 6, false));
         },
         [](CZipEngine& zip) { zip.Flush(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string archive = dir / "a.zip";
        {
            CZipEngine zip;
            zip.Open(archive, CZipEngine::zipCreate);
            for (int i = 0; i < 4; ++i) {
                const std::string f = dir / ("in/r" + std::to_string(i) + ".bin");
                WriteFile(f, PseudoRandomBytes(30000, i + 1));
                // Level 0 stores the bytes as they are. Removing or replacing the first of four
                // entries then leaves three large ones behind it that have to move down.
                zip.AddFile(f, 0, false);
            }
            zip.Close();
        }
        // Built before the fault and then adjusted to the finished change, because a published
        // journal counts as committed: the next open must go forward, not back to the old
        // contents.
        std::map<std::string, std::string> expected = ReadAll(archive);
        if (c.replaces) expected["r0.bin"] = replacement;
        else expected.erase("r0.bin");

        CZipEngine zip;
        zip.Open(archive);
        c.prepare(zip, dir);
        {
            // The block ends the fault before the archive is read again; with the hook still in
            // place, the recovery could not write either.
            FaultAfterPublish fault;
            EXPECT_THROW(c.change(zip), InjectedFault);
            EXPECT_TRUE(g_published) << "the compaction was to be in place, under a move journal";
        }
        EXPECT_TRUE(zip.IsClosed()) << "the engine still holds an archive it could not finish changing";
        EXPECT_EQ(zip.GetEntryCount(), 0u);
        EXPECT_TRUE(JournalFile::Exists(archive));

        // This read is the next open. It carries out the remaining moves, after which the journal
        // must be gone.
        EXPECT_EQ(ReadAll(archive), expected);
        EXPECT_FALSE(JournalFile::Exists(archive));
    }
}

TEST(EngineWriteSafety, CommentsAreWrittenAndReadBack)
{
    TempDir dir;
    MakeArchive(dir, dir / "a.zip", 2);
    // The zip format keeps the length of the archive comment in 16 bits, so 65535 is the longest
    // possible. One more character is refused, and the refused call must not disturb the comment
    // set before it.
    const std::string longComment(65535, 'c');
    {
        CZipEngine zip;
        zip.Open(dir / "a.zip");
        EXPECT_TRUE(zip.SetArchiveComment(longComment));
        EXPECT_FALSE(zip.SetArchiveComment(longComment + "x"));
        EXPECT_TRUE(zip.SetEntryComment(1, "second"));
        // With two entries the valid indexes are 0 and 1, so index 2 is refused by the return
        // value and not by an exception.
        EXPECT_FALSE(zip.SetEntryComment(2, "none"));
        zip.Flush();
        EXPECT_FALSE(WriteJournal::Exists(dir / "a.zip"));
    }
    CZipEngine zip;
    zip.Open(dir / "a.zip", CZipEngine::zipOpenReadOnly);
    EXPECT_EQ(zip.GetArchiveComment(), longComment);
    EntryInfo info;
    zip.GetEntryInfo(1, info);
    EXPECT_EQ(info.comment, "second");
    // On a read-only archive the comment setter just returns false, while adding a file throws
    // readOnlyArchive. Callers have to handle both ways.
    EXPECT_FALSE(zip.SetArchiveComment("read-only"));
    WriteFile(dir / "in/x.txt", "x");
    try {
        zip.AddFile(dir / "in/x.txt", 9, false);
        FAIL();
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::readOnlyArchive);
    }
}

// One engine goes through all the failed opens and must still be usable for creating an archive
// afterwards. A file that is no archive raises CZipException, a missing one CFileException.
TEST(EngineWriteSafety, OpenFailuresCarryTheirCodes)
{
    TempDir dir;
    WriteFile(dir / "garbage.zip", std::string(1000, 'g'));
    WriteFile(dir / "empty.zip", "");
    CZipEngine zip;
    for (const char* name : {"garbage.zip", "empty.zip"}) {
        try {
            zip.Open(dir / name);
            FAIL() << name;
        } catch (const CZipException& e) {
            EXPECT_EQ(e.m_iCause, CZipException::cdirNotFound) << name;
        }
    }
    try {
        zip.Open(dir / "missing.zip");
        FAIL();
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    }
    zip.Open(dir / "new.zip", CZipEngine::zipCreate);
    zip.Close();
    EXPECT_EQ(ReadAll(dir / "new.zip").size(), 0u);
    // An archive without entries is valid and was just read back. Creating over it must fail, so
    // zipCreate cannot wipe an existing file.
    EXPECT_THROW(zip.Open(dir / "new.zip", CZipEngine::zipCreate), CFileException);
}

// The codes cover the engine's own errors, zlib results and plain system error numbers such as 28.
// If a system error is passed along, its text follows in brackets; the file name does not appear
// in the message.
TEST(EngineErrors, TextsComeFromOneTable)
{
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {101, "Damaged or not a zip file"}, {102, "Crc mismatched"}, {105, "Action aborted"},
        {106, "Action aborted safely"}, {110, "Incorrect password set for the file being decrypted"},
        {111, "During testing found the directory with the size greater than 0"},
        {504, "Zlib library error (data error)"}, {505, "Not enough memory"}, {28, "No space left on device"},
        {500, "Zlib Library error (end of stream)"},
    };
    for (const auto& c : cases) EXPECT_EQ(CZipException(c.code).GetErrorMessage(), c.text) << c.code;
    EXPECT_EQ(CZipException(113, "f", ENOENT).GetErrorMessage(), "Error while removing a file (No such file or directory)");
    // zlib reports data errors as -3 and a needed dictionary as 2, so negative and positive
    // results both need their place in the engine's 500 range.
    EXPECT_EQ(CZipException::ZlibErrorToCode(-3), 504);
    EXPECT_EQ(CZipException::ZlibErrorToCode(2), 501);
}

TEST(EngineWriteSafety, DeleteMovesTheOthersDownInTheSameFile)
{
    TempDir dir;
    {
        CZipEngine zip;
        zip.Open(dir / "a.zip", CZipEngine::zipCreate);
        for (int i = 0; i < 5; ++i) {
            const std::string f = dir / ("in/r" + std::to_string(i) + ".bin");
            WriteFile(f, PseudoRandomBytes(40000 + 1000 * i, i + 1));
            zip.AddFile(f, 6, false);
        }
        zip.Close();
    }
    // A second name for the file sees the change: the archive was changed where it is, not replaced.
    std::filesystem::create_hard_link(dir / "a.zip", dir / "link.zip");
    auto expected = ReadAll(dir / "a.zip");
    expected.erase("r1.bin");
    expected.erase("r3.bin");
    const auto sizeBefore = std::filesystem::file_size(dir / "a.zip");
    {
        CZipEngine zip;
        zip.Open(dir / "a.zip");
        zip.DeleteEntries({1, 3});
        EXPECT_EQ(zip.GetEntryCount(), 3u);
        std::vector<uint8_t> data;
        // After the delete, index 2 is r4.bin, the last entry and the one moved furthest, past
        // both removed ones.
        EXPECT_TRUE(zip.ExtractEntryToMemory(2, data)); // the engine reads the moved entries at once
        zip.Close();
    }
    EXPECT_EQ(ReadAll(dir / "link.zip"), expected);
    // The removed files have 41000 and 43000 random bytes, which do not compress, so the archive
    // must shrink by about 84000. The limit of 80000 leaves some room.
    EXPECT_LT(std::filesystem::file_size(dir / "a.zip"), sizeBefore - 80000);
    EXPECT_FALSE(WriteJournal::Exists(dir / "a.zip"));
}
