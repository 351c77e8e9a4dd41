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

// Pumps until a marker timer of `intervalMs` has ticked twice: a timer of this thread with that interval or a
// shorter one that still ran would have fired first, so a check after it proves such a timer silent.
inline bool zuPumpTimerTicks(UINT intervalMs)
{
    return talvotest::pumpTimerTicks(intervalMs, "the marker timer's ticks");
}

#endif // ZUTESTPUMP_H
