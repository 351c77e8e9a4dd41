// CWinTimer: ticks arrive through the setting thread's message loop, with the id SetTimer returned.
#include "cwintimer.h"

#include "talvotest/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct Recorder : ZuUtility::timer::ITimerFunc
{
    std::vector<uint32_t> ids;
    std::vector<DWORD> threads;
    std::atomic<size_t> count{0}; // ids.size(), for another thread to read
    uint32_t killOnTick = 0;
    void OnTimer(uint32_t id) override
    {
        ids.push_back(id);
        threads.push_back(GetCurrentThreadId());
        ++count;
        if (killOnTick && ids.size() == killOnTick)
            ZuUtility::timer::CWinTimer::KillTimer(id);
    }
};

// Runs the thread's message loop until `enough` ticks were recorded.
bool pumpTicks(const Recorder& r, size_t enough)
{
    return talvotest::pumpUntil([&] { return r.count.load() >= enough; }, "the timer's ticks");
}
} // namespace

TEST(CWinTimer, TicksOnTheSettingThreadUntilKilled)
{
    Recorder r;
    uint32_t id = ZuUtility::timer::CWinTimer::SetTimer(20, &r);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(pumpTicks(r, 3));
    for (size_t i = 0; i < r.ids.size(); ++i)
    {
        EXPECT_EQ(r.ids[i], id);
        EXPECT_EQ(r.threads[i], GetCurrentThreadId());
    }
    ZuUtility::timer::CWinTimer::KillTimer(id);
    size_t n = r.ids.size();
    ASSERT_TRUE(talvotest::pumpTimerTicks(20, "a timer ticking after the killed one"));
    EXPECT_EQ(r.ids.size(), n);
    ZuUtility::timer::CWinTimer::KillTimer(id); // a second kill is ignored
}

TEST(CWinTimer, AReceiverMayKillItsTimerFromItsTick)
{
    Recorder r;
    r.killOnTick = 2;
    ASSERT_NE(ZuUtility::timer::CWinTimer::SetTimer(10, &r), 0u);
    ASSERT_TRUE(pumpTicks(r, 2));
    ASSERT_TRUE(talvotest::pumpTimerTicks(10, "a timer ticking after the killed one"));
    EXPECT_EQ(r.ids.size(), 2u);
}

TEST(CWinTimer, TimersOfAnotherThreadTickThere)
{
    Recorder r;
    DWORD worker = 0;
    std::thread t(
        [&]
        {
            worker = GetCurrentThreadId();
            uint32_t id = ZuUtility::timer::CWinTimer::SetTimer(10, &r);
            pumpTicks(r, 2);
            ZuUtility::timer::CWinTimer::KillTimer(id);
        });
    // This thread's loop runs while the other's timer ticks, and runs nothing of it.
    EXPECT_TRUE(talvotest::pumpUntil([&] { return r.count.load() >= 2; }, "the other thread's ticks"));
    t.join();
    ASSERT_FALSE(r.ids.empty());
    for (DWORD th : r.threads)
        EXPECT_EQ(th, worker);
}
