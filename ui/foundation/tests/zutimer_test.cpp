// Timers on the hidden timer window: firing on the GUI thread, start rules, ids and the window's lifetime.

#include "zutestpump.h"
#include "zutimer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace
{

// This process's hidden timer window (other test programs may run theirs on the same desktop).
HWND serviceWindow()
{
    HWND hwnd = nullptr;
    while ((hwnd = FindWindowExW(nullptr, hwnd, L"ZuTimerServiceWindow", nullptr)) != nullptr)
    {
        DWORD process = 0;
        GetWindowThreadProcessId(hwnd, &process);
        if (process == GetCurrentProcessId())
            return hwnd;
    }
    return nullptr;
}

class Counter : public ZuSignalReceiver
{
public:
    void tick()
    {
        ++m_ticks;
        m_threads.push_back(GetCurrentThreadId());
        if (m_stopOnTick)
            m_stopOnTick->stop();
        if (m_deleteOnTick)
        {
            ZuTimer* t = m_deleteOnTick;
            m_deleteOnTick = nullptr;
            delete t;
        }
    }
    int m_ticks = 0;
    std::vector<DWORD> m_threads;
    ZuTimer* m_stopOnTick = nullptr;
    ZuTimer* m_deleteOnTick = nullptr;
};

TEST(ZuTimer, FiresOnTheGuiThreadAndWindowLivesWhileATimerRuns)
{
    // First use registers the class.
    EXPECT_EQ(ZuTimer::staticRttiClass()->classId(), 'TIMR');
    EXPECT_TRUE(ZuClassRegistry::instance()->containsName(ZuString("ZuTimer")));

    EXPECT_EQ(serviceWindow(), nullptr);
    ZuTimer timer;
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(timer.interval(), -1);
    EXPECT_EQ(timer.timerId(), -1);
    Counter counter;
    timer.timeout().connect(&counter, &Counter::tick);
    timer.start(10);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 10);
    HWND hwnd = serviceWindow();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_TRUE((static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & WS_POPUP) != 0);
    EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());

    ASSERT_TRUE(zuPumpUntil([&] { return counter.m_ticks >= 3; }));
    for (DWORD thread : counter.m_threads)
        EXPECT_EQ(thread, GetCurrentThreadId());

    // Stopping the only timer destroys the window; starting again makes a new one.
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(timer.interval(), -1);
    EXPECT_EQ(serviceWindow(), nullptr);
    EXPECT_EQ(ZuTimerServiceWindow::instance()->windowHandle(), nullptr);
    const int ticks = counter.m_ticks;
    ASSERT_TRUE(zuPumpTimerTicks(10));
    EXPECT_EQ(counter.m_ticks, ticks);
    timer.start(10);
    EXPECT_NE(serviceWindow(), nullptr);
    timer.stop();
}

TEST(ZuTimer, StartRulesAndGrowingIds)
{
    ZuTimer a, b;
    a.start(100);
    const int32_t first = a.timerId();
    EXPECT_GE(first, 1);
    a.start(100); // the same interval: nothing changes
    EXPECT_EQ(a.timerId(), first);
    EXPECT_EQ(ZuTimerServiceWindow::instance()->timerCount(), 1);
    a.start(200); // another interval: a new system timer with a new id
    EXPECT_EQ(a.timerId(), first + 1);
    EXPECT_EQ(a.interval(), 200);
    EXPECT_EQ(ZuTimerServiceWindow::instance()->timerCount(), 1);

    // A stopped timer's id is not handed out again.
    a.stop();
    b.start(50);
    EXPECT_EQ(b.timerId(), first + 2);
    a.start(50);
    EXPECT_EQ(a.timerId(), first + 3);
    EXPECT_EQ(ZuTimerServiceWindow::instance()->timerCount(), 2);
    a.stop();
    b.stop();
    EXPECT_EQ(serviceWindow(), nullptr);
}

// A 0 ms timer (the deferred-delete queue and the animation driver start theirs so) runs at the system's
// shortest period: it is running, fires again and again, and a second start at 0 leaves it alone.
TEST(ZuTimer, AZeroIntervalTimerRunsAndKeepsFiring)
{
    ZuTimer timer;
    Counter counter;
    timer.timeout().connect(&counter, &Counter::tick);
    timer.start(0);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 0);
    const int32_t id = timer.timerId();
    EXPECT_GE(id, 1);
    EXPECT_NE(serviceWindow(), nullptr);
    timer.start(0);
    EXPECT_EQ(timer.timerId(), id);
    ASSERT_TRUE(zuPumpUntil([&] { return counter.m_ticks >= 3; }));
    EXPECT_TRUE(timer.isActive());
    timer.start(16); // another interval: a new system timer
    EXPECT_EQ(timer.interval(), 16);
    EXPECT_GT(timer.timerId(), id);
    timer.stop();
    EXPECT_EQ(serviceWindow(), nullptr);
}

TEST(ZuTimer, SlotThatStopsItsTimerAndStaleMessages)
{
    ZuTimer timer;
    Counter stopper, after;
    stopper.m_stopOnTick = &timer;
    timer.timeout().connect(&stopper, &Counter::tick);
    timer.timeout().connect(&after, &Counter::tick);
    timer.start(5);
    ASSERT_TRUE(zuPumpUntil([&] { return stopper.m_ticks >= 1; }));
    // The rest of the snapshot still ran; no further timeout follows.
    EXPECT_EQ(after.m_ticks, 1);
    EXPECT_FALSE(timer.isActive());
    ASSERT_TRUE(zuPumpTimerTicks(5));
    EXPECT_EQ(stopper.m_ticks, 1);

    // A running timer deleted by its own slot; a WM_TIMER for its id that arrives later is ignored.
    ZuTimer keeper;
    keeper.start(1000); // keeps the window alive
    ZuTimer* doomed = new ZuTimer();
    Counter deleter;
    deleter.m_deleteOnTick = doomed;
    doomed->timeout().connect(&deleter, &Counter::tick);
    doomed->start(5);
    const int32_t doomedId = doomed->timerId();
    ASSERT_TRUE(zuPumpUntil([&] { return deleter.m_ticks >= 1; }));
    PostMessageW(serviceWindow(), WM_TIMER, static_cast<WPARAM>(doomedId), 0);
    talvotest::pumpPending(); // the posted message is queued already
    EXPECT_EQ(deleter.m_ticks, 1);

    // Deleting a running timer stops its system timer first.
    ZuTimer* parent = new ZuTimer();
    ZuTimer* child = new ZuTimer(parent);
    child->start(5);
    EXPECT_EQ(ZuTimerServiceWindow::instance()->timerCount(), 2);
    delete parent; // deletes the child with it
    EXPECT_EQ(ZuTimerServiceWindow::instance()->timerCount(), 1);
    keeper.stop();
    EXPECT_EQ(serviceWindow(), nullptr);
}

TEST(ZuTimer, ARefusedSystemTimerLeavesTheTimerIdle)
{
    ZuTimer running, refused;
    running.start(1000);
    HWND hwnd = serviceWindow();
    ASSERT_NE(hwnd, nullptr);
    // The window vanishes behind the service's back: the system refuses the next timer.
    DestroyWindow(hwnd);
    refused.start(10);
    EXPECT_FALSE(refused.isActive());
    EXPECT_EQ(refused.timerId(), -1);
    EXPECT_EQ(refused.interval(), -1);
    EXPECT_EQ(ZuTimerServiceWindow::instance()->timerCount(), 1);

    // Once the last timer stops, the next start makes a working window again.
    running.stop();
    EXPECT_EQ(ZuTimerServiceWindow::instance()->timerCount(), 0);
    Counter counter;
    refused.timeout().connect(&counter, &Counter::tick);
    refused.start(5);
    EXPECT_TRUE(refused.isActive());
    ASSERT_TRUE(zuPumpUntil([&] { return counter.m_ticks >= 1; }));
    refused.stop();
}

} // namespace
