/*
 * Starts the host, keeps its process handle for waiting and ending it, and remembers the token and
 * command line for later use by callers. The object does not end the process when destroyed; it
 * just closes the handle. Before a successful start, running() and waitExit() return false.
 */
#include "hostprocess.h"

#include "talvosdkwire.h"

#include <bcrypt.h>

HostProcess::~HostProcess()
{
    if (m_process)
        CloseHandle(m_process);
}

bool HostProcess::start(const std::wstring& exe, const std::wstring& args, bool withToken)
{
    static const wchar_t hex[] = L"0123456789abcdef";
    m_commandLine = L"\"" + exe + L"\"";
    if (withToken)
    {
        if (BCryptGenRandom(nullptr, m_token, sizeof m_token, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        {
            m_error = "no random token";
            return false;
        }
        m_commandLine += L" ";
        m_commandLine += TalvoSdkWire::kTokenSwitch;
        for (uint8_t b : m_token)
        {
            // Each byte becomes two lower-case digits, high half first: 0xA7 gives "a7".
            m_commandLine += hex[b >> 4];
            m_commandLine += hex[b & 15];
        }
    }
    if (!args.empty())
        m_commandLine += L" " + args;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line it is given, so it gets a copy.
    std::wstring line = m_commandLine;
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    {
        m_error = "cannot start the host (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    CloseHandle(pi.hThread);
    m_process = pi.hProcess;
    m_pid = pi.dwProcessId;
    return true;
}

bool HostProcess::waitExit(DWORD timeoutMs, DWORD& exitCode)
{
    // The exit code is left untouched when this returns false.
    if (!m_process || WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0)
        return false;
    GetExitCodeProcess(m_process, &exitCode);
    return true;
}

bool HostProcess::running() const
{
    return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

void HostProcess::terminate()
{
    if (running())
    {
        TerminateProcess(m_process, 9);
        // TerminateProcess returns before the process is gone, so its end is awaited for up to
        // five seconds.
        WaitForSingleObject(m_process, 5000);
    }
}
