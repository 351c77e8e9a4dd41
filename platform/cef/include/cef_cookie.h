// CEF's cookie store.
#pragma once

#include "include/cef_base.h"

class CefCompletionCallback : public CefBaseRefCounted
{
public:
    virtual void OnComplete() = 0;
};

class CefCookieManager : public CefBaseRefCounted
{
public:
    static CefRefPtr<CefCookieManager> GetGlobalManager(CefRefPtr<CefCompletionCallback> callback);
    // Writes the cookie store to disk; the callback (when given) runs once that is done.
    bool FlushStore(CefRefPtr<CefCompletionCallback> callback);

    IMPLEMENT_REFCOUNTING(CefCookieManager);

private:
    CefCookieManager() = default;
    ~CefCookieManager() override = default;
};
