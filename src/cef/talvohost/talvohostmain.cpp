// The entry point of talvohost: the library folder, the crash reporter, then the module manager.
#include "crashreporter.h"
#include "hostbuildconfig.h"
#include "logline.h"
#include "outgoingqueue.h"
#include "pagelog.h"
#include "talvohostmodulemgr.h"
#include "windowmgr.h"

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

#ifdef TALVO_TEST_BUILD
// Test builds only: end-to-end tests shorten the host's waits that they do not check.
//   TALVO_TEST_HOST_QUIT_DELAY_MS   how long the host lives on after its last window went (10 s)
//   TALVO_TEST_HOST_NO_CLIENT_MS    how long a host that no client reached waits for one (30 s)
//   TALVO_TEST_PAGELOG_SLOW_CLOCK   the page log's rate is counted on a clock this many times slower, so that a
//                                   test's burst of page lines falls in one counting second however slow the run
//   TALVO_TEST_CLIENT_SILENCE_MS    how long a client may read nothing while it or a page waits for it (60 s)
UINT testSetting(const wchar_t* name)
{
    wchar_t text[16] = {};
    DWORD length = GetEnvironmentVariableW(name, text, 16);
    return length && length < 16 ? (UINT)wcstoul(text, nullptr, 10) : 0;
}

void applyTestSettings()
{
    if (UINT ms = testSetting(L"TALVO_TEST_HOST_QUIT_DELAY_MS"))
        WindowMgr::setLastWindowQuitDelayMsForTest(ms);
    if (UINT ms = testSetting(L"TALVO_TEST_HOST_NO_CLIENT_MS"))
        TalvoHostModuleMgr::setNoClientLimitMs(ms);
    if (UINT slower = testSetting(L"TALVO_TEST_PAGELOG_SLOW_CLOCK"))
        PageLog::instance().setClock([slower] { return (uint64_t)GetTickCount64() / slower; });
    if (UINT ms = testSetting(L"TALVO_TEST_CLIENT_SILENCE_MS"))
        OutgoingQueue::setSilenceLimitMsForTest(ms);
}
#endif
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
#ifdef TALVO_TEST_BUILD
    applyTestSettings();
#endif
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
