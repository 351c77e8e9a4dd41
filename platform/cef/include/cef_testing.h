// Hooks of the stand-in for tests (not part of CEF): a barrier on a named thread and the journal.
#pragma once

#include "include/cef_task.h"

#include <string>
#include <vector>

// Posts an empty task to the thread and returns once it ran, so everything posted there before has run.
// On the UI thread itself the calling thread keeps dispatching messages while it waits. False when the
// thread does not exist.
bool CefTestFlushThread(CefThreadId threadId);
// Dispatches the calling thread's messages until `done` answers true (checked after every message and
// every UI task). For tests that drive the UI thread themselves.
void CefTestPumpUntil(const std::function<bool()>& done);
// From now on the journal lines of this process are kept in it for CefTestJournal; without this call they only
// go to the file named by TALVO_CEF_JOURNAL (a process would otherwise keep every line it ever journalled).
void CefTestKeepJournal();
// The journal lines this process kept since CefTestKeepJournal (each also appended to that file).
std::vector<std::string> CefTestJournal();
void CefTestClearJournal();

class CefBrowser;
class CefFrame;
class CefV8Context;
// A page context on the calling thread's script engine, for tests that drive the page API without a browser:
// a fresh global object, the registered extensions run in it. CefTestReleaseContext ends it (IsValid false).
CefRefPtr<CefV8Context> CefTestCreateContext(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);
void CefTestReleaseContext(CefRefPtr<CefV8Context> context);
// Collects the calling thread's script garbage now (values whose last reference went are finalized).
void CefTestCollectGarbage();

// Multi-process: asks the renderer sub-process to close its pipe and end on its own, as a renderer on its way
// out does; what its program does once CefExecuteProcess has returned is the program's. False in a
// single-process run or when no renderer sub-process runs.
bool CefTestEndRendererProcess();

// How often the UI thread has woken to take what pages sent the browser side (what their documents show,
// console lines, messages, loads): at most once a step however often the pages send.
size_t CefTestPageStateWakes();
// How many messages of such state the browser side had from the renderer side: at most one of each kind of each
// browser a turn of the renderer's thread.
size_t CefTestPageStateMessages();
// How many messages of one page other than its document's state and console lines may wait for the UI thread;
// beyond it the page's further ones are refused and counted in the journal ("PageTraffic dropped").
size_t CefTestPageTrafficBound();
// How many cursors the browser side has loaded for OnCursorChange.
size_t CefTestCursorLoads();

// The response filter road: responses reach a client's filter in chunks of `chunk` bytes (0: the whole
// response at once) with an output buffer of `out` bytes (0: 64 KiB). Overrides TALVO_CEF_FILTER_CHUNK and
// TALVO_CEF_FILTER_OUT for this process.
void CefTestSetFilterChunks(size_t chunk, size_t out);
