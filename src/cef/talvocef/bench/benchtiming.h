#ifndef BENCHTIMING_H
#define BENCHTIMING_H

// The shared benchmark clock under the names the host window benchmark uses.
#include "talvotest/benchclock.h"

inline double nowMs()
{
    return talvotest::benchMs();
}

using talvotest::median;

#endif // BENCHTIMING_H
