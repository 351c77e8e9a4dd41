// The host program as a client starts it: with the SDK's token switch on its command line.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class HostProcess
{
public:
    HostProcess() = default;
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // Starts `exe` with a fresh random token switch (unless withToken is false) followed by `args`.
    bool start(const std::wstring& exe, const std::wstring& args, bool withToken = true);
    DWORD pid() const { return m_pid; }
    HANDLE handle() const { return m_process; }
    const uint8_t* token() const { return m_token; }
    const std::wstring& commandLine() const { return m_commandLine; }
    // Waits for the end of the process; false on time-out.
    bool waitExit(DWORD timeoutMs, DWORD& exitCode);
    bool running() const;
    void terminate();
    const std::string& error() const { return m_error; }

private:
    HANDLE m_process = nullptr;
    DWORD m_pid = 0;
    uint8_t m_token[16] = {};
    std::wstring m_commandLine;
    std::string m_error;
};
