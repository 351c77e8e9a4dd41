#ifndef ZUTESTPUMP_H
#define ZUTESTPUMP_H

#include "talvotest/wait.h"

#include <windows.h>

#include <functional>

// Pumps the calling thread's messages until done() holds; false (and a test failure) after the shared
// support's safety net.
inline bool zuPumpUntil(const std::function<bool()>& done)
{
    return talvotest::pumpUntil(done, "the framework's messages");
}

// Pumps for about ms milliseconds: for checks that something does not happen while timers of shorter
// intervals would have fired.
inline void zuPumpFor(DWORD ms)
{
    const ULONGLONG end = GetTickCount64() + ms;
    talvotest::pumpUntil([end] { return GetTickCount64() >= end; }, "the end of the pumping");
}

#endif // ZUTESTPUMP_H
