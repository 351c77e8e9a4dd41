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
// Renderer side -> browser side; handled there by browserReceive on the UI thread.
void toBrowser(const json& message);

void rendererReceive(const json& message);
void browserReceive(const json& message);

// Renderer side start-up (on the renderer thread): OnRenderThreadCreated, OnWebKitInitialized.
void rendererStart(CefRefPtr<CefApp> app, const json& extraInfo);
// Multi-process browser side: starts the renderer sub-process and its pipe, and hands it `extraInfo` (what
// OnRenderProcessThreadCreated gave, for OnRenderThreadCreated there); false when it could not start.
bool startRendererProcess(const CefSettings& settings, CefRefPtr<CefApp> app, const json& extraInfo);
void stopRendererProcess();
// Runs a renderer sub-process until the browser process closes the pipe; its exit code.
int runRendererProcess(CefRefPtr<CefApp> app, CefRefPtr<CefCommandLine> commandLine);
// Closes every browser still open (CefShutdown).
void closeAllBrowsers();

// Argument lists of process messages as JSON (ints stay ints, doubles stay doubles).
json listToJson(CefRefPtr<CefListValue> list);
CefRefPtr<CefListValue> listFromJson(const json& array);
} // namespace cefstandin
