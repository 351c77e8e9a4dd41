#include "talvotest/process.h"

#include "talvotest/files.h"
#include "talvotest/wait.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <mutex>

namespace talvotest
{
namespace
{
// CreateProcess takes the child's environment from this process's: the variables are set around the call,
// one start at a time.
std::mutex g_environmentLock;
} // namespace

std::wstring selfPath()
{
    wchar_t path[32768] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, 32768);
    return std::wstring(path, length);
}

ChildProcess::ChildProcess(const std::wstring& program, const std::wstring& arguments,
                           const Environment& environment, const std::wstring& folder)
    : m_program(program)
{
    start(L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments), environment, folder);
}

ChildProcess::ChildProcess(const std::wstring& program, const WholeCommandLine& commandLine,
                           const Environment& environment, const std::wstring& folder)
    : m_program(program)
{
    start(commandLine.text, environment, folder);
}

void ChildProcess::start(std::wstring line, const Environment& environment, const std::wstring& folder)
{
    std::lock_guard<std::mutex> lock(g_environmentLock);
    std::vector<std::pair<std::wstring, std::wstring>> saved;
    std::vector<std::wstring> unset;
    for (const auto& [name, value] : environment)
    {
        if (GetEnvironmentVariableW(name.c_str(), nullptr, 0))
            saved.emplace_back(name, env(name.c_str()));
        else
            unset.push_back(name);
        SetEnvironmentVariableW(name.c_str(), value.c_str());
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    if (CreateProcessW(m_program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup, &m_process))
        CloseHandle(m_process.hThread);
    else
        m_process = {};
    for (const auto& [name, value] : saved)
        SetEnvironmentVariableW(name.c_str(), value.c_str());
    for (const std::wstring& name : unset)
        SetEnvironmentVariableW(name.c_str(), nullptr);
}

ChildProcess::~ChildProcess()
{
    if (!m_process.hProcess)
        return;
    if (running())
        terminate();
    CloseHandle(m_process.hProcess);
}

bool ChildProcess::running() const
{
    return m_process.hProcess && WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT;
}

bool ChildProcess::waitExit() const
{
    if (!m_process.hProcess)
        return false;
    return waitForHandle(m_process.hProcess, ("the end of " + narrow(m_program)).c_str());
}

DWORD ChildProcess::exitCode() const
{
    if (!waitExit())
        return kNoExitCode;
    DWORD code = kNoExitCode;
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

void ChildProcess::terminate(UINT code) const
{
    if (!m_process.hProcess)
        return;
    TerminateProcess(m_process.hProcess, code);
    waitForHandle(m_process.hProcess, ("the end of terminated " + narrow(m_program)).c_str());
}

bool ChildProcess::waitStarted() const
{
    return waitUntil(
               [this]
               {
                   if (!running())
                       return true;
                   HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, m_process.dwProcessId);
                   if (modules == INVALID_HANDLE_VALUE)
                       return false;
                   MODULEENTRY32W module = {};
                   module.dwSize = sizeof(module);
                   bool ready = Module32FirstW(modules, &module);
                   CloseHandle(modules);
                   return ready;
               },
               ("the start of " + narrow(m_program)).c_str()) &&
           running();
}

namespace
{
DWORD runToTheEnd(const ChildProcess& child, const std::wstring& program)
{
    if (!child.started())
    {
        ADD_FAILURE() << "could not start " << narrow(program) << " (error " << GetLastError() << ")";
        return kNoExitCode;
    }
    return child.exitCode();
}
} // namespace

DWORD runProgram(const std::wstring& program, const std::wstring& arguments, const Environment& environment,
                 const std::wstring& folder)
{
    return runToTheEnd(ChildProcess(program, arguments, environment, folder), program);
}

DWORD runProgram(const std::wstring& program, const WholeCommandLine& commandLine,
                 const Environment& environment, const std::wstring& folder)
{
    return runToTheEnd(ChildProcess(program, commandLine, environment, folder), program);
}

DWORD runSelf(const std::string& gtestFilter, const Environment& environment, const std::wstring& arguments)
{
    std::wstring line = L"--gtest_filter=" + widen(gtestFilter);
    if (!arguments.empty())
        line = arguments + L" " + line;
    return runProgram(selfPath(), line, environment);
}

} // namespace talvotest
