// CWinTimer: ticks arrive through the setting thread's message loop, with the id SetTimer returned.
#include "cwintimer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <thread>
#include <vector>

namespace
{
struct Recorder : ZuUtility::timer::ITimerFunc
{
    std::vector<uint32_t> ids;
    std::vector<DWORD> threads;
    uint32_t killOnTick = 0;
    void OnTimer(uint32_t id) override
    {
        ids.push_back(id);
        threads.push_back(GetCurrentThreadId());
        if (killOnTick && ids.size() == killOnTick)
            ZuUtility::timer::CWinTimer::KillTimer(id);
    }
};

// Runs the thread's message loop for `ms`, or until `enough` ticks were recorded when that is given.
void pump(DWORD ms, const std::vector<uint32_t>* ids = nullptr, size_t enough = 0)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms && !(ids && ids->size() >= enough))
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}
} // namespace

TEST(CWinTimer, TicksOnTheSettingThreadUntilKilled)
{
    Recorder r;
    uint32_t id = ZuUtility::timer::CWinTimer::SetTimer(20, &r);
    ASSERT_NE(id, 0u);
    pump(2000, &r.ids, 3);
    ASSERT_GE(r.ids.size(), 2u);
    for (size_t i = 0; i < r.ids.size(); ++i)
    {
        EXPECT_EQ(r.ids[i], id);
        EXPECT_EQ(r.threads[i], GetCurrentThreadId());
    }
    ZuUtility::timer::CWinTimer::KillTimer(id);
    size_t n = r.ids.size();
    pump(80);
    EXPECT_EQ(r.ids.size(), n);
    ZuUtility::timer::CWinTimer::KillTimer(id); // a second kill is ignored
}

TEST(CWinTimer, AReceiverMayKillItsTimerFromItsTick)
{
    Recorder r;
    r.killOnTick = 2;
    ASSERT_NE(ZuUtility::timer::CWinTimer::SetTimer(10, &r), 0u);
    pump(2000, &r.ids, 2);
    pump(100);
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
            pump(2000, &r.ids, 2);
            ZuUtility::timer::CWinTimer::KillTimer(id);
        });
    pump(120); // this thread's loop runs nothing of the other's
    t.join();
    ASSERT_FALSE(r.ids.empty());
    for (DWORD th : r.threads)
        EXPECT_EQ(th, worker);
}
