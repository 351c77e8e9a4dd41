// The message-queue workers with real threads: the 50 ms tick, due ticks, modes 0/1/2, refusal of duplicate
// posts, a post on a thread of its own, and stopping.
#include "msgdispatcher.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace
{
std::atomic<int> g_listsFreed{0};

// An argument list that counts its destruction, to see that every queued record is freed exactly once.
class CountedList : public CefListValue
{
public:
    ~CountedList() override { ++g_listsFreed; }
};

MsgHandlerArgs* countedArgs()
{
    MsgHandlerArgs* a = new MsgHandlerArgs;
    a->args = new CountedList;
    return a;
}

struct Run
{
    int tag;
    int worker; // index of the worker that ran it
    DWORD thread;
    DWORD tick;
};

std::mutex g_lock;
std::vector<Run> g_runs;
HANDLE g_gate = nullptr; // handlers that wait, wait for this

void record(MsgHandlerArgs* args, void* context)
{
    std::lock_guard<std::mutex> lock(g_lock);
    int tag = args && args->target ? (int)(INT_PTR)args->target : 0;
    g_runs.push_back(
        {tag, static_cast<MsgWorkerThread*>(context)->index(), GetCurrentThreadId(), GetTickCount()});
}

void waitThenRecord(MsgHandlerArgs* args, void* context)
{
    WaitForSingleObject(g_gate, 5000);
    record(args, context);
}

void other(MsgHandlerArgs* args, void* context)
{
    record(args, context);
}

MsgTask task(int key1, int key2, MsgHandlerFunc f, int tag, int mode = 0, uint32_t delay = 0)
{
    MsgTask t;
    t.key1 = key1;
    t.key2 = key2;
    t.handler = f;
    t.args = countedArgs();
    t.args->target = (void*)(INT_PTR)tag;
    t.mode = mode;
    t.dueTick = delay ? GetTickCount() + delay : 0;
    t.taken = mode == 2;
    return t;
}

std::vector<Run> waitRuns(size_t n, DWORD timeoutMs = 3000)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(g_lock);
            if (g_runs.size() >= n || GetTickCount() - start > timeoutMs)
                return g_runs;
        }
        Sleep(5);
    }
}

// Polls until `done` holds, at most `ms`: timings stretch on a busy machine, so only lower bounds are exact.
template <class F> bool waitFor(F done, DWORD ms = 3000)
{
    DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start < ms)
        Sleep(5);
    return done();
}

class Dispatcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_runs.clear();
        g_listsFreed = 0;
        g_gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override { CloseHandle(g_gate); }
};
} // namespace

TEST(MsgTaskDue, HoldsAcrossTheWrapOfTheTickCount)
{
    EXPECT_TRUE(msgTaskDue(0, 12345));
    EXPECT_TRUE(msgTaskDue(100, 101));
    EXPECT_FALSE(msgTaskDue(100, 100));
    EXPECT_FALSE(msgTaskDue(100, 99));
    EXPECT_TRUE(msgTaskDue(0xFFFFFFF0u, 0x10)) << "due before the wrap, now after it";
    EXPECT_FALSE(msgTaskDue(0x10, 0xFFFFFFF0u)) << "due after the wrap, now before it";
}

TEST_F(Dispatcher, APoolCallRunsOnAWorkerOnTheNextTick)
{
    MsgDispatcher d(nullptr);
    EXPECT_EQ(d.workerCount(), 2u);
    DWORD posted = GetTickCount();
    ASSERT_TRUE(d.post(task(1, 2, record, 7)));
    auto runs = waitRuns(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].tag, 7);
    EXPECT_NE(runs[0].thread, GetCurrentThreadId());
    EXPECT_TRUE(runs[0].worker == 0 || runs[0].worker == 1);
    EXPECT_LE(runs[0].tick - posted, 1000u) << "on the next 50 ms tick, give or take a busy scheduler";
    EXPECT_TRUE(waitFor([] { return g_listsFreed.load() == 1; }))
        << "the entry and its record go once the handler returns";
    EXPECT_TRUE(waitFor([&] { return d.queuedCount() == 0; }));
}

TEST_F(Dispatcher, ADuplicatePostIsRefusedUntilTheFirstHasRun)
{
    MsgDispatcher d(nullptr);
    MsgTask first = task(1, 2, record, 1, 0, 150);
    ASSERT_TRUE(d.post(first));
    MsgTask again = task(1, 2, record, 2);
    EXPECT_FALSE(d.post(again));
    delete again.args; // refused: still the caller's
    MsgTask otherHandler = task(1, 2, other, 3);
    EXPECT_TRUE(d.post(otherHandler)) << "another handler is another call";
    MsgTask otherKey = task(1, 3, record, 4);
    EXPECT_TRUE(d.post(otherKey));
    waitRuns(3);
    EXPECT_TRUE(waitFor([&] { return d.queuedCount() == 0; }));
    ASSERT_TRUE(d.post(task(1, 2, record, 5))) << "accepted again once the first has gone";
    EXPECT_EQ(waitRuns(4).size(), 4u);
}

TEST_F(Dispatcher, ADelayedCallRunsOnTheFirstTickAfterItsDueTick)
{
    MsgDispatcher d(nullptr);
    DWORD posted = GetTickCount();
    ASSERT_TRUE(d.post(task(1, 2, record, 1, 0, 200)));
    ASSERT_TRUE(d.post(task(1, 3, record, 2)));
    auto runs = waitRuns(2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].tag, 2) << "an undue entry does not hold up the ones behind it";
    EXPECT_EQ(runs[1].tag, 1);
    EXPECT_GE(runs[1].tick - posted, 200u);
    EXPECT_LE(runs[1].tick - posted, 1500u);
}

TEST_F(Dispatcher, ModeOneWaitsForWorkerZeroEvenWhenWorkerOneIsIdle)
{
    MsgDispatcher d(nullptr);
    ASSERT_TRUE(d.post(task(1, 1, waitThenRecord, 1, 1)));
    Sleep(120); // worker 0 is now inside the first call
    ASSERT_TRUE(d.post(task(1, 2, record, 2, 1)));
    ASSERT_TRUE(d.post(task(1, 3, record, 3, 0)));
    auto runs = waitRuns(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].tag, 3) << "mode 0 runs on the idle worker 1";
    EXPECT_EQ(runs[0].worker, 1);
    SetEvent(g_gate);
    runs = waitRuns(3);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].tag, 1);
    EXPECT_EQ(runs[2].tag, 2);
    EXPECT_EQ(runs[1].worker, 0);
    EXPECT_EQ(runs[2].worker, 0);
}

TEST_F(Dispatcher, ANewThreadCallRunsOnItsOwnThreadWhenDue)
{
    MsgDispatcher d(nullptr);
    ASSERT_TRUE(d.post(task(9, 9, record, 1))); // learn a pool thread
    auto pool = waitRuns(1);
    ASSERT_EQ(pool.size(), 1u);
    DWORD posted = GetTickCount();
    ASSERT_TRUE(d.postOnNewThread(task(1, 2, record, 2, 2, 300)));
    EXPECT_EQ(d.workerCount(), 3u);
    MsgTask same = task(1, 2, record, 3);
    EXPECT_FALSE(d.post(same)) << "while the new-thread call waits, an equal pool post is refused";
    delete same.args;
    auto runs = waitRuns(2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].tag, 2);
    EXPECT_EQ(runs[1].worker, -1);
    EXPECT_NE(runs[1].thread, pool[0].thread);
    EXPECT_GE(runs[1].tick - posted, 300u);
    EXPECT_LE(runs[1].tick - posted, 1500u);
    EXPECT_TRUE(waitFor([&] { return d.queuedCount() == 0; }));
    EXPECT_TRUE(waitFor([] { return g_listsFreed.load() == 3; }))
        << "the two that ran and the refused one its caller freed";
    Sleep(300); // the new-thread worker ends after its call
    ASSERT_TRUE(d.postOnNewThread(task(1, 2, record, 4, 2)));
    EXPECT_EQ(d.workerCount(), 3u) << "the ended new-thread worker was dropped when the next one came";
    EXPECT_EQ(waitRuns(3).size(), 3u);
}

TEST_F(Dispatcher, StoppingLeavesABusyHandlerToFinishAndDropsWhatWaits)
{
    DWORD start;
    {
        MsgDispatcher d(nullptr);
        ASSERT_TRUE(d.post(task(1, 1, waitThenRecord, 1)));
        ASSERT_TRUE(d.post(task(1, 2, record, 2, 0, 5000))); // not due before the end
        ASSERT_TRUE(d.postOnNewThread(task(1, 3, record, 3, 2, 5000)));
        Sleep(120); // a worker is inside the first call
        start = GetTickCount();
    }
    DWORD took = GetTickCount() - start;
    EXPECT_LT(took, 4000u)
        << "each worker is waited for 500 ms at most, not for the 5 s its handler would take";
    EXPECT_EQ(waitRuns(1, 100).size(), 0u);
    SetEvent(g_gate); // the busy handler finishes after the dispatcher has gone
    auto runs = waitRuns(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].tag, 1);
    EXPECT_TRUE(waitFor([] { return g_listsFreed.load() == 3; }))
        << "every record freed once, the unrun ones included";
    Sleep(100);
    EXPECT_EQ(g_listsFreed.load(), 3);
    EXPECT_EQ(waitRuns(2, 200).size(), 1u) << "pending calls never run";
}
