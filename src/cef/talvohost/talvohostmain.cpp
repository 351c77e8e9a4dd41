// The entry point of talvohost: the library folder, the crash reporter, then the module manager.
#include "crashreporter.h"
#include "hostbuildconfig.h"
#include "logline.h"
#include "talvohostmodulemgr.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace
{
// The client names the folder of its libraries (the platform SDK among them) in APPLICATION_ROOT_PATH.
void setMyDllSearchDir()
{
    wchar_t folder[260] = {};
    DWORD n = GetEnvironmentVariableW(L"APPLICATION_ROOT_PATH", folder, 260);
    if (n != 0 && n < 260)
        SetDllDirectoryW(folder);
    else
    {
        DWORD error = GetLastError(); // before the line, whose making may change it
        TALVO_LOG("Main") << "Faild to GetEnvironmentVariable, GetLastError=" << error;
    }
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    setMyDllSearchDir();
    wchar_t version[64];
    _snwprintf_s(version, 64, _TRUNCATE, L"%ls.%d", TALVO_HOST_VERSION, TALVO_HOST_BUILD);
    crashReportInit(L"talvohost", version, L"talvohost");
    crashReportSetShowUI(0);
    TalvoHostModuleMgr* manager = TalvoHostModuleMgr::getInstance();
    if (manager->init())
        manager->run();
    return 0;
}
