// The cookie store: there are no cookies yet; a flush is recorded in the journal, and a flush with a callback
// completes on the IO thread, recorded again.
#include "include/cef_cookie.h"
#include "include/cef_task.h"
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
    if (!callback)
        return true;
    // As in CEF, the flush completes later on the IO thread; without one running it completes at once.
    auto complete = [callback] {
        cefstandin::journal("FlushStore complete");
        callback->OnComplete();
    };
    if (!CefPostTask(TID_IO, CefCreateClosureTask(complete)))
        complete();
    return true;
}
