// The message-queue workers with real threads: the 50 ms tick, due ticks, modes 0/1/2, refusal of duplicate
// posts, a post on a thread of its own, and stopping.
#include "msgdispatcher.h"

#include "talvotest/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>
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
HANDLE g_gate = nullptr;       // handlers that wait, wait for this
std::atomic<int> g_entered{0}; // how many waiting handlers have begun

void record(MsgHandlerArgs* args, void* context)
{
    std::lock_guard<std::mutex> lock(g_lock);
    int tag = args && args->target ? (int)(INT_PTR)args->target : 0;
    g_runs.push_back(
        {tag, static_cast<MsgWorkerThread*>(context)->index(), GetCurrentThreadId(), GetTickCount()});
}

void waitThenRecord(MsgHandlerArgs* args, void* context)
{
    ++g_entered;
    WaitForSingleObject(g_gate, INFINITE);
    record(args, context);
}

void other(MsgHandlerArgs* args, void* context)
{
    record(args, context);
}

// A delay no test lives to see: a call posted with it is still undue when its dispatcher ends.
const uint32_t kNeverDue = 24u * 3600u * 1000u;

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

std::vector<Run> runs()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_runs;
}

// The runs once there are `n` of them (timings stretch on a busy machine, so only lower bounds are exact).
std::vector<Run> waitRuns(size_t n)
{
    talvotest::waitUntil([n] { return runs().size() >= n; }, "the handler calls");
    return runs();
}

template <class F> bool waitFor(F done)
{
    return talvotest::waitUntil(done, "the dispatcher's clean-up");
}

// Waits until the thread has ended (a thread already gone counts as ended).
bool waitThreadEnd(DWORD id)
{
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
    if (!thread)
        return true;
    bool ended = talvotest::waitForHandle(thread, "the worker thread's end");
    CloseHandle(thread);
    return ended;
}

class Dispatcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_runs.clear();
        g_listsFreed = 0;
        g_entered = 0;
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
    ASSERT_TRUE(d.post(task(1, 2, record, 7)));
    auto runs = waitRuns(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].tag, 7);
    EXPECT_NE(runs[0].thread, GetCurrentThreadId());
    EXPECT_TRUE(runs[0].worker == 0 || runs[0].worker == 1);
    EXPECT_TRUE(waitFor([] { return g_listsFreed.load() == 1; }))
        << "the entry and its record go once the handler returns";
    EXPECT_TRUE(waitFor([&] { return d.queuedCount() == 0; }));
}

TEST_F(Dispatcher, ADuplicatePostIsRefusedUntilTheFirstHasRun)
{
    MsgDispatcher d(nullptr);
    // Worker 0 is held inside a call, so a mode-1 call waits in the queue for as long as the test needs.
    ASSERT_TRUE(d.post(task(1, 1, waitThenRecord, 9, 1)));
    ASSERT_TRUE(talvotest::waitUntil([] { return g_entered == 1; }, "worker 0 inside the first call"));
    ASSERT_TRUE(d.post(task(1, 2, record, 1, 1)));
    MsgTask again = task(1, 2, record, 2);
    EXPECT_FALSE(d.post(again));
    delete again.args; // refused: still the caller's
    MsgTask otherHandler = task(1, 2, other, 3);
    EXPECT_TRUE(d.post(otherHandler)) << "another handler is another call";
    MsgTask otherKey = task(1, 3, record, 4);
    EXPECT_TRUE(d.post(otherKey));
    SetEvent(g_gate);
    waitRuns(4);
    EXPECT_TRUE(waitFor([&] { return d.queuedCount() == 0; }));
    ASSERT_TRUE(d.post(task(1, 2, record, 5))) << "accepted again once the first has gone";
    EXPECT_EQ(waitRuns(5).size(), 5u);
}

TEST_F(Dispatcher, ADelayedCallRunsOnTheFirstTickAfterItsDueTick)
{
    MsgDispatcher d(nullptr);
    // A call that never falls due stands first in the queue: it holds up none behind it.
    ASSERT_TRUE(d.post(task(1, 4, record, 1, 0, kNeverDue)));
    ASSERT_TRUE(d.post(task(1, 3, record, 2)));
    auto runs = waitRuns(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].tag, 2) << "an undue entry does not hold up the ones behind it";
    DWORD posted = GetTickCount();
    ASSERT_TRUE(d.post(task(1, 2, record, 3, 0, 200)));
    runs = waitRuns(2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].tag, 3);
    EXPECT_GE(runs[1].tick - posted, 200u);
}

TEST_F(Dispatcher, ModeOneWaitsForWorkerZeroEvenWhenWorkerOneIsIdle)
{
    MsgDispatcher d(nullptr);
    ASSERT_TRUE(d.post(task(1, 1, waitThenRecord, 1, 1)));
    ASSERT_TRUE(talvotest::waitUntil([] { return g_entered == 1; }, "worker 0 inside the first call"));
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
    // The new-thread call is held inside its handler: it stays queued until the test lets it finish.
    ASSERT_TRUE(d.postOnNewThread(task(1, 2, waitThenRecord, 2, 2)));
    EXPECT_EQ(d.workerCount(), 3u);
    ASSERT_TRUE(talvotest::waitUntil([] { return g_entered == 1; }, "the new-thread call"));
    MsgTask same = task(1, 2, waitThenRecord, 3);
    EXPECT_FALSE(d.post(same)) << "while the new-thread call is queued, an equal pool post is refused";
    delete same.args;
    SetEvent(g_gate);
    auto runs = waitRuns(2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].tag, 2);
    EXPECT_EQ(runs[1].worker, -1);
    EXPECT_NE(runs[1].thread, pool[0].thread);
    EXPECT_TRUE(waitFor([&] { return d.queuedCount() == 0; }));
    EXPECT_TRUE(waitFor([] { return g_listsFreed.load() == 3; }))
        << "the two that ran and the refused one its caller freed";
    ASSERT_TRUE(waitThreadEnd(runs[1].thread)); // the new-thread worker ends after its call
    DWORD posted = GetTickCount();
    ASSERT_TRUE(d.postOnNewThread(task(1, 2, record, 4, 2, 300)));
    EXPECT_EQ(d.workerCount(), 3u) << "the ended new-thread worker was dropped when the next one came";
    runs = waitRuns(3);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2].tag, 4);
    EXPECT_EQ(runs[2].worker, -1);
    EXPECT_GE(runs[2].tick - posted, 300u) << "not before it is due";
}

TEST_F(Dispatcher, StoppingLeavesABusyHandlerToFinishAndDropsWhatWaits)
{
    // The dispatcher goes on another thread: its end must not wait for the handler, which waits for the gate
    // opened only afterwards.
    std::atomic<bool> gone{false};
    std::thread owner(
        [&]
        {
            {
                MsgDispatcher d(nullptr);
                EXPECT_TRUE(d.post(task(1, 1, waitThenRecord, 1)));
                EXPECT_TRUE(d.post(task(1, 2, record, 2, 0, kNeverDue)));
                EXPECT_TRUE(d.postOnNewThread(task(1, 3, record, 3, 2, kNeverDue)));
                talvotest::waitUntil([] { return g_entered == 1; }, "a worker inside the first call");
            }
            gone = true;
        });
    const bool ended = talvotest::waitUntil([&] { return gone.load(); }, "the dispatcher's end");
    EXPECT_TRUE(ended) << "the end waited for the busy handler";
    EXPECT_TRUE(runs().empty());
    SetEvent(g_gate); // the busy handler finishes after the dispatcher has gone
    owner.join();
    auto done = waitRuns(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].tag, 1);
    EXPECT_TRUE(waitFor([] { return g_listsFreed.load() == 3; }))
        << "every record freed once, the unrun ones included";
    // Once the last worker has ended nothing can run or be freed any more.
    ASSERT_TRUE(waitThreadEnd(done[0].thread));
    EXPECT_EQ(g_listsFreed.load(), 3);
    EXPECT_EQ(runs().size(), 1u) << "pending calls never run";
}
