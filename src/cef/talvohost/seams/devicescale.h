// Stand-in for the off-screen input's device scale (see README.md): the screen's DPI over 96, computed once;
// the first call also makes the process system-DPI-aware.
#pragma once

double GetDeviceScaleFactor();
