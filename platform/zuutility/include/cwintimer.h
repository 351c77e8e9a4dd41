// The client utility library's timer: Win32 timers without a window, each calling back on the thread that set
// it.
#pragma once

#include <cstdint>

namespace ZuUtility
{
namespace timer
{
// Receiver of timer ticks; OnTimer runs on the thread that set the timer, from its message loop.
class ITimerFunc
{
public:
    virtual void OnTimer(uint32_t timerId) = 0;

protected:
    ~ITimerFunc() = default;
};

class CWinTimer
{
public:
    // Starts a timer of `elapseMs` on the calling thread; returns its nonzero id, or 0 on failure.
    static uint32_t SetTimer(uint32_t elapseMs, ITimerFunc* func);
    // Stops a timer set by this thread; unknown ids are ignored.
    static void KillTimer(uint32_t timerId);
};
} // namespace timer
} // namespace ZuUtility
