// Test helper: a program started for a test (with extra environment variables), ended at the test's end.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <utility>
#include <vector>

class TestProcess
{
public:
    TestProcess(const std::wstring& program, const std::wstring& commandLine = L"",
                const std::vector<std::pair<std::wstring, std::wstring>>& environment = {})
    {
        std::vector<std::pair<std::wstring, std::wstring>> saved;
        for (const auto& [name, value] : environment)
        {
            wchar_t old[1024] = {};
            DWORD length = GetEnvironmentVariableW(name.c_str(), old, 1024);
            saved.emplace_back(name, length ? std::wstring(old) : std::wstring(L"\x1"));
            SetEnvironmentVariableW(name.c_str(), value.c_str());
        }
        std::wstring line = L"\"" + program + L"\" " + commandLine;
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &m_process))
            CloseHandle(m_process.hThread);
        for (const auto& [name, value] : saved)
            SetEnvironmentVariableW(name.c_str(), value == L"\x1" ? nullptr : value.c_str());
        waitForModules();
    }
    ~TestProcess()
    {
        if (m_process.hProcess)
        {
            if (running())
                TerminateProcess(m_process.hProcess, 0);
            WaitForSingleObject(m_process.hProcess, 5000);
            CloseHandle(m_process.hProcess);
        }
    }
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    bool started() const { return m_process.hProcess != nullptr; }
    DWORD id() const { return m_process.dwProcessId; }
    bool running() const
    {
        return m_process.hProcess && WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT;
    }
    bool waitExit(DWORD ms) const
    {
        return m_process.hProcess && WaitForSingleObject(m_process.hProcess, ms) == 0;
    }
    void end() const
    {
        if (running())
            TerminateProcess(m_process.hProcess, 0);
        WaitForSingleObject(m_process.hProcess, 5000);
    }

private:
    // A process just started cannot be told by its modules yet: wait until its program shows.
    void waitForModules() const
    {
        for (int i = 0; i < 500 && running(); ++i)
        {
            HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, m_process.dwProcessId);
            if (modules != INVALID_HANDLE_VALUE)
            {
                MODULEENTRY32W module = {};
                module.dwSize = sizeof(module);
                bool ready = Module32FirstW(modules, &module);
                CloseHandle(modules);
                if (ready)
                    return;
            }
            Sleep(10);
        }
    }

    PROCESS_INFORMATION m_process = {};
};

// The folder of the client stand-ins (Talvo.exe and the recording helper programs), from the environment.
inline std::wstring standinFolder()
{
    wchar_t folder[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TALVO_STANDIN_BIN", folder, MAX_PATH);
    return folder;
}
