// The device scale of off-screen pages: the screen's DPI over 96, computed once; the first call also makes the
// process system-DPI-aware.
#pragma once

double GetDeviceScaleFactor();
