#ifndef ZUTESTPUMP_H
#define ZUTESTPUMP_H

#include <windows.h>

#include <functional>

// Pumps the calling thread's messages until done() holds or timeoutMs pass; whether done() held.
inline bool zuPumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000)
{
    const ULONGLONG start = GetTickCount64();
    for (;;)
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (done())
                return true;
        }
        if (done())
            return true;
        const ULONGLONG elapsed = GetTickCount64() - start;
        if (elapsed >= timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(timeoutMs - elapsed), QS_ALLINPUT);
    }
}

// Pumps for about ms milliseconds.
inline void zuPumpFor(DWORD ms)
{
    zuPumpUntil([] { return false; }, ms);
}

#endif // ZUTESTPUMP_H
