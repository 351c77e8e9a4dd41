// The road between the browser side and the renderer side: JSON messages, posted as tasks in a single-process
// run and carried over a pipe to the renderer sub-process in a multi-process run.
#pragma once

#include "include/cef_app.h"

#include <nlohmann/json.hpp>

namespace cefstandin
{
using nlohmann::json;

// Browser side -> renderer side; handled there by rendererReceive on the renderer thread.
void toRenderer(const json& message);
// Renderer side -> browser side; handled there by browserReceive on the UI thread. What a page's document shows
// (title, body colour and cursor, tooltip) is merged until the renderer's turn ends or the page's next other
// message goes; flushPageState sends what waits now. False when the message was refused: in a single-process
// run, its page's share of the UI thread's queue is full; in a multi-process run, the pipe is gone.
bool toBrowser(const json& message);
void flushPageState();

void rendererReceive(const json& message);
void browserReceive(const json& message);

// Renderer side start-up (on the renderer thread): OnRenderThreadCreated, OnWebKitInitialized.
void rendererStart(CefRefPtr<CefApp> app, const json& extraInfo);
// Multi-process browser side: starts the renderer sub-process and its pipe, and hands it `extraInfo` (what
// OnRenderProcessThreadCreated gave, for OnRenderThreadCreated there); false when it could not start.
bool startRendererProcess(const CefSettings& settings, CefRefPtr<CefApp> app, const json& extraInfo);
void stopRendererProcess();
// Multi-process browser side, UI thread: when the renderer sub-process has ended on its own, a new one is
// started (as CEF does for the next navigation) and told of every open browser. False when none runs.
bool ensureRendererProcess();
// UI thread: the pipe to the renderer sub-process closed without the browser process closing it; every open
// browser drops its load and document at once.
void rendererChannelClosed();
// UI thread: that renderer sub-process has ended, as `status` says; every open browser tells its client
// (OnRenderProcessTerminated).
void renderProcessTerminated(TerminationStatus status);
// UI thread: a new renderer sub-process runs; it learns of every open browser.
void rendererProcessRestarted();
// Ends the renderer sub-process from outside, as the user or a fault would (the control pipe's "killrenderer");
// false when none runs.
bool killRendererProcess();
// Asks the renderer sub-process to close its pipe and end on its own (CefTestEndRendererProcess); false in a
// single-process run or without one.
bool endRendererProcessForTest();
// Runs a renderer sub-process until the browser process closes the pipe; its exit code.
int runRendererProcess(CefRefPtr<CefApp> app, CefRefPtr<CefCommandLine> commandLine);
// Closes every browser still open (CefShutdown).
void closeAllBrowsers();

// Argument lists of process messages as JSON (ints stay ints, doubles stay doubles).
json listToJson(CefRefPtr<CefListValue> list);
CefRefPtr<CefListValue> listFromJson(const json& array);
} // namespace cefstandin
