#ifndef ZUBENCHCLOCK_H
#define ZUBENCHCLOCK_H

// The benchmarks' clock: seconds from the performance counter.

#include <windows.h>

inline double zuBenchSeconds()
{
    static const LARGE_INTEGER frequency = []
    {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

#endif // ZUBENCHCLOCK_H
