// What an open does with the files it finds beside an archive: a journal is carried out only when it is
// provably the archive's own, and the leftover sweeps remove only what this program leaves, never waiting
// on what they find.
#include "ByteOrder.h"
#include "CliHarness.h"
#include "IoFaultHook.h"
#include "TempTree.h"
#include "WriteJournal.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Fails the test (by ending the process) rather than hanging when an open waits on a FIFO.
struct HangGuard {
    HangGuard() { ::alarm(30); }
    ~HangGuard() { ::alarm(0); }
};

void MakeArchive(const TempDir& dir, const std::string& archive, int files)
{
    CZipEngine zip;
    zip.Open(archive, CZipEngine::zipCreate);
    for (int i = 0; i < files; ++i) {
        const std::string f = dir / ("in/f" + std::to_string(i) + ".txt");
        WriteFile(f, "content of file " + std::to_string(i) + std::string(3000 * (i + 1), 'z'));
        zip.AddFile(f, 6, false);
    }
    zip.Close();
}

// Runs change in a child that ends the moment its work is done (or, with atJournal, at the first
// write-side operation after the journal got its name), as a kill would leave the archive.
void CrashDuring(const std::function<void()>& change, bool atJournal = false)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static bool published = false;
        if (atJournal)
            SetIoFaultHook([](const char* op) {
                if (published) ::_exit(0);
                if (std::strcmp(op, "link") == 0) published = true;
            });
        try {
            change();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

// An archive of three entries left with a write journal by an add cut short; before holds its bytes first.
struct CrashedAdd {
    TempDir dir;
    std::string archive = dir / "a.zip";
    std::string journal = WriteJournal::PathFor(archive);
    std::string before;
    std::string journalBytes;
    std::string crashedBytes;

    CrashedAdd()
    {
        MakeArchive(dir, archive, 3);
        before = ReadFile(archive);
        WriteFile(dir / "in/new.txt", PseudoRandomBytes(20000, 7));
        CrashDuring([&] {
            CZipEngine zip;
            zip.Open(archive);
            zip.AddFile(dir / "in/new.txt", 0, false);
            ::_exit(0); // the new data is over the old directory, the journal holds it
        });
        journalBytes = ReadFile(journal);
        crashedBytes = ReadFile(archive);
    }
};

// Opens the archive as every command does and returns the engine's journal notice ("" when none), or the
// open's failure (what stands of a change cut short may not open) with the notice in it. readOnly: whether
// the archive could be changed through this open.
std::string OpenNotice(const std::string& archive, bool* readOnly = nullptr)
{
    CZipEngine zip;
    try {
        zip.Open(archive);
    } catch (const std::exception& e) {
        if (readOnly) *readOnly = true;
        return e.what();
    }
    if (readOnly) *readOnly = zip.IsReadOnly();
    return zip.GetJournalNotice();
}

void SetHeaderCrc(std::string& journal, size_t headerSize)
{
    PutLE32(journal.data() + headerSize - 4, libdeflate_crc32(0, journal.data(), headerSize - 4));
}

constexpr size_t kWriteHeader = 60; // magic, device, inode, size at start, tail offset, length, CRCs
constexpr size_t kTailOffsetAt = 36, kTailLengthAt = 44, kTailCrcAt = 52;

} // namespace

TEST(JournalTrust, TheArchivesOwnJournalIsCarriedOut)
{
    CrashedAdd c;
    ASSERT_FALSE(c.journalBytes.empty());
    ASSERT_NE(c.crashedBytes, c.before);
    EXPECT_EQ(OpenNotice(c.archive), "");
    EXPECT_EQ(ReadFile(c.archive), c.before);
    EXPECT_FALSE(WriteJournal::Exists(c.archive));
}

// Each field of a real journal made wrong in turn (its checksums made right again where the field is not
// one): none is carried out, the archive keeps every byte and the journal stays for a person to look at.
TEST(JournalTrust, AJournalWithAnyFieldWrongIsLeftAlone)
{
    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
        const char* reason;
    };
    const auto field64 = [](size_t at, uint64_t value) {
        return [at, value](std::string& j) {
            PutLE64(j.data() + at, value);
            SetHeaderCrc(j, kWriteHeader);
        };
    };
    const Case cases[] = {
        {"magic", [](std::string& j) { j[11] = '9'; SetHeaderCrc(j, kWriteHeader); }, "damaged"},
        {"old format", [](std::string& j) { j[11] = '1'; SetHeaderCrc(j, kWriteHeader); }, "damaged"},
        {"device", [](std::string& j) { j[12] ^= 1; SetHeaderCrc(j, kWriteHeader); }, "another file"},
        {"inode", [](std::string& j) { j[20] ^= 1; SetHeaderCrc(j, kWriteHeader); }, "another file"},
        {"size at start", [](std::string& j) { PutLE64(j.data() + 28, GetLE64(j.data() + 28) + 1); SetHeaderCrc(j, kWriteHeader); }, "does not fit"},
        {"tail offset 0", field64(kTailOffsetAt, 0), "does not fit"},
        {"tail offset 2^40", field64(kTailOffsetAt, uint64_t(1) << 40), "does not fit"},
        {"tail length", [](std::string& j) { PutLE64(j.data() + kTailLengthAt, GetLE64(j.data() + kTailLengthAt) - 1); SetHeaderCrc(j, kWriteHeader); }, "damaged"},
        {"tail CRC", [](std::string& j) { j[kTailCrcAt] ^= 1; SetHeaderCrc(j, kWriteHeader); }, "damaged"},
        {"header CRC", [](std::string& j) { j[kWriteHeader - 1] ^= 1; }, "damaged"},
        {"a tail byte", [](std::string& j) { j.back() ^= 1; }, "damaged"},
        {"cut short", [](std::string& j) { j.resize(j.size() - 1); }, "damaged"},
        {"header only", [](std::string& j) { j.resize(40); }, "damaged"},
        {"empty", [](std::string& j) { j.clear(); }, "damaged"},
    };
    CrashedAdd c;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string spoiled = c.journalBytes;
        k.spoil(spoiled);
        WriteFile(c.journal, spoiled);
        WriteFile(c.archive, c.crashedBytes);
        bool readOnly = false;
        const std::string notice = OpenNotice(c.archive, &readOnly);
        EXPECT_NE(notice.find(k.reason), std::string::npos) << notice;
        EXPECT_NE(notice.find("not applied"), std::string::npos) << notice;
        EXPECT_TRUE(readOnly);
        EXPECT_EQ(ReadFile(c.archive), c.crashedBytes);
        EXPECT_EQ(ReadFile(c.journal), spoiled);
    }

    // The journal whole, the archive cut short before the saved tail's place: writing the tail back would
    // grow the file with a hole.
    WriteFile(c.journal, c.journalBytes);
    const std::string cut = c.crashedBytes.substr(0, GetLE64(c.journalBytes.data() + kTailOffsetAt) - 1);
    WriteFile(c.archive, cut);
    EXPECT_NE(OpenNotice(c.archive).find("does not fit"), std::string::npos);
    EXPECT_EQ(ReadFile(c.archive), cut);
}

// The journal of a shorter archive cannot empty or shrink this one: a 36-byte journal of the
// old format, with an empty tail at offset 0, changes nothing, also on a file that is no ZIP at all.
TEST(JournalTrust, AForeignJournalNeverTruncatesOrGrowsTheFile)
{
    TempDir dir;
    for (const bool zip : {true, false}) {
        const std::string archive = dir / (zip ? "a.zip" : "notes.txt");
        if (zip) MakeArchive(dir, archive, 2);
        else WriteFile(archive, "plain text, not an archive\n");
        const std::string before = ReadFile(archive);
        std::string journal("KESTRUNEJNL1", 12);
        ByteWriter(journal).U64(0).U64(0).U32(0);
        journal.resize(journal.size() + 4);
        PutLE32(journal.data() + 32, libdeflate_crc32(0, journal.data(), 32));
        ASSERT_EQ(journal.size(), 36u);
        WriteFile(WriteJournal::PathFor(archive), journal);
        try {
            OpenNotice(archive);
        } catch (const std::exception&) {
            EXPECT_FALSE(zip) << "the archive did not open";
        }
        EXPECT_EQ(ReadFile(archive), before);
        EXPECT_TRUE(WriteJournal::Exists(archive));
    }
}

TEST(JournalTrust, AJournalOfAnotherUserIsLeftAlone)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the journal to another user";
    CrashedAdd c;
    ASSERT_EQ(::chown(c.journal.c_str(), 65534, 65534), 0);
    bool readOnly = false;
    const std::string notice = OpenNotice(c.archive, &readOnly);
    EXPECT_NE(notice.find("another user"), std::string::npos) << notice;
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(ReadFile(c.archive), c.crashedBytes);
    EXPECT_EQ(ReadFile(c.journal), c.journalBytes);
}

// The whole attack from another account: in a folder all may write to, a journal written by nobody whose
// tail would replace root's archive with one of its own making.
TEST(JournalTrust, AnotherUsersJournalThroughTheCommandLineChangesNothing)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play two users";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);
    const std::string archive = dir / "a.zip";
    MakeArchive(dir, archive, 2);
    const std::string before = ReadFile(archive);
    CrashedAdd other; // a real journal, its identity pointed at root's archive below
    std::string journal = other.journalBytes;
    struct stat st;
    ASSERT_EQ(::stat(archive.c_str(), &st), 0);
    PutLE64(journal.data() + 12, st.st_dev);
    PutLE64(journal.data() + 20, st.st_ino);
    SetHeaderCrc(journal, kWriteHeader);
    WriteFile(WriteJournal::PathFor(archive), journal);
    ASSERT_EQ(::chown(WriteJournal::PathFor(archive).c_str(), 65534, 65534), 0);

    const CommandResult r = RunCli({"list", archive});
    EXPECT_NE(r.err.find("not applied (it belongs to another user)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(archive), before);
}

TEST(JournalTrust, ALinkOrFifoNamedAsTheJournalIsNotFollowedNorWaitedOn)
{
    HangGuard guard;
    CrashedAdd c;
    // A link to the archive's real journal: the file is right, the way to it is not.
    const std::string elsewhere = c.dir / "elsewhere";
    fs::rename(c.journal, elsewhere);
    fs::create_symlink(elsewhere, c.journal);
    EXPECT_NE(OpenNotice(c.archive).find("symbolic link"), std::string::npos);
    EXPECT_EQ(ReadFile(c.archive), c.crashedBytes);
    EXPECT_EQ(ReadFile(elsewhere), c.journalBytes);

    fs::remove(c.journal);
    ASSERT_EQ(::mkfifo(c.journal.c_str(), 0600), 0);
    EXPECT_NE(OpenNotice(c.archive).find("not a regular file"), std::string::npos);
    EXPECT_EQ(ReadFile(c.archive), c.crashedBytes);

    fs::remove(c.journal);
    fs::create_directory(c.journal);
    EXPECT_NE(OpenNotice(c.archive).find("not a regular file"), std::string::npos);
}

// An archive opened with a journal left alone takes no change: a write would make its own journal where
// the stranger's lies.
TEST(JournalTrust, AnArchiveWithAJournalLeftAloneTakesNoChange)
{
    TempDir dir;
    const std::string archive = dir / "a.zip", journal = WriteJournal::PathFor(archive);
    MakeArchive(dir, archive, 2);
    const std::string before = ReadFile(archive);
    WriteFile(journal, "not a journal");
    // Through the engine the refusal says why.
    WriteFile(dir / "in/more.txt", "more");
    CZipEngine zip;
    zip.Open(archive);
    EXPECT_TRUE(zip.IsReadOnly());
    try {
        zip.AddFile(dir / "in/more.txt", 6, false);
        ADD_FAILURE() << "an archive with a journal left alone took an add";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::readOnlyArchive) << e.what();
        EXPECT_EQ(e.m_detailCode, ZipDetail::journalNotApplied) << e.what();
    }
    zip.Close(CZipEngine::afterAbandon);
    for (const std::vector<std::string>& change :
         {std::vector<std::string>{"delete", archive, "f0.txt"}, {"comment", archive, "--set", "new"}}) {
        const CommandResult r = RunCli(change);
        EXPECT_TRUE(r.Exited(2)) << r.Describe();
        EXPECT_NE(r.err.find("was not applied (it is damaged"), std::string::npos) << r.err;
    }
    const CommandResult add = RunCli({"add", archive, dir / "in/more.txt"});
    EXPECT_FALSE(add.Exited(0)) << add.Describe();
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_EQ(ReadFile(journal), "not a journal");
}

// Something put at the journal's name after the archive was opened: the write fails before it touches the
// archive, and a link there is not followed into the file it points to.
TEST(JournalTrust, AWriteNeverWritesThroughWhatHasTheJournalsName)
{
    TempDir dir;
    const std::string archive = dir / "a.zip";
    MakeArchive(dir, archive, 2);
    const std::string before = ReadFile(archive);
    WriteFile(dir / "victim", "keep me");
    WriteFile(dir / "in/new.txt", "new");
    CZipEngine zip;
    zip.Open(archive);
    fs::create_symlink(dir / "victim", WriteJournal::PathFor(archive));
    EXPECT_ANY_THROW(zip.AddFile(dir / "in/new.txt", 6, false));
    zip.Close(CZipEngine::afterAbandon);
    EXPECT_EQ(ReadFile(dir / "victim"), "keep me");
    EXPECT_EQ(ReadFile(archive), before);
}

// The move journal of an in-place delete: carried out when it is the archive's own, left alone when it
// names another file or its moves reach past the archive.
TEST(JournalTrust, AMoveJournalIsCheckedTheSameWay)
{
    TempDir dir;
    const std::string archive = dir / "a.zip";
    MakeArchive(dir, archive, 4);
    const std::string journal = WriteJournal::PathFor(archive);
    CrashDuring([&] {
        CZipEngine zip;
        zip.Open(archive);
        zip.DeleteEntries({0});
    }, true);
    ASSERT_TRUE(WriteJournal::Exists(archive)) << "the delete did not leave a journal";
    const std::string journalBytes = ReadFile(journal), crashed = ReadFile(archive);
    ASSERT_EQ(journalBytes.substr(0, 12), "KESTRUNEJNM2");

    constexpr size_t kMoveHeader = 68, kFirstMoveAt = kMoveHeader;
    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
        const char* reason;
    };
    const auto bodyCrc = [](std::string& j) {
        const uint64_t moves = GetLE64(j.data() + 36), tail = GetLE64(j.data() + 52);
        PutLE32(j.data() + 60, libdeflate_crc32(0, j.data() + kMoveHeader, moves * 24 + tail));
        SetHeaderCrc(j, kMoveHeader);
    };
    const Case cases[] = {
        {"inode", [](std::string& j) { j[20] ^= 1; SetHeaderCrc(j, kMoveHeader); }, "another file"},
        {"a move past the end", [&](std::string& j) { PutLE64(j.data() + kFirstMoveAt + 16, uint64_t(1) << 40); bodyCrc(j); }, "does not fit"},
        // The last move reaching past the archive's end, its rounds otherwise in order.
        {"the last move past the end", [&](std::string& j) {
             const uint64_t last = kFirstMoveAt + (GetLE64(j.data() + 36) - 1) * 24;
             PutLE64(j.data() + last + 16, GetLE64(j.data() + 28) - GetLE64(j.data() + last) + 1);
             bodyCrc(j);
         }, "does not fit"},
        {"tail offset 2^40", [&](std::string& j) { PutLE64(j.data() + 44, uint64_t(1) << 40); SetHeaderCrc(j, kMoveHeader); }, "does not fit"},
        {"body CRC", [](std::string& j) { j[kFirstMoveAt] ^= 1; }, "damaged"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string spoiled = journalBytes;
        k.spoil(spoiled);
        WriteFile(journal, spoiled);
        EXPECT_NE(OpenNotice(archive).find(k.reason), std::string::npos);
        EXPECT_EQ(ReadFile(archive), crashed);
        EXPECT_EQ(ReadFile(journal), spoiled);
    }

    // The journal whole, the archive neither its size before the change nor cut after the new tail.
    WriteFile(journal, journalBytes);
    WriteFile(archive, crashed + "x");
    EXPECT_NE(OpenNotice(archive).find("does not fit"), std::string::npos);
    EXPECT_EQ(ReadFile(archive), crashed + "x");

    WriteFile(archive, crashed);
    EXPECT_EQ(OpenNotice(archive), "");
    EXPECT_FALSE(WriteJournal::Exists(archive));
    CZipEngine zip;
    zip.Open(archive, CZipEngine::zipOpenReadOnly);
    EXPECT_EQ(zip.GetEntryCount(), 3u);
}

namespace {

// The id of a process that has ended.
pid_t GonePid()
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

// The sweep of temporary files beside an archive: only exact names of a process that is gone, regular files
// of this user; a FIFO of such a name neither holds the open nor goes.
TEST(JournalTrust, TheSweepBesideTheArchiveTakesOnlyItsOwnLeftovers)
{
    HangGuard guard;
    TempDir dir;
    const std::string archive = dir / "a.zip";
    MakeArchive(dir, archive, 1);
    const std::string pid = std::to_string(GonePid());
    const std::string leftover = dir / (".a.zip." + pid + "-1.kestrune-tmp");
    const std::vector<std::string> kept = {
        dir / (".a.zip." + pid + "-notes.kestrune-tmp"),
        dir / (".a.zip." + pid + "-1 .kestrune-tmp"),
        dir / (".a.zip.+" + pid + "-1.kestrune-tmp"),
        dir / (".a.zip. " + pid + "-1.kestrune-tmp"),
        dir / (".a.zip." + pid + "--1.kestrune-tmp"),
    };
    WriteFile(leftover, "left by a kill");
    for (const std::string& k : kept) WriteFile(k, "a user's file");
    const std::string fifo = dir / (".a.zip." + pid + "-2.kestrune-tmp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir / (".a.zip." + pid + "-3.kestrune-tmp");
    fs::create_symlink(dir / "a.zip", link);
    // A journal's temporary file, named where the file system has no unnamed files.
    const std::string journalLeftover = dir / ("..a.zip.kestrune-journal." + pid + "-0.kestrune-tmp");
    WriteFile(journalLeftover, "left by a kill");
    const std::string others = dir / (".a.zip." + pid + "-4.kestrune-tmp");
    WriteFile(others, "another user's");
    const bool twoUsers = ::geteuid() == 0 && ::chown(others.c_str(), 65534, 65534) == 0;

    EXPECT_EQ(OpenNotice(archive), "");
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_FALSE(fs::exists(journalLeftover));
    for (const std::string& k : kept) EXPECT_TRUE(fs::exists(k)) << k;
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(archive));
    if (twoUsers) EXPECT_TRUE(fs::exists(others));
}

TEST(JournalTrust, AFifoOpenedAsTheArchiveFailsAtOnce)
{
    HangGuard guard;
    TempDir dir;
    const std::string fifo = dir / "pipe.zip";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CZipEngine zip;
    for (const int mode : {CZipEngine::zipOpen, CZipEngine::zipOpenReadOnly}) {
        try {
            zip.Open(fifo, mode);
            ADD_FAILURE() << "a FIFO opened as an archive";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
        }
    }
    const CommandResult r = RunCli({"list", fifo});
    EXPECT_TRUE(r.Exited(2)) << r.Describe();
}

// The sweep of an extraction's destination: only ".kestrune-PID-RANDOM-N.part" of a process that is gone,
// a regular file of this user.
TEST(JournalTrust, TheSweepOfTheDestinationTakesOnlyItsOwnLeftovers)
{
    HangGuard guard;
    TempDir dir;
    const std::string archive = dir / "a.zip";
    MakeArchive(dir, archive, 1);
    const std::string dest = dir / "out";
    const std::string pid = std::to_string(GonePid());
    const std::string leftover = dest + "/.kestrune-" + pid + "-0123456789abcdef-3.part";
    const std::vector<std::string> kept = {
        dest + "/.kestrune-" + pid + "-my notes.part",
        dest + "/.kestrune-" + pid + "-0123456789abcdef-3x.part",
        dest + "/.kestrune-" + pid + "-0123456789ABCDEF-3.part",
        dest + "/.kestrune-" + pid + "-0123456789abcde-3.part",
        dest + "/.kestrune-" + pid + ".part",
    };
    WriteFile(leftover, "left by a kill");
    for (const std::string& k : kept) WriteFile(k, "a user's file");
    const std::string fifo = dest + "/.kestrune-" + pid + "-0123456789abcdef-4.part";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string others = dest + "/.kestrune-" + pid + "-0123456789abcdef-5.part";
    WriteFile(others, "another user's");
    const bool twoUsers = ::geteuid() == 0 && ::chown(others.c_str(), 65534, 65534) == 0;

    const CommandResult r = RunCli({"extract", archive, dest});
    EXPECT_TRUE(r.Exited(0)) << r.Describe();
    EXPECT_FALSE(fs::exists(leftover));
    for (const std::string& k : kept) EXPECT_TRUE(fs::exists(k)) << k;
    EXPECT_TRUE(fs::is_fifo(fifo));
    if (twoUsers) EXPECT_TRUE(fs::exists(others));
    EXPECT_TRUE(fs::exists(dest + "/f0.txt"));
}
