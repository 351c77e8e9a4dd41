// Uninstall.exe: removes the installed client (see TalvoUninstallControl for the four ways it runs).
#include "filestream.h"
#include "movedaside.h"
#include "setuplog.h"
#include "talvouninstallcontrol.h"
#include "zuapplication.h"
#include "zufont.h"

#include <windows.h>

#ifdef TALVO_TEST_KEY_BACK
#include "uninstallproduct.h"

namespace
{
// The test build UninstallKeyBack: right after a delete run removed the registration, the product key is written
// again, naming the install folder, as another program of the user could write it at that moment. The files then
// all go, nothing of the registration was kept, and only what is left tells that the uninstall is not complete.
void writeProductKeyBack(const std::wstring& installFolder)
{
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, uninstallproduct::kProductKey, 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS)
    {
        status = RegSetValueExW(key, uninstallproduct::kInstallDirValue, 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(installFolder.c_str()),
                                DWORD((installFolder.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    setupLog(L"Test build: the product key written back naming %ls, error is %d.", installFolder.c_str(),
             int(status));
}
} // namespace
#endif

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int)
{
#ifdef TALVO_TEST_KEY_BACK
    const TalvoUninstallControl::ScopedRegistrationRemovedHookForTests keyBack(&writeProductKeyBack);
#endif
    // The uninstaller's file streams report no failures of their own (its callers log what matters).
    CFileStream::setFailureLogging(false);
    setupLogSetFileName(L"unistV2.log");
    setupLog(L"\r\n\r\nUninstall start, command line is %ls", visibleText(commandLine ? commandLine : L"").c_str());
    // A running uninstaller an earlier uninstall moved out of the user's way goes now that it has ended.
    removeMovedAside();

    int exitCode = 0;
    {
        ZuApplication application;
        ZuFont yahei(ZuString(L"Microsoft YaHei"));
        if (yahei.isAvailable())
        {
            ZuFont::setDefaultFamily(ZuString(L"Microsoft YaHei"));
            ZuFont::setDefaultPixelSize(12);
        }
        auto* control = new TalvoUninstallControl;
        control->uninstall();
        int result = application.exec();

        // The workers finish before the process reports: a deletion in progress runs to its end.
        control->waitForWorkers();
        int failure = control->exitCode();
        delete control;
        exitCode = result != 0 ? result : failure;
    }
    setupLog(L"Uninstall end, exit code is %d.", exitCode);
    return exitCode;
}
