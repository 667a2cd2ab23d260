// The queue that works a run's items ahead: results in the run's order, items passed over or not worked
// ahead, and a lead that stays bounded on a long queue of items that cost nothing.
#include "WaitUntil.h"
#include "WorkAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>
#include <string>

namespace {

using Queue = WorkAhead<uint32_t, std::string>;

} // namespace

TEST(WorkAhead, RunTakesResultsInItsOrderAndSkipsWhatWasNotAhead)
{
    std::atomic<int> worked{0};
    Queue queue(
        1000, [](size_t i) { return Queue::Item{static_cast<uint32_t>(i * 2), 10, i % 7 != 0}; },
        [&](const uint32_t& key) -> std::optional<std::string> {
            ++worked;
            if (key % 10 == 4) return std::nullopt; // could not be worked ahead
            return "r" + std::to_string(key);
        },
        1 << 20);
    for (uint32_t i = 0; i < 1000; ++i) {
        const uint32_t key = i * 2;
        const std::optional<std::string> got = queue.Take(key);
        if (i % 7 == 0 || key % 10 == 4)
            EXPECT_FALSE(got) << key;
        else
            EXPECT_EQ(got.value_or("none"), "r" + std::to_string(key));
    }
    EXPECT_FALSE(queue.Take(0)); // passed already
}

TEST(WorkAhead, JumpsAndKeysNotQueued)
{
    Queue queue(
        100000, [](size_t i) { return Queue::Item{static_cast<uint32_t>(i), 0, true}; },
        [](const uint32_t& key) -> std::optional<std::string> { return std::to_string(key); }, 1 << 20);
    EXPECT_EQ(queue.Take(5).value_or(""), "5");
    EXPECT_FALSE(queue.Take(100000)); // not in the queue: nothing passed over
    EXPECT_EQ(queue.Take(6).value_or(""), "6");
    EXPECT_EQ(queue.Take(99990).value_or(""), "99990"); // far past what the workers reached
    EXPECT_FALSE(queue.Take(7));
    EXPECT_EQ(queue.Take(99999).value_or(""), "99999");
}

TEST(WorkAhead, WorkersStayWithinALeadOfTheRun)
{
    // Results of no cost: without a bound the workers would look at every item of the queue while the
    // run is slow, and hold a result for each.
    constexpr size_t kCount = 2000000;
    std::atomic<size_t> furthest{0};
    Queue queue(
        kCount,
        [&](size_t i) {
            size_t seen = furthest.load();
            while (i > seen && !furthest.compare_exchange_weak(seen, i)) {}
            return Queue::Item{static_cast<uint32_t>(i), 0, true};
        },
        [](const uint32_t&) -> std::optional<std::string> { return std::string(); }, 64u << 20);
    // The run pauses after its first item until the workers are about as far ahead as the queue lets them
    // (16384 items).
    for (uint32_t i = 0; i < 1000; ++i) {
        ASSERT_TRUE(queue.Take(i));
        if (i == 0) ASSERT_TRUE(WaitUntil([&] { return furthest.load() >= 16000; })) << furthest.load();
    }
    EXPECT_LT(furthest.load(), 200000u);
}

TEST(WorkAhead, AListOfItemsIsWorkedOnTheWorkers)
{
    std::vector<Queue::Item> items;
    for (uint32_t i = 0; i < 50; ++i) items.push_back({i, 100, true});
    const std::thread::id run = std::this_thread::get_id();
    std::atomic<int> onWorkers{0};
    Queue queue(std::move(items),
                [&](const uint32_t& key) -> std::optional<std::string> {
                    if (std::this_thread::get_id() != run) ++onWorkers;
                    return std::to_string(key);
                },
                1 << 20);
    // Every item is on the workers before the run asks for the first (else the run would do it itself).
    ASSERT_TRUE(WaitUntil([&] { return onWorkers.load() == 50; })) << onWorkers.load();
    for (uint32_t i = 0; i < 50; ++i) EXPECT_EQ(queue.Take(i).value_or(""), std::to_string(i));
    EXPECT_EQ(onWorkers.load(), 50);
}

TEST(WorkAhead, AJobThatFailsLeavesOnlyItsOwnItemToTheRun)
{
    // Light items are worked many at a time by one worker: one that throws must not cost the others of its
    // batch their results, nor hold back the items after them.
    const std::thread::id run = std::this_thread::get_id();
    std::atomic<int> onWorkers{0};
    Queue queue(
        5000, [](size_t i) { return Queue::Item{static_cast<uint32_t>(i), 0, true}; },
        [&](const uint32_t& key) -> std::optional<std::string> {
            if (std::this_thread::get_id() != run) ++onWorkers;
            if (key % 5 == 3) throw std::runtime_error("unreadable");
            return std::to_string(key);
        },
        1 << 20);
    // The run starts once the workers have worked batches of items, failing ones among them.
    ASSERT_TRUE(WaitUntil([&] { return onWorkers.load() >= 500; })) << onWorkers.load();
    for (uint32_t i = 0; i < 5000; ++i) {
        const std::optional<std::string> got = queue.Take(i);
        if (i % 5 == 3)
            EXPECT_FALSE(got) << i;
        else
            EXPECT_EQ(got.value_or("none"), std::to_string(i));
    }
}
