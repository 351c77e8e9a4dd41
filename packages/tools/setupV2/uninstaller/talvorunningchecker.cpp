/*
 * Runs the client check as a loop on its own thread, where start() either launches that thread or,
 * while it still runs, only raises m_retry to end the current wait.
 */
#include "talvorunningchecker.h"

#include "iuninstalllistener.h"
#include "placename.h"
#include "processlookup.h"
#include "uninstallproduct.h"

#include <windows.h>

void TalvoRunningChecker::start(const std::wstring& installFolder)
{
    if (isRunning())
    {
        // The folder given here is ignored: the running check keeps its own.
        m_retry = true;
        return;
    }
    stop(); // a thread that has ended is joined before the next one starts
    setPath(installFolder);
    launch(true);
}

void TalvoRunningChecker::execute()
{
    if (_waitTalvoExit() && m_listener)
        m_listener->onCheckPassed();
}

bool TalvoRunningChecker::_waitTalvoExit()
{
    if (!m_listener)
        return true;
    while (_isTalvoRunning())
    {
        // Cleared before the report, so a retry raised during onTalvoRunning still ends the wait.
        m_retry = false;
        m_listener->onTalvoRunning();
        _waitRetry();
        // A stop ends the wait too; false keeps execute from reporting a pass.
        if (isStopRequested())
            return false;
    }
    return true;
}

void TalvoRunningChecker::_waitRetry()
{
    while (!m_retry && !isStopRequested())
        Sleep(10);
}

bool TalvoRunningChecker::_isTalvoRunning() const
{
    return processRunningAt(uninstallproduct::kClientExe, Place(m_path) / uninstallproduct::kClientExe) != 0;
}
