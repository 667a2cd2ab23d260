// The counts of a run's outcome against those expected, with the lists that must match them.
#pragma once

#include "OperationRun.h"

#include <gtest/gtest.h>

inline void ExpectCounts(const RunOutcome& outcome, const RunCounts& expected)
{
    EXPECT_EQ(outcome.counts.done, expected.done);
    EXPECT_EQ(outcome.counts.exists, expected.exists);
    EXPECT_EQ(outcome.counts.skipped, expected.skipped);
    EXPECT_EQ(outcome.counts.failed, expected.failed);
    EXPECT_EQ(outcome.counts.left, expected.left);
    EXPECT_EQ(outcome.failures.size(), expected.failed);
    EXPECT_EQ(outcome.kept.size(), expected.exists);
}
