// CEF's named threads and the tasks posted to them.
#pragma once

#include "include/cef_base.h"

#include <cstdint>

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

// Runs the task later on the named thread; false when that thread does not exist in this process.
bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task);
bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64_t delayMs);
bool CefCurrentlyOn(CefThreadId threadId);
