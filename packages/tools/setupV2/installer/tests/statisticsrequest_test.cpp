// The statistics requests of one wizard step share one deadline: each request gets what is left of its step's
// time, on a clock the test moves (no waiting, whatever the machine's speed).
#include "statisticsrequest.h"
#include "zutickcount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace
{
uint64_t g_now = 0;

uint64_t testClock()
{
    return g_now;
}

// The test's clock while it lives, the system's again after.
struct TestClock
{
    TestClock() { zuSetTickSource(testClock); }
    ~TestClock() { zuSetTickSource(nullptr); }
};

// The deadline the thread's next request gets, and whether its step cut it.
std::pair<unsigned long, bool> nextRequest()
{
    bool cut = true;
    const unsigned long deadline = statistics::requestDeadlineMs(&cut);
    return {deadline, cut};
}
} // namespace

TEST(StatisticsStep, EachRequestGetsWhatIsLeftOfItsStep)
{
    TestClock clock;
    const unsigned long full = statistics::statisticsDeadlineMs();
    ASSERT_GT(full, 1200u);
    EXPECT_EQ(nextRequest(), std::make_pair(full, false)) << "outside a step: the whole deadline";
    g_now = 50000;
    {
        statistics::StepBound step;
        const struct
        {
            unsigned long long spent;
            unsigned long deadline;
            bool cut;
        } rows[] = {
            {0, full, false}, {1200, full - 1200, true}, {full - 1, 1, true}, {full, 0, true}, {full + 7000, 0, true},
        };
        for (const auto& row : rows)
        {
            g_now = 50000 + row.spent;
            EXPECT_EQ(step.leftMs(), row.deadline) << row.spent;
            EXPECT_EQ(nextRequest(), std::make_pair(row.deadline, row.cut)) << row.spent;
        }
        {
            // A step begun inside another has its own time while it lasts.
            statistics::StepBound inner;
            EXPECT_EQ(nextRequest(), std::make_pair(full, false));
            g_now += 300;
            EXPECT_EQ(nextRequest(), std::make_pair(full - 300, true));
        }
        EXPECT_EQ(nextRequest(), std::make_pair(0ul, true)) << "the outer step's time is still used up";
    }
    EXPECT_EQ(nextRequest(), std::make_pair(full, false)) << "after the step: the whole deadline again";
}
