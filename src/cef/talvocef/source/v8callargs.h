// The record "talvo.inner.setwindowpos" hands to the handler under (200, 10100): the page's own values and its
// context, valid only on the page's thread and only during the call. It is a MsgHandlerArgs (target null, no
// lists), so the registry's handlers take it as any other record and that handler casts it back.
#pragma once

#include "msghandlerargs.h"
#include "include/cef_v8.h"

#include <vector>

struct V8CallArgs : MsgHandlerArgs
{
    int targetId = 0;
    // The command value, the parameters object, onCallbackDo and onCallbackFailure (a missing one null).
    std::vector<CefRefPtr<CefV8Value>> values;
    std::vector<CefRefPtr<CefV8Value>> results; // left empty by the dispatcher
    CefRefPtr<CefV8Context> context;
};
