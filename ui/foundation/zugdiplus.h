#ifndef ZUGDIPLUS_H
#define ZUGDIPLUS_H

// GDI+ start-up and shut-down for the process, done by the application object.
//
// No GDI+ object may be used before start-up or after shut-down. Shut-down therefore first empties the
// image cache and drops the bitmaps of images that handles still hold (those become null images), then
// shuts GDI+ down. Objects that hold GDI+ handles remember the run (generation) they were made in and never
// touch their handles after that run ended; the framework's drawing and measuring do nothing without GDI+.
//
// Owning thread: the GUI thread.

#include <cstdint>

/// Starts GDI+ (version 1, no debug callback, background thread on); true when GDI+ runs afterwards.
/// Nothing more when it runs already.
bool zuGdiplusStartup();
/// Empties the image cache, releases every image's bitmap, then shuts GDI+ down. Nothing when not running.
void zuGdiplusShutdown();
bool zuGdiplusRunning();
/// A number that identifies the current GDI+ run; 0 when GDI+ is not running.
uint32_t zuGdiplusGeneration();

#endif // ZUGDIPLUS_H
