// The benchmarks' clock (the performance counter) and the median of their samples. Header only: benchmarks
// take it without linking the test support.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

namespace talvotest
{
/// Seconds on the performance counter, from an arbitrary start.
inline double benchSeconds()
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

/// The same in milliseconds.
inline double benchMs()
{
    return benchSeconds() * 1000.0;
}

/// The middle sample (the upper of the two middle ones for an even count); -1 for none.
inline double median(std::vector<double> samples)
{
    if (samples.empty())
        return -1;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}
} // namespace talvotest
