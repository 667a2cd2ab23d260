// One archive, two writers: another Kestrune engine (which takes the archive's lock) or a program that
// takes none (zip -g writing in place). The other's work is never undone, a reader beside a live write
// reads the last committed state, and leftovers of a writer that is gone are removed by the next open.
#include "CommandRunner.h"
#include "TempTree.h"
#include "WaitUntil.h"
#include "WriteJournal.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> ReadAll(const std::string& path)
{
    CZipEngine zip;
    zip.Open(path, CZipEngine::zipOpenReadOnly);
    std::map<std::string, std::string> out;
    for (uint32_t i = 0; i < zip.GetEntryCount(); ++i) {
        EntryInfo info;
        zip.GetEntryInfo(i, info);
        std::vector<uint8_t> data;
        EXPECT_TRUE(zip.ExtractEntryToMemory(i, data)) << info.fileName;
        out[info.fileName] = std::string(data.begin(), data.end());
    }
    return out;
}

void MakeArchive(const TempDir& dir, const std::string& archive)
{
    CZipEngine zip;
    zip.Open(archive, CZipEngine::zipCreate);
    for (int i = 0; i < 3; ++i) {
        const std::string f = dir / ("in/old" + std::to_string(i) + ".bin");
        WriteFile(f, PseudoRandomBytes(20000 + 5000 * i, 40 + i));
        zip.AddFile(f, 6, false);
    }
    zip.Close();
}

// Lays bytes over the file in place, as a program writing into the archive without a lock does.
void WriteInPlace(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
    ::close(fd);
}

// Whether thread tid of this process sleeps (a writer waiting for the lock sleeps between its tries). True
// too where the kernel does not tell, or the thread has ended: the test then goes on without knowing.
bool Sleeping(pid_t tid)
{
    std::string wchan;
    try {
        wchan = ReadFile("/proc/self/task/" + std::to_string(tid) + "/wchan");
    } catch (const std::exception&) {
        return true;
    }
    return wchan.find("nanosleep") != std::string::npos || wchan.empty() || wchan == "0";
}

bool RaisesArchiveChanged(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::archiveChanged) << e.what();
        return true;
    }
    return false;
}

class ForeignWrite : public ::testing::TestWithParam<int> {};

// zip -g read the archive before the add began and writes its entry while the add runs, after the add's
// Nth entry: the add stops with "archive changed" and leaves zip's archive exactly as zip wrote it.
TEST_P(ForeignWrite, StopsTheAddAndKeepsTheOtherProgramsWork)
{
    if (!HaveProgram("zip")) GTEST_SKIP() << "zip is not installed";
    const int after = GetParam();
    TempDir dir;
    const std::string archive = dir / "a.zip";
    MakeArchive(dir, archive);
    fs::copy_file(archive, dir / "theirs.zip");
    WriteFile(dir / "extra.txt", "written by zip\n");
    CommandResult zip = RunCommand({"zip", "-q", "-g", dir / "theirs.zip", "extra.txt"}, {}, dir.Path());
    ASSERT_TRUE(zip.Exited(0)) << zip.Describe();
    const std::string theirs = ReadFile(dir / "theirs.zip");
    for (int i = 0; i < 2; ++i) WriteFile(dir / ("in/new" + std::to_string(i) + ".bin"), PseudoRandomBytes(30000, 60 + i));

    bool stopped = false;
    {
        CZipEngine engine;
        engine.Open(archive);
        for (int i = 0; i < 2 && !stopped; ++i) {
            if (i == after) WriteInPlace(archive, theirs);
            stopped = RaisesArchiveChanged([&] { engine.AddFile(dir / ("in/new" + std::to_string(i) + ".bin"), 6, false); });
        }
        if (after == 2) WriteInPlace(archive, theirs);
        if (!stopped) stopped = RaisesArchiveChanged([&] { engine.Close(); });
    }
    EXPECT_TRUE(stopped) << "the add ended well over zip's write";
    EXPECT_EQ(ReadFile(archive), theirs) << "zip's archive was changed";
    EXPECT_FALSE(WriteJournal::Exists(archive));
    EXPECT_EQ(ReadAll(archive).count("extra.txt"), 1u);
}

INSTANTIATE_TEST_SUITE_P(AfterEntries, ForeignWrite, ::testing::Values(0, 1, 2));

TEST(SharedWrite, ReaderBesideALiveAddReadsTheCommittedStateAndLeavesTheJournal)
{
    TempDir dir;
    const std::string archive = dir / "a.zip";
    MakeArchive(dir, archive);
    const auto before = ReadAll(archive);
    WriteFile(dir / "in/new.bin", PseudoRandomBytes(50000, 70));

    CZipEngine writer;
    writer.Open(archive);
    ASSERT_TRUE(writer.AddFile(dir / "in/new.bin", 6, false)); // the old directory is overwritten now
    ASSERT_TRUE(WriteJournal::Exists(archive));
    for (int mode : {CZipEngine::zipOpenReadOnly, CZipEngine::zipOpen}) {
        SCOPED_TRACE(mode);
        CZipEngine reader;
        reader.Open(archive, mode);
        EXPECT_EQ(reader.GetEntryCount(), before.size());
        for (uint32_t i = 0; i < reader.GetEntryCount(); ++i) EXPECT_TRUE(reader.TestEntry(i));
        reader.Close();
        EXPECT_TRUE(WriteJournal::Exists(archive)) << "the reader resolved a live writer's journal";
    }
    writer.Close();
    auto after = before;
    after["new.bin"] = ReadFile(dir / "in/new.bin");
    EXPECT_EQ(ReadAll(archive), after);
}

// The second writer waits for the first; what it knew of the archive is then out of date.
TEST(SharedWrite, SecondWriterFailsWithArchiveChanged)
{
    TempDir dir;
    const std::string archive = dir / "a.zip";
    MakeArchive(dir, archive);
    WriteFile(dir / "in/first.bin", PseudoRandomBytes(10000, 80));
    WriteFile(dir / "in/second.bin", PseudoRandomBytes(10000, 81));

    CZipEngine first, second;
    first.Open(archive);
    ASSERT_TRUE(first.AddFile(dir / "in/first.bin", 6, false));
    second.Open(archive);
    std::atomic<pid_t> waiter{0};
    bool changed = false;
    std::thread add([&] {
        waiter = static_cast<pid_t>(::syscall(SYS_gettid));
        changed = RaisesArchiveChanged([&] { second.AddFile(dir / "in/second.bin", 6, false); });
    });
    // The first closes once the second waits for it.
    EXPECT_TRUE(WaitUntil([&] { return waiter != 0 && Sleeping(waiter); }));
    first.Close();
    add.join();
    EXPECT_TRUE(changed);
    second.Close(CZipEngine::afterAbandon);
    const auto entries = ReadAll(archive);
    EXPECT_EQ(entries.count("first.bin"), 1u);
    EXPECT_EQ(entries.count("second.bin"), 0u);
    EXPECT_EQ(entries.size(), 4u);
}

TEST(SharedWrite, OpenRemovesTemporaryFilesOfProcessesThatAreGone)
{
    TempDir dir;
    const std::string archive = dir / "a.zip";
    MakeArchive(dir, archive);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string gone = dir / (".a.zip." + std::to_string(child) + "-0.kestrune-tmp");
    const std::string live = dir / (".a.zip." + std::to_string(::getpid()) + "-0.kestrune-tmp");
    const std::string other = dir / (".b.zip." + std::to_string(child) + "-0.kestrune-tmp");
    for (const std::string& path : {gone, live, other}) WriteFile(path, "partial copy");

    ReadAll(archive);
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(live)) << "a temporary file of a running process was removed";
    EXPECT_TRUE(fs::exists(other)) << "another archive's temporary file was removed";
}

} // namespace
