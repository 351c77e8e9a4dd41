// CEF's named threads and the tasks posted to them.
#pragma once

#include "include/cef_base.h"

#include <cstdint>
#include <functional>

enum CefThreadId
{
    TID_UI,
    TID_FILE,
    TID_IO,
    TID_RENDERER,
};

class CefTask : public CefBaseRefCounted
{
public:
    virtual void Execute() = 0;
};

// Runs the task later on the named thread, after the tasks posted there before it; false when that thread
// does not exist in this process (the UI thread exists between CefInitialize and CefShutdown; the renderer
// thread not in the browser process of a multi-process run).
bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task);
bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64_t delayMs);
bool CefCurrentlyOn(CefThreadId threadId);

// A task that runs a function.
CefRefPtr<CefTask> CefCreateClosureTask(std::function<void()> closure);
