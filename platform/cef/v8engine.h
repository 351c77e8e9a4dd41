// The script engine behind CefV8Value and CefV8Context, inside the library: one Duktape heap per thread that
// uses it (the renderer thread; a test's own thread), a context per page frame with a global object of its own.
#pragma once

#include "include/cef_v8.h"

#include <functional>
#include <string>

namespace cefstandin
{
// A fresh context on the calling thread's heap, for a frame of a browser: `setUp` runs first (the page's own
// objects), then the registered extensions.
CefRefPtr<CefV8Context> createContext(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      const std::function<void(CefRefPtr<CefV8Context>)>& setUp = nullptr);
// The context is gone for good: IsValid answers false and nothing runs in it any more.
void invalidateContext(CefRefPtr<CefV8Context> context);
// Runs a program in the context (its global code: `var` makes globals). False with the error when it threw.
bool runProgram(CefRefPtr<CefV8Context> context, const std::string& code, const std::string& sourceName,
                CefRefPtr<CefV8Exception>& exception);
// Collects garbage on the calling thread's heap (twice, so that finalized objects go too).
void collectGarbage();
} // namespace cefstandin
