// Win32 timers without a window: the thread's message loop calls the timer procedure, which finds the
// receiver in the calling thread's own table (timers and tables are per thread).
#include "cwintimer.h"

#include <windows.h>

#include <map>

namespace ZuUtility
{
namespace timer
{
namespace
{
thread_local std::map<UINT_PTR, ITimerFunc*> t_timers;

void CALLBACK timerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    auto it = t_timers.find(id);
    if (it == t_timers.end())
        return;
    ITimerFunc* func = it->second; // the receiver may kill this timer while it runs
    func->OnTimer((uint32_t)id);
}
} // namespace

uint32_t CWinTimer::SetTimer(uint32_t elapseMs, ITimerFunc* func)
{
    if (!func)
        return 0;
    UINT_PTR id = ::SetTimer(nullptr, 0, elapseMs, timerProc);
    if (id == 0)
        return 0;
    t_timers[id] = func;
    return (uint32_t)id;
}

void CWinTimer::KillTimer(uint32_t timerId)
{
    auto it = t_timers.find(timerId);
    if (it == t_timers.end())
        return;
    ::KillTimer(nullptr, timerId);
    t_timers.erase(it);
}
} // namespace timer
} // namespace ZuUtility
