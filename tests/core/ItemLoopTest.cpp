// The one loop of the item-by-item runs, on scripted items: whatever way each item ends (done, kept, skipped,
// failed, cancelled before, inside or during a question, an error that stops the run), every item the run was
// given is in exactly one count, the observer hears of the items that ended, and the run ends where it must.
#include "ItemLoop.h"
#include "OutcomeCounts.h"
#include "ScriptedObserver.h"
#include "ZipException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

const std::string kArchive = "/tmp/loop.zip";

// What the work on an item does, by its letter in a case's script:
//   d done; k kept; s skipped; f failed (by its result); u done, but none of the run's own items;
//   m missing: fails before its work, with no status line; e raises its own error; i an I/O error on its own file;
//   b Cancel is pressed while it works, which ends done all the same (the loop sees Cancel before the next item);
//   c Cancel inside it: the engine aborts the item; q the run's Cancel during a question about it;
//   x raises a full disk; a an I/O error on the archive; t ends the run by its result (a stop before the item).
struct Case {
    const char* name;
    std::string script;
    RunCounts counts; // done, exists, skipped, failed, left
    std::string told; // the ends the observer heard, in order: D done, K kept, S skipped, F failed, C cancelled
    size_t shown = 0; // status lines shown: one for each item reached, none for a missing one
    bool cancelled = false;
    int stoppedAt = -1; // the item the run stopped at, -1 when it did not stop
    bool diskFull = false;
    size_t afterErrors = 0; // times the engine was put right after an item raised
};

char Letter(ItemEnd end)
{
    switch (end) {
    case ItemEnd::done: return 'D';
    case ItemEnd::exists: return 'K';
    case ItemEnd::skipped: return 'S';
    case ItemEnd::failed: return 'F';
    case ItemEnd::cancelled: return 'C';
    }
    return '?';
}

std::string ItemName(size_t k)
{
    return "dir/item" + std::to_string(k);
}

TEST(ItemLoopTest, EveryItemEndsInExactlyOneCount)
{
    const Case cases[] = {
        {"nothing given", "", {0, 0, 0, 0, 0}, "", 0},
        {"every way an item ends alone", "dksfme", {1, 1, 1, 3, 0}, "DKSFFF", 5, false, -1, false, 1},
        {"an I/O error on an item's own file fails it alone", "did", {2, 0, 0, 1, 0}, "DFD", 3, false, -1, false, 1},
        {"cancel between items", "dbdd", {2, 0, 0, 0, 2}, "DD", 2, true},
        {"cancel inside an item", "dcdd", {1, 0, 0, 0, 3}, "DC", 2, true, -1, false, 1},
        {"cancel inside the last item", "fc", {0, 0, 0, 1, 1}, "FC", 2, true, -1, false, 1},
        {"cancel during a question", "kqdd", {0, 1, 0, 0, 3}, "K", 2, true},
        {"a full disk stops the run", "sxdd", {0, 0, 1, 0, 3}, "SF", 2, false, 1, true, 1},
        {"an I/O error on the archive stops the run", "dadd", {1, 0, 0, 0, 3}, "DF", 2, false, 1, false, 1},
        {"a stop before an item", "dtdd", {1, 0, 0, 0, 3}, "D", 2, false, 1},
        {"an item not the run's own is never counted", "ud", {1, 0, 0, 0, 0}, "D", 2},
        {"cancel before an item not the run's own", "bud", {1, 0, 0, 0, 1}, "D", 1, true},
        {"cancel inside, after an item not the run's own", "udcd", {1, 0, 0, 0, 2}, "DC", 3, true, -1, false, 1},
        {"a stop before an item not the run's own", "dxud", {1, 0, 0, 0, 2}, "DF", 2, false, 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedObserver observer;
        CancelEvent cancel;
        RunProgressCallback callback(observer, cancel);
        RunContext ctx{observer, callback, {}};
        size_t afterErrors = 0;
        const std::string& script = c.script;
        ItemLoop{
            .count = script.size(),
            .counted = [&](size_t k) { return script[k] != 'u'; },
            .verb = "Checking '",
            .archivePath = kArchive,
            .start =
                [&](size_t k) {
                    if (script[k] == 'm')
                        return ItemStart{.name = "#" + std::to_string(k), .failure = "missing"};
                    return ItemStart{.name = ItemName(k)};
                },
            .work =
                [&](size_t k) {
                    switch (script[k]) {
                    case 'k': return ItemResult::Kept("/out/" + ItemName(k));
                    case 's': return ItemResult::Skipped();
                    case 'f': return ItemResult::Failed("its own trouble");
                    case 'u': return ItemResult::Uncounted();
                    case 'e': throw CZipException(CZipException::badCrc);
                    case 'i': throw CFileException(CFileException::CauseFromErrno(EIO), EIO, "/in/" + ItemName(k));
                    case 'b': cancel.Signal(); return ItemResult::Done();
                    case 'c':
                        // As the engine does: its progress step sees Cancel, and it abandons the entry.
                        cancel.Signal();
                        EXPECT_FALSE(callback.OnProgress(1));
                        throw CZipException(CZipException::abortedAction);
                    case 'q':
                        cancel.Signal();
                        EXPECT_TRUE(ctx.CancelRequested());
                        return ItemResult::Cancelled();
                    case 'x': throw CZipException(CZipException::clibNoSpc);
                    case 'a': throw CFileException(CFileException::CauseFromErrno(EIO), EIO, kArchive);
                    case 't': return ItemResult::Stopped("cannot go on");
                    }
                    return ItemResult::Done();
                },
            .afterError = [&] { ++afterErrors; },
        }.Run(ctx);

        const RunOutcome& outcome = ctx.outcome;
        size_t own = 0;
        for (char letter : script)
            own += letter != 'u' ? 1 : 0;
        EXPECT_EQ(outcome.counts.Total(), own);
        ExpectCounts(outcome, c.counts);
        EXPECT_EQ(outcome.cancelled, c.cancelled);
        EXPECT_EQ(outcome.diskFull, c.diskFull);
        EXPECT_EQ(afterErrors, c.afterErrors);
        ASSERT_EQ(outcome.stopped.has_value(), c.stoppedAt >= 0);
        if (outcome.stopped) {
            EXPECT_EQ(outcome.stopped->name, ItemName(static_cast<size_t>(c.stoppedAt)));
        }
        std::string told;
        for (const auto& end : observer.ends)
            told += Letter(end.end);
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(observer.statuses.size(), c.shown);
    }
}

// What the loop records of each end: a kept item's target, a failure's reason, the name a missing entry
// fails under, and the item a stop names.
TEST(ItemLoopTest, EachEndIsRecordedWithItsName)
{
    ScriptedObserver observer;
    CancelEvent cancel;
    RunProgressCallback callback(observer, cancel);
    RunContext ctx{observer, callback, {}};
    const std::string script = "kmft";
    ItemLoop{
        .count = script.size(),
        .verb = "Adding '",
        .archivePath = kArchive,
        .start =
            [&](size_t k) {
                return script[k] == 'm' ? ItemStart{.name = "#7", .failure = "No entry with this index"}
                                        : ItemStart{.name = ItemName(k)};
            },
        .work =
            [&](size_t k) {
                switch (script[k]) {
                case 'k': return ItemResult::Kept("/out/kept");
                case 'f': return ItemResult::Failed("Crc mismatched");
                default: return ItemResult::Stopped("cannot go on");
                }
            },
    }.Run(ctx);
    const RunOutcome& outcome = ctx.outcome;
    ASSERT_EQ(outcome.kept.size(), 1u);
    EXPECT_EQ(outcome.kept[0].name, "dir/item0");
    EXPECT_EQ(outcome.kept[0].existing, "/out/kept");
    ASSERT_EQ(outcome.failures.size(), 2u);
    EXPECT_EQ(outcome.failures[0].name, "#7");
    EXPECT_EQ(outcome.failures[0].message, "No entry with this index");
    EXPECT_EQ(outcome.failures[1].name, "dir/item2");
    EXPECT_EQ(outcome.failures[1].message, "Crc mismatched");
    ASSERT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.stopped->name, "dir/item3");
    EXPECT_EQ(outcome.stopped->message, "cannot go on");
    // Three items shown (the missing one is not), each as its name part and folder.
    EXPECT_EQ(observer.ActionLines(), (std::vector<std::string>{"Adding 'item0'", "Adding 'item2'", "Adding 'item3'"}));
    // The observer hears of a kept target without a reason, of a failure with it.
    ASSERT_EQ(observer.ends.size(), 3u);
    EXPECT_EQ(observer.ends[0].reason, "");
    EXPECT_EQ(observer.ends[2].reason, "Crc mismatched");
}

} // namespace
