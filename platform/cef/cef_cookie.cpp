// The cookie store: there are no cookies yet; a flush is recorded in the journal and completes at once.
#include "include/cef_cookie.h"
#include "standin.h"

#include <windows.h>


CefRefPtr<CefCookieManager> CefCookieManager::GetGlobalManager(CefRefPtr<CefCompletionCallback> callback)
{
    static CefCookieManager* manager = []
    {
        CefCookieManager* m = new CefCookieManager;
        m->AddRef(); // the global manager lives as long as the process
        return m;
    }();
    if (callback)
        callback->OnComplete();
    return manager;
}

bool CefCookieManager::FlushStore(CefRefPtr<CefCompletionCallback> callback)
{
    cefstandin::journal("FlushStore");
    if (callback)
        callback->OnComplete();
    return true;
}
