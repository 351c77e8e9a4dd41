// Uninstall.exe: removes the installed client (see TalvoUninstallControl for the four ways it runs).
#include "filestream.h"
#include "movedaside.h"
#include "setuplog.h"
#include "talvouninstallcontrol.h"
#include "zuapplication.h"
#include "zufont.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int)
{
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
