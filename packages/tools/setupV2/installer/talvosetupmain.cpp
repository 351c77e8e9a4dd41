// The installer's entry: names the log, brings up the application object, runs the setup control and the
// message loop. A silent run that opened no window ends with the exit code of its last quit step.
#include "cdiskoutputer.h"
#include "movedaside.h"
#include "setuplog.h"
#include "talvosetupcontrol.h"
#include "zuapplication.h"
#include "zufont.h"

#include <windows.h>

#ifdef TALVO_TEST_BUILD
namespace
{
// Test builds: TALVO_TEST_END_AT_STEP=N ends the process abruptly, as a kill would, at the N-th write step of
// the extraction (nothing is cleaned up and nothing more is logged).
long g_stepsLeft = 0;
void endAtStep()
{
    if (--g_stepsLeft == 0)
        TerminateProcess(GetCurrentProcess(), 99);
}
} // namespace
#endif

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
#ifdef TALVO_TEST_BUILD
    wchar_t steps[32] = {};
    if (GetEnvironmentVariableW(L"TALVO_TEST_END_AT_STEP", steps, 32) && (g_stepsLeft = _wtol(steps)) > 0)
        g_diskStepHook = &endAtStep;
#endif
    setupLogSetFileName(L"setupV2.log");
    setupLog(
        L"\n\n--------------------------------- Setup start, command line is %s ----------------------------",
        visibleText(commandLine ? commandLine : L"").c_str());
    // A running uninstaller an earlier uninstall moved out of the user's way goes now that it has ended.
    removeMovedAside();
    int result = 0;
    {
        ZuApplication application;
        ZuFont yahei(ZuString(L"Microsoft YaHei"));
        if (yahei.isAvailable())
        {
            ZuFont::setDefaultFamily(ZuString(L"Microsoft YaHei"));
            ZuFont::setDefaultPixelSize(12);
        }
        auto* control = new TalvoSetupControl;
        control->startSetup();
        // With no window open the loop would not run: a silent run ends with its own exit code.
        const bool loopRuns = !application.windows().isEmpty();
        int loopResult = application.exec();
        setupLog(L"-------------------------------------end "
                 L"install---------------------------------------------------"
                 L"\n\n");
        // A wizard's run reports what it did: a loop ended by the windows alone says nothing about the install.
        result = loopRuns && loopResult != 0 ? loopResult : control->exitCode();
        delete control;
    }
    // A wizard closed before anything was installed leaves no log behind, unless something failed on the way.
    if (result == EXIT_SETUP_CANCELLED)
        CSetupLog::instance().DiscardIfUneventful();
    return result;
}
