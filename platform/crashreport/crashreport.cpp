// crashreport stand-in: records every call, with its arguments, as one line of the file named by
// CRASHREPORT_JOURNAL, so tests can see what the host asked of its crash reporter.
#include <windows.h>

#include <string>

namespace
{
CRITICAL_SECTION g_lock;
bool g_initialised = false;

void record(const std::wstring& line)
{
    wchar_t path[1024];
    DWORD n = GetEnvironmentVariableW(L"CRASHREPORT_JOURNAL", path, 1024);
    if (n == 0 || n >= 1024)
        return;
    std::wstring text = line + L"\n";
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string utf8(bytes > 0 ? bytes : 0, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), utf8.data(), bytes, nullptr, nullptr);
    EnterCriticalSection(&g_lock);
    HANDLE h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE)
    {
        DWORD written = 0;
        WriteFile(h, utf8.data(), (DWORD)utf8.size(), &written, nullptr);
        CloseHandle(h);
    }
    LeaveCriticalSection(&g_lock);
}

std::wstring orNull(const wchar_t* s)
{
    return s ? std::wstring(s) : std::wstring(L"(null)");
}
} // namespace

extern "C"
{

    __declspec(dllexport) int InitBugReport(const wchar_t* appName, const wchar_t* version,
                                            const wchar_t* appName2)
    {
        record(L"InitBugReport|" + orNull(appName) + L"|" + orNull(version) + L"|" + orNull(appName2));
        g_initialised = true;
        return 0;
    }

    __declspec(dllexport) void SetShowReportUI(int show)
    {
        record(L"SetShowReportUI|" + std::to_wstring(show));
    }

    // Tolerates being called more than once, and without InitBugReport.
    __declspec(dllexport) void DestroyBugReport()
    {
        record(g_initialised ? L"DestroyBugReport" : L"DestroyBugReport|not initialised");
        g_initialised = false;
    }
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        InitializeCriticalSection(&g_lock);
    return TRUE;
}
