// What one page may send its client on its own: a second's worth of commands and characters, refilled as time
// passes, each page its own; the first refusal of a run is the one to tell of.
#include "pagesendbudget.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The budget on a clock of the case's own, which the case moves. The clock's time lives as long as the budget
// may read it, and the system's clock is back whatever way the case ended (a failed assertion included).
class PageSendBudgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::shared_ptr<uint64_t> time = m_time;
        budget.setClockForTest([time] { return *time; });
    }
    void TearDown() override { budget.setClockForTest(nullptr); }
    void advance(uint64_t ms) { *m_time += ms; }

    PageSendBudget& budget = PageSendBudget::instance();

private:
    std::shared_ptr<uint64_t> m_time = std::make_shared<uint64_t>(1000);
};
} // namespace

TEST_F(PageSendBudgetTest, AnOverlongRunIsRefusedAndToldOfOnce)
{
    const int perSecond = (int)PageSendBudget::kMessagesPerSecond;
    bool first = false;
    for (int i = 0; i < perSecond; ++i)
        ASSERT_TRUE(budget.take(1, 10, first)) << "command " << i;
    EXPECT_FALSE(budget.take(1, 10, first));
    EXPECT_TRUE(first);
    EXPECT_FALSE(budget.take(1, 10, first));
    EXPECT_FALSE(first);
    EXPECT_TRUE(budget.take(2, 10, first)) << "another page has a budget of its own";

    // 10 ms later: five more, and the run of refusals goes on without being told of again.
    advance(10);
    for (int i = 0; i < perSecond / 100; ++i)
        EXPECT_TRUE(budget.take(1, 10, first)) << "command " << i;
    EXPECT_FALSE(budget.take(1, 10, first));
    EXPECT_FALSE(first);

    // A second without sending fills the budget again; the next run is told of.
    advance(1000);
    EXPECT_TRUE(budget.take(1, PageSendBudget::kCharsPerSecond, first)) << "a second's worth of characters at once";
    EXPECT_FALSE(budget.take(1, 1, first));
    EXPECT_TRUE(first);
    advance(500);
    EXPECT_FALSE(budget.take(1, PageSendBudget::kCharsPerSecond / 2 + 1, first)) << "half a second's characters";
    EXPECT_TRUE(budget.take(1, PageSendBudget::kCharsPerSecond / 2, first));
}
