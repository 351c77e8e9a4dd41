#ifndef BENCHTIMING_H
#define BENCHTIMING_H

// The host's benchmarks' clock (milliseconds from the performance counter) and the median of their samples.
#include <windows.h>

#include <algorithm>
#include <vector>

inline double nowMs()
{
    static LARGE_INTEGER freq = []
    {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart * 1000.0 / (double)freq.QuadPart;
}

// The middle sample (the upper of the two middle ones for an even count); -1 for none.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

#endif // BENCHTIMING_H
