// The native functions behind `external.sendCommand` and the window's `dataRequest`. `dataRequest` checks
// the page's one argument object strictly, throwing into the page on the first failed check, and then hands
// the call to the dispatcher.
#pragma once

#include "include/cef_v8.h"

class SendCommandHandler : public CefV8Handler
{
public:
    bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString& exception) override;
    IMPLEMENT_REFCOUNTING(SendCommandHandler);
};

class DataRequestHandler : public CefV8Handler
{
public:
    bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString& exception) override;
    IMPLEMENT_REFCOUNTING(DataRequestHandler);
};
