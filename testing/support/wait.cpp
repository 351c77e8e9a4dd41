/*
 * Bounds the waits of a test: a condition or handle is watched until it comes good, and once the
 * limit from safetyNetMs has passed a gtest failure naming the awaited event is recorded and false
 * is returned, so the test goes on instead of hanging. The pump variants also dispatch the calling
 * thread's window messages, which timers and windows of that thread need to make progress.
 */
#include "talvotest/wait.h"

#include "talvotest/files.h"

#include <gtest/gtest.h>

#include <string>

namespace talvotest
{
namespace
{
// The pause between two looks at a condition: short, so a test goes on as soon as its event happened.
constexpr DWORD kPollMs = 2;

bool timedOut(ULONGLONG start)
{
    return GetTickCount64() - start >= safetyNetMs();
}

bool fail(const char* what)
{
    ADD_FAILURE() << "still waiting for " << what << " after the safety net of " << safetyNetMs()
                  << " ms: it never happened";
    return false;
}
} // namespace

DWORD safetyNetMs()
{
    // Read once per process: changing the variable after the first call has no effect. "250" gives
    // 250 ms, while unset, "0" or text without a leading number gives 60000.
    static const DWORD value = []
    {
        std::wstring text = env(L"TALVO_TEST_SAFETY_NET_MS");
        DWORD ms = text.empty() ? 0 : (DWORD)wcstoul(text.c_str(), nullptr, 10);
        return ms ? ms : DWORD(60000);
    }();
    return value;
}

bool waitUntil(const std::function<bool()>& condition, const char* what)
{
    const ULONGLONG start = GetTickCount64();
    while (!condition())
    {
        // A last look, since the event may have come between the check above and this one.
        if (timedOut(start))
            return condition() || fail(what);
        Sleep(kPollMs);
    }
    return true;
}

void pumpPending()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool pumpUntil(const std::function<bool()>& condition, const char* what)
{
    const ULONGLONG start = GetTickCount64();
    for (;;)
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            // Tested after each message, so later messages stay queued once the condition holds.
            if (condition())
                return true;
        }
        if (condition())
            return true;
        if (timedOut(start))
            return fail(what);
        // Wakes for new input or after 10 ms, because a condition may change without a message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs * 5, QS_ALLINPUT);
    }
}

namespace
{
thread_local int t_markerTicks = 0;

void CALLBACK markerTick(HWND, UINT, UINT_PTR, DWORD)
{
    ++t_markerTicks;
}
} // namespace

bool pumpTimerTicks(UINT intervalMs, const char* what)
{
    t_markerTicks = 0;
    // Without a window the timer gets a new id, which KillTimer needs. Its ticks arrive through
    // this thread's queue, so pumpUntil runs markerTick on the thread that owns the counter.
    const UINT_PTR marker = SetTimer(nullptr, 0, intervalMs, markerTick);
    if (!marker)
    {
        ADD_FAILURE() << "cannot start the marker timer for " << what;
        return false;
    }
    // Two ticks, so that an interval between ticks has been pumped through and not just the wait
    // for the first.
    const bool ticked = pumpUntil([] { return t_markerTicks >= 2; }, what);
    KillTimer(nullptr, marker);
    return ticked;
}

bool waitForHandle(HANDLE handle, const char* what)
{
    if (WaitForSingleObject(handle, safetyNetMs()) == WAIT_OBJECT_0)
        return true;
    return fail(what);
}

} // namespace talvotest
