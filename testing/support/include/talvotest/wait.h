// Waiting on an event of the code under test instead of sleeping: a condition is checked again and again
// until it holds. No test may depend on how fast that happens, so the wait has only a generous safety net,
// after which the wait fails loudly (a test failure naming what was awaited).
#pragma once

#include <windows.h>

#include <functional>

namespace talvotest
{

// How long a wait may take before it counts as hung, in milliseconds (60 s; TALVO_TEST_SAFETY_NET_MS sets
// it).
DWORD safetyNetMs();

// Waits until `condition` holds; false (and a test failure naming `what`) after the safety net.
bool waitUntil(const std::function<bool()>& condition, const char* what);
// The same, dispatching the calling thread's window messages while it waits (for code that is driven by the
// message loop of the thread that waits).
bool pumpUntil(const std::function<bool()>& condition, const char* what);
// Dispatches the calling thread's window messages that are already queued (and those they post), then
// returns.
void pumpPending();
// Proves a timer silent without a time window: starts a timer of `intervalMs` on the calling thread and
// dispatches the thread's messages until it has ticked twice. The system hands out the earliest-due timer
// first, so a timer of this thread with the same or a shorter interval that still ran would have ticked
// meanwhile; a check made after it finds what such a timer would have done. False (and a test failure) after
// the safety net.
bool pumpTimerTicks(UINT intervalMs, const char* what);
// Waits until the handle is signalled; false (and a test failure naming `what`) after the safety net.
bool waitForHandle(HANDLE handle, const char* what);

} // namespace talvotest
