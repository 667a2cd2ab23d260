// The run clock and the percentage arithmetic of the progress callback.
#include "ProgressTimer.h"
#include "RunProgressCallback.h"
#include "ScriptedObserver.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressTimerTest, FormatsHoursMinutesSeconds)
{
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {{0, "0:00:00"}, {-5, "0:00:00"}, {59, "0:00:59"}, {61, "0:01:01"}, {3725, "1:02:05"},
                 {360000, "100:00:00"}, {360000 + 3599, "100:59:59"}};
    for (const auto& c : cases)
        EXPECT_EQ(CProgressTimer::Format(c.seconds), c.text) << c.seconds;
}

class TimerClockTest : public ::testing::Test {
protected:
    int64_t now = 1000;
    CProgressTimer timer{[this] { return now; }};
};

TEST_F(TimerClockTest, ElapsedAndRemainingFollowTheClockAndPercentage)
{
    timer.Start();
    now += 30;
    EXPECT_EQ(timer.Remaining(), 0); // no percentage yet
    timer.Update(25);
    EXPECT_EQ(timer.Elapsed(), 30);
    EXPECT_EQ(timer.Remaining(), 90); // 30 * 100/25 - 30
    now += 10;
    EXPECT_EQ(timer.Elapsed(), 40);   // elapsed advances between updates
    timer.Update(30);
    EXPECT_EQ(timer.Remaining(), 93); // 40 * (100/30) - 40 = 93.33, truncated
}

TEST_F(TimerClockTest, AboveHundredStopsTheClock)
{
    timer.Start();
    now += 20;
    timer.Update(250);
    EXPECT_EQ(timer.Percent(), 100);
    EXPECT_FALSE(timer.Running());
    now += 100;
    EXPECT_EQ(timer.Elapsed(), 20);
    EXPECT_EQ(timer.Remaining(), 0);
    timer.Update(-3);                 // a stopped clock takes no new percentage
    EXPECT_EQ(timer.Percent(), 100);
}

TEST_F(TimerClockTest, StopFixesElapsedAndIgnoresASecondStop)
{
    timer.Start();
    now += 7;
    timer.Update(-4);
    EXPECT_EQ(timer.Percent(), 0);
    timer.Stop();
    now += 50;
    timer.Stop();
    EXPECT_EQ(timer.Elapsed(), 7);
    EXPECT_EQ(timer.Percent(), 100);
}

TEST_F(TimerClockTest, TimeWaitingOnTheUserIsLeftOutOfTheRemainingTime)
{
    timer.Start();
    now += 30;
    timer.Update(25);
    EXPECT_EQ(timer.Remaining(), 90);
    timer.BeginUserWait();            // a password prompt
    now += 100;
    EXPECT_EQ(timer.Remaining(), 90); // stands still while the user is asked
    timer.BeginUserWait();            // a message over the prompt: one wait, counted once
    now += 20;
    timer.EndUserWait();
    EXPECT_EQ(timer.Waited(), 120);
    timer.EndUserWait();
    timer.EndUserWait();              // an end without a begin changes nothing
    EXPECT_EQ(timer.Waited(), 120);
    now += 10;
    timer.Update(50);
    EXPECT_EQ(timer.Elapsed(), 160);  // the time since the start, the wait included
    EXPECT_EQ(timer.Remaining(), 40); // 40 s of work did half: 40 s more
    timer.BeginUserWait();
    now += 5;
    timer.Stop();                     // a stopped clock stops the wait in progress too
    now += 50;
    EXPECT_EQ(timer.Waited(), 125);
    timer.EndUserWait();

    timer.Start();                    // the next run starts with no waits
    EXPECT_EQ(timer.Waited(), 0);
    now += 8;
    timer.Update(20);
    EXPECT_EQ(timer.Remaining(), 32);
}

TEST(RunProgressCallbackTest, ReportsWholePercentagesOfTheRunTotal)
{
    ScriptedObserver observer;
    CancelEvent cancel;
    RunProgressCallback callback(observer, cancel);
    callback.Reset(300);
    EXPECT_TRUE(callback.Step(100));
    EXPECT_TRUE(callback.Step(1));
    EXPECT_TRUE(callback.Step(199));
    EXPECT_TRUE(callback.Step(30));    // past the total: more than 100 is passed on as it is
    EXPECT_EQ(observer.progress, (std::vector<int>{33, 33, 100, 110}));

    callback.Reset(0);                 // no total: every report is 0
    callback.Step(5000);
    EXPECT_EQ(observer.progress.back(), 0);
}

TEST(RunProgressCallbackTest, CancelStopsTheEngineFromTheNextStepOn)
{
    ScriptedObserver observer;
    CancelEvent cancel;
    RunProgressCallback callback(observer, cancel);
    callback.Reset(100);
    EXPECT_TRUE(callback.Step(10));
    cancel.Signal();
    EXPECT_FALSE(callback.Step(10));
    // The event resets once seen; the run stays cancelled for every later step all the same.
    EXPECT_FALSE(cancel.Poll());
    EXPECT_FALSE(callback.Step(10));
    EXPECT_EQ(observer.progress, (std::vector<int>{10, 20, 30})); // the steps still count
}

} // namespace
