// What the stand-in's parts share inside the library.
#pragma once

#include "include/cef_task.h"

#include <windows.h>

#include <string>

namespace cefstandin
{
// A line for the journal: kept in memory and appended to the file named by TALVO_CEF_JOURNAL, with the
// process id in front.
void journal(const std::string& line);
std::string narrow(const std::wstring& text);

// The UI thread is the thread that calls startUiThread (CefInitialize); its posts arrive through a
// message-only window. stopUiThread (CefShutdown) drops what is still queued.
bool startUiThread();
void stopUiThread();
// The browser process of a multi-process run has no renderer thread.
void setRendererThreadAllowed(bool allowed);
bool rendererThreadAllowed();

struct ProcessState
{
    bool initialized = false;   // CefInitialize ran in this process
    bool singleProcess = true;
    bool windowless = false;
    bool shutDown = false;
};
ProcessState& process();
} // namespace cefstandin
