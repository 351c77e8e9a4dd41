#include "crashreporter.h"

#include <atomic>
#include <string>

namespace
{
HMODULE g_crashReport = nullptr;

typedef int(__cdecl* InitBugReportFunc)(const wchar_t*, const wchar_t*, const wchar_t*);
typedef void(__cdecl* SetShowReportUIFunc)(int);
typedef void(__cdecl* DestroyBugReportFunc)();
} // namespace

FARPROC crashReportProc(const char* name)
{
    if (!g_crashReport)
    {
        wchar_t path[260] = {};
        GetModuleFileNameW(nullptr, path, 260);
        std::wstring dir(path);
        size_t slash = dir.rfind(L'\\');
        dir = slash == std::wstring::npos ? std::wstring() : dir.substr(0, slash);
        g_crashReport = LoadLibraryW((dir + L"\\crashreport.dll").c_str());
        if (!g_crashReport)
            g_crashReport = LoadLibraryW(L"crashreport.dll");
    }
    return g_crashReport ? GetProcAddress(g_crashReport, name) : nullptr;
}

void crashReportInit(const wchar_t* appName, const wchar_t* version, const wchar_t* appName2)
{
    static auto init =
        reinterpret_cast<InitBugReportFunc>(reinterpret_cast<void*>(crashReportProc("InitBugReport")));
    if (init)
        init(appName, version, appName2);
}

void crashReportSetShowUI(int show)
{
    static auto set =
        reinterpret_cast<SetShowReportUIFunc>(reinterpret_cast<void*>(crashReportProc("SetShowReportUI")));
    if (set)
        set(show);
}

void crashReportDestroy()
{
    static auto destroy = reinterpret_cast<DestroyBugReportFunc>(crashReportProc("DestroyBugReport"));
    static std::atomic<bool> destroyed{false};
    if (destroy && !destroyed.exchange(true))
        destroy();
}
