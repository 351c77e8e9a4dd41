// Device pixels and CEF's logical pixels through the host's device scale, in single precision.
#pragma once

#include "hostglobals.h"

#include <cmath>

inline int DeviceToLogical(int value)
{
    return (int)std::floor((float)value / g_deviceScale);
}

inline int LogicalToDevice(int value)
{
    return (int)std::floor((float)value * g_deviceScale);
}
