// The installer's entry: names the log, brings up the application object, runs the setup control and the
// message loop. A silent run that opened no window ends with the exit code of its last quit step.
#include "setupsupport.h"
#include "talvosetupcontrol.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
    setupLogSetFileName(L"setupV2.log");
    setupLog(L"\n\n--------------------------------- Setup start, command line is %s ----------------------------",
             commandLine ? commandLine : L"");
    int result = 0;
    {
        ZuApplication application;
        // The default font family ("Microsoft YaHei", 12 px, when available) is chosen with the framework's fonts.
        auto* control = new TalvoSetupControl;
        control->startSetup();
        const bool loopRuns = application.windowCount() > 0;
        int loopResult = application.exec();
        setupLog(L"-------------------------------------end install---------------------------------------------------"
                 L"\n\n");
        result = loopRuns ? loopResult : control->exitCode();
        delete control;
    }
    return result;
}
