// The control pipe: when TALVO_CEF_CONTROL names it, the browser process serves \\.\pipe\NAME; each
// connection sends one line (a page-side action, see controlCommand) and reads one answer line.
#include "channel.h"
#include "include/cef_task.h"
#include "standin.h"

#include <windows.h>

#include <memory>

namespace cefstandin
{
std::string controlCommand(const std::string& line);

namespace
{
HANDLE newInstance(const std::wstring& name)
{
    return CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                            PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
}

DWORD WINAPI serve(void* arg)
{
    std::unique_ptr<std::wstring> name(static_cast<std::wstring*>(arg));
    HANDLE next = newInstance(*name);
    for (;;)
    {
        HANDLE pipe = next;
        if (pipe == INVALID_HANDLE_VALUE)
            return 1;
        bool connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
        // The next instance exists before this one is served, so a client never finds the name missing.
        next = newInstance(*name);
        if (connected)
        {
            std::string line;
            char c;
            DWORD got = 0;
            while (line.size() < 65536 && ReadFile(pipe, &c, 1, &got, nullptr) && got == 1 && c != '\n')
                line += c;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            auto answer = std::make_shared<std::string>("not running");
            HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            if (CefPostTask(TID_UI, CefCreateClosureTask([line, answer, done] {
                    *answer = controlCommand(line);
                    SetEvent(done);
                })))
                WaitForSingleObject(done, INFINITE);
            CloseHandle(done);
            journal("Control " + line + " -> " + *answer);
            std::string reply = *answer + "\n";
            DWORD written = 0;
            WriteFile(pipe, reply.data(), (DWORD)reply.size(), &written, nullptr);
            FlushFileBuffers(pipe);
        }
        DisconnectNamedPipe(pipe);
        CloseHandle(pipe);
    }
}
} // namespace

void startControlPipe()
{
    wchar_t name[200];
    DWORD n = GetEnvironmentVariableW(L"TALVO_CEF_CONTROL", name, 200);
    if (n == 0 || n >= 200)
        return;
    HANDLE t = CreateThread(nullptr, 0, serve, new std::wstring(std::wstring(L"\\\\.\\pipe\\") + name), 0, nullptr);
    if (t)
        CloseHandle(t);
}
} // namespace cefstandin
