// The dispatcher behind the window's `dataRequest`: resolves the page's command to its id, runs the body that
// serves the id (a command's own body, the road of client commands to the registered client-command handler,
// or the event subscription road) and leaves the page's result object. Also the road of `sendCommand` to the
// client. Runs on the thread that runs the page's script.
#pragma once

#include "include/cef_browser.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"

#include <functional>
#include <string>

namespace commandutil
{
// The registry key of client commands and subscriptions: (id, kClientCommand).
const int kClientCommand = 10100;

// The longest string a page may hand over: no command takes more, and browsers stop URLs at 2 MB. A call that
// carries a longer one (as the command, a member of its parameters, or an argument of `sendCommand`) is refused
// before the host keeps or passes on any of it: it answers {ret: -1, errorstr: "parameter too long"}, and a
// `sendCommand` is dropped. Each member of the parameters is read from the page's object once, and the body
// acts on the value that was checked. A script value tells a string's length only through a copy of the string
// (CefV8Value has no length of its own): each string is copied once for the check, no more.
const size_t kMaxPageStringChars = 2u << 20;
// Whether the value is a string longer than kMaxPageStringChars.
bool overlongString(CefRefPtr<CefV8Value> value);

// What a body gets and leaves: it sets `result` itself or leaves it null for the common ending.
struct Call
{
    int id;
    CefRefPtr<CefV8Value> command;
    CefRefPtr<CefV8Value> parameters; // null when the page gave none
    CefRefPtr<CefV8Context> context;
    CefRefPtr<CefV8Value> onCallbackDo;
    CefRefPtr<CefV8Value> onCallbackFailure;
    CefRefPtr<CefV8Value>* result;
    CefString* exception;
};
typedef void (*CommandBody)(Call& call);

// Makes `body` serve `id` (a command's own body replaces the plain client-command road).
void registerBody(int id, CommandBody body);
// The page call being served on this thread (while a body or a handler it invokes runs), or null.
const Call* currentCall();

int doCommand(CefRefPtr<CefV8Value> command, CefRefPtr<CefV8Value> parameters, CefRefPtr<CefV8Value>& result,
              CefString& exception, CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> onCallbackDo,
              CefRefPtr<CefV8Value> onCallbackFailure);

// A fresh empty object made in the calling context (entered for the making when there is one).
CefRefPtr<CefV8Value> makeObject(CefRefPtr<CefV8Context> context);
// A fresh result object made in the calling context: {ret} and, when given, {errorstr} after it.
CefRefPtr<CefV8Value> makeResult(CefRefPtr<CefV8Context> context, int ret, const char* errorstr = nullptr);

// The road of `external.sendCommand`: the first two arguments as strings (empty when not strings) go to the
// client of the page's browser.
void sendCommand(CefRefPtr<CefV8Context> context, const CefV8ValueList& arguments);
// Sends {"Cmd": command, "Args": [argument]} to the client of the browser's container, on the UI thread
// (posted there from any other thread, in call order).
void sendCommandToClient(int browserId, const std::wstring& command, const std::wstring& argument);

// The hops of the window work of inner commands to the UI thread (posted there from any other thread, in call
// order): show or hide the page's container; open, show or close its developer tools (only where [cfg]
// candebug is 1); run one window command of its container.
void setWindowVisible(int browserId, bool visible);
void showDevTools(int browserId, bool show);
// The window command of the page at `pageUrl` (RootWindow::onJsCall); `placeClaimed`: the page window place of
// an "openUrl" is claimed and goes with the call (given back when the call cannot go on). False when the call
// cannot reach the UI thread, or (made there) when it was refused or found no container.
// `stillAsked`: see RootWindow::onJsCall (run there on the UI thread).
bool callWindowFunction(int browserId, const std::wstring& function, const std::wstring& arguments,
                        const std::wstring& pageUrl = std::wstring(), bool placeClaimed = false,
                        const std::function<bool()>& stillAsked = nullptr);
// The same call (no page window place goes with it), answered by what the UI thread made of it. From another
// thread the caller waits for the UI thread at most a second: a busy UI thread answers false ("not now"), a
// call it comes to after that never runs, and a "regHotkey" or "unregHotkey" it was running meanwhile changes
// nothing (or undoes what it did in the moment the page was answered). While such a call still waits for the UI thread, the next one is answered false at once, so a busy
// UI thread holds the pages' scripts (one thread for all pages in single-process mode) for a second at most.
bool callWindowFunctionAnswered(int browserId, const std::wstring& function, const std::wstring& arguments,
                                const std::wstring& pageUrl);
// Tests: `hook` runs on the UI thread between making such a call and handing its answer over (null: nothing).
void setAfterWindowCallForTest(std::function<void()> hook);

// "dataRequst2BrowserMessage" in the browser process: six items, item 0 the module (1 or more), item 5 the
// module's argument list. Module 200 goes to the window-move handler; other modules are handled by doing
// nothing. False when the message is malformed or module 200 has no handler.
bool onDataRequest2Browser(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);
} // namespace commandutil
