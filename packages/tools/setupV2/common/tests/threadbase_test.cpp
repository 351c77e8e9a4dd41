// CThreadBase: start, inline launch, stop of running, ended and absent threads, reuse.
#include "threadbase.h"

#include "talvotest/wait.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
class Worker : public CThreadBase
{
public:
    std::atomic<int> runs{0};
    std::atomic<DWORD> thread{0};
    std::atomic<bool> sawStop{false};
    std::atomic<bool> stopAtStart{true};
    bool poll = false;

    using CThreadBase::isStopRequested;

protected:
    void execute() override
    {
        thread = GetCurrentThreadId();
        stopAtStart = isStopRequested();
        while (poll && !isStopRequested())
            Sleep(1);
        sawStop = isStopRequested();
        ++runs;
    }
};
} // namespace

TEST(ThreadBase, StopWithoutThreadReturnsZeroAndChangesNothing)
{
    Worker worker;
    EXPECT_FALSE(worker.hasThread());
    EXPECT_EQ(worker.stop(), 0);
    EXPECT_FALSE(worker.hasThread());
    EXPECT_EQ(worker.runs, 0);
}

TEST(ThreadBase, LaunchInlineRunsOnTheCallingThread)
{
    Worker worker;
    EXPECT_TRUE(worker.launch(false));
    EXPECT_EQ(worker.runs, 1);
    EXPECT_EQ(worker.thread, GetCurrentThreadId());
    EXPECT_FALSE(worker.stopAtStart);
    EXPECT_FALSE(worker.hasThread());
}

TEST(ThreadBase, StopAfterTheBodyEndedClosesAndAllowsReuse)
{
    Worker worker;
    ASSERT_TRUE(worker.launch(true));
    EXPECT_TRUE(worker.hasThread());
    EXPECT_NE(worker.threadId(), 0u);
    ASSERT_TRUE(talvotest::waitUntil([&] { return !worker.isRunning(); }, "the body's end"));
    EXPECT_EQ(worker.runs, 1);
    EXPECT_NE(worker.thread, GetCurrentThreadId());
    EXPECT_NE(worker.stop(), 0); // the CloseHandle result
    EXPECT_FALSE(worker.hasThread());
    EXPECT_EQ(worker.threadId(), 0u);
    EXPECT_FALSE(worker.isStopRequested());

    ASSERT_TRUE(worker.startThread());
    worker.join();
    EXPECT_EQ(worker.runs, 2);
    EXPECT_NE(worker.stop(), 0);
}

TEST(ThreadBase, StopSetsTheFlagAndWaitsForAPollingBody)
{
    Worker worker;
    worker.poll = true;
    ASSERT_TRUE(worker.startThread());
    ASSERT_TRUE(talvotest::waitUntil([&] { return worker.thread != 0; }, "the body's start"));
    EXPECT_TRUE(worker.isRunning());
    EXPECT_NE(worker.stop(), 0);
    EXPECT_EQ(worker.runs, 1); // the body has returned
    EXPECT_TRUE(worker.sawStop);
    EXPECT_FALSE(worker.isStopRequested()); // cleared for the next start
}

TEST(ThreadBase, DestructorStopsARunningBody)
{
    struct Body : CThreadBase
    {
        std::atomic<bool>* ended = nullptr;
        std::atomic<bool> started{false};
        void execute() override
        {
            started = true;
            while (!isStopRequested())
                Sleep(1);
            *ended = true;
        }
    };
    std::atomic<bool> ended{false};
    {
        Body body;
        body.ended = &ended;
        ASSERT_TRUE(body.startThread());
        ASSERT_TRUE(talvotest::waitUntil([&] { return body.started.load(); }, "the body's start"));
    } // must not return before the body has
    EXPECT_TRUE(ended);
}
