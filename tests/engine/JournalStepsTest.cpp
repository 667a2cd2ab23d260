// The journals' steps, in process: a write stopped after any of its file operations is undone by the write
// journal (the saved tail back, the archive cut to its old length), and a compaction stopped after any of
// its operations is finished from the newest whole progress slot of the move journal, also when the slot
// being written was torn. The stop is an exception from the fault hook, so what stands on disk is what a
// kill before that operation would leave.
#include "ArchiveFile.h"
#include "ByteOrder.h"
#include "IoFaultHook.h"
#include "JournalFile.h"
#include "MoveJournal.h"
#include "TempTree.h"
#include "WriteJournal.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <fcntl.h>

#include <functional>

namespace {

struct Stopped {};

// Lets the next operations through and stops before the one after them.
int g_operationsLeft = 0;

void StopAfterOperations(const char*)
{
    if (g_operationsLeft-- == 0) throw Stopped{};
}

// Runs change on the archive at path, stopped before its (operations + 1)th file operation; false when it
// ran to its end first.
bool StopAfter(int operations, const std::string& path, const std::function<void(ArchiveFile&)>& change)
{
    ArchiveFile archive;
    archive.Open(path, O_RDWR);
    g_operationsLeft = operations;
    SetIoFaultHook(StopAfterOperations);
    bool stopped = false;
    try {
        change(archive);
    } catch (const Stopped&) {
        stopped = true;
    }
    SetIoFaultHook(nullptr);
    return stopped;
}

std::string Recovered(const std::string& path)
{
    std::string why;
    EXPECT_EQ(WriteJournal::RecoverIfNeeded(path, why), WriteJournal::resolved) << why;
    EXPECT_FALSE(JournalFile::Exists(path));
    return ReadFile(path);
}

struct WriteCase {
    const char* name;
    size_t newSize; // what the write leaves the archive at
};

// The archive's last 2000 bytes are saved; the write puts other bytes from there on and ends the file where
// the case says: grown, as long as before, or shorter.
TEST(JournalSteps, ARollbackPutsTheTailBackAndCutsTheArchiveToItsOldLength)
{
    const std::string before = PseudoRandomBytes(5000, 1);
    constexpr uint64_t kTailAt = 3000;
    const WriteCase cases[] = {{"grown", 12000}, {"same length", 5000}, {"shorter", 3100}};
    for (const WriteCase& c : cases) {
        for (int stopAt = 0;; ++stopAt) {
            SCOPED_TRACE(std::string(c.name) + ", stopped after operation " + std::to_string(stopAt));
            TempDir dir;
            const std::string path = dir / "a.zip";
            WriteFile(path, before);
            const std::string written = PseudoRandomBytes(c.newSize - kTailAt, 2);
            const bool stopped = StopAfter(stopAt, path, [&](ArchiveFile& a) {
                WriteJournal::Begin(a, kTailAt);
                a.WriteAt(kTailAt, written.data(), written.size());
                a.Truncate(c.newSize);
                a.Sync();
                throw Stopped{}; // the new directory never gets written: the journal stays
            });
            ASSERT_TRUE(stopped);
            if (!JournalFile::Exists(path)) {
                EXPECT_TRUE(ReadFile(path) == before) << "stopped before the journal was in place";
                continue;
            }
            EXPECT_TRUE(Recovered(path) == before);
            if (g_operationsLeft >= 0) break; // the write ran to its end before the stop
        }
    }
}

// Two kept spans slide down over the room of deleted entries, then the new tail goes after them.
struct Compaction {
    std::string before = PseudoRandomBytes(3000, 3);
    std::vector<DataMove> moves = {{1000, 700, 600}, {1900, 1300, 800}}; // two rounds each
    uint64_t tailOffset = 2100;
    std::string tail = std::string(50, 't');

    std::string After() const { return before.substr(0, 700) + before.substr(1000, 600) + before.substr(1900, 800) + tail; }
    void Run(ArchiveFile& a) const
    {
        bool committed = false;
        MoveJournal::Run(a, moves, tailOffset, tail, [](uint64_t) {}, committed);
    }
};

constexpr size_t kSlotSize = 24; // sequence number, bytes done, CRC, padding
constexpr size_t kSlotCount = 2; // the last bytes of the journal

// Tears the slot that is not the newest whole one, as a write of the next slot cut short leaves it: its
// new sequence number and progress are there, its CRC is not.
void TearTheOlderSlot(std::string& journal)
{
    char* slots = journal.data() + journal.size() - kSlotCount * kSlotSize;
    const auto whole = [&](int i) {
        return GetLE32(slots + i * kSlotSize + 16) == libdeflate_crc32(0, slots + i * kSlotSize, 16);
    };
    ASSERT_TRUE(whole(0) || whole(1));
    const int newest = whole(0) && whole(1) ? (GetLE64(slots + kSlotSize) > GetLE64(slots) ? 1 : 0) : (whole(0) ? 0 : 1);
    char* torn = slots + (1 - newest) * kSlotSize;
    PutLE64(torn, GetLE64(slots + newest * kSlotSize) + 1);
    PutLE64(torn + 8, GetLE64(slots + newest * kSlotSize + 8) + 300);
}

TEST(JournalSteps, AStoppedCompactionIsFinishedFromTheNewestWholeSlot)
{
    const Compaction c;
    ASSERT_EQ(MoveJournal::RoundsFor(c.moves), 4u);
    int resumed = 0;
    for (int stopAt = 0;; ++stopAt) {
        SCOPED_TRACE("stopped after operation " + std::to_string(stopAt));
        TempDir dir;
        const std::string path = dir / "a.zip";
        const std::string journal = JournalFile::PathFor(path);
        WriteFile(path, c.before);
        if (!StopAfter(stopAt, path, [&](ArchiveFile& a) { c.Run(a); })) {
            EXPECT_TRUE(ReadFile(path) == c.After());
            break;
        }
        // Before the journal is in place nothing has moved; once it is gone again all is done.
        if (!JournalFile::Exists(path)) {
            const std::string now = ReadFile(path);
            EXPECT_TRUE(now == c.before || now == c.After());
            continue;
        }
        const std::string stoppedArchive = ReadFile(path), stoppedJournal = ReadFile(journal);
        EXPECT_TRUE(Recovered(path) == c.After());
        ++resumed;

        // The same stop with the next slot's write torn.
        std::string torn = stoppedJournal;
        TearTheOlderSlot(torn);
        WriteFile(path, stoppedArchive);
        WriteFile(journal, torn);
        EXPECT_TRUE(Recovered(path) == c.After()) << "with the older slot torn";
    }
    EXPECT_GE(resumed, 10);
}

} // namespace
