// The cookie store: there are no cookies yet; a flush is recorded in the journal named by TALVO_CEF_JOURNAL
// and completes at once.
#include "include/cef_cookie.h"

#include <windows.h>

namespace
{
void journal(const char* line)
{
    wchar_t path[1024];
    DWORD n = GetEnvironmentVariableW(L"TALVO_CEF_JOURNAL", path, 1024);
    if (n == 0 || n >= 1024)
        return;
    HANDLE h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(h, line, (DWORD)lstrlenA(line), &written, nullptr);
    WriteFile(h, "\n", 1, &written, nullptr);
    CloseHandle(h);
}
} // namespace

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
    journal("FlushStore");
    if (callback)
        callback->OnComplete();
    return true;
}
