// Keeps the desktop of a test prefix up for as long as the prefix's Wine server runs.
//
// Wine starts the desktop process (explorer.exe /desktop) on demand, when a program first needs the desktop, and
// gives it ten seconds to get ready; a program whose desktop comes later than that, as it can on a loaded
// machine, gets no window at all ("no driver could be loaded") and runs on without one. The desktop also closes
// a second after the last program using it has ended, so every program started after a pause in a test began
// that race again. This program starts the desktop process itself and waits for it with no such limit, then
// stays on as a user of the desktop, with no window, until the server ends it. It writes one line to its output:
// "ready" once the desktop is up, or why not (and then ends with 1).
#include <windows.h>

#include <cstring>

namespace
{
// A generous limit still: a desktop that takes this long is broken, not slow.
constexpr DWORD kDesktopWaitMs = 120000;

void say(const char* line)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t command[] = L"C:\\windows\\system32\\explorer.exe /desktop";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    {
        say("explorer.exe /desktop did not start\n");
        return 1;
    }
    CloseHandle(process.hThread);
    // The desktop process waits for input once its desktop window exists. One that ends at once found a desktop
    // that another already keeps, which is as good.
    const DWORD idle = WaitForInputIdle(process.hProcess, kDesktopWaitMs);
    CloseHandle(process.hProcess);
    if (idle == WAIT_TIMEOUT)
    {
        say("the desktop process did not get ready\n");
        return 1;
    }
    // Now the desktop is there, taking it makes this thread one of its users.
    if (!GetDesktopWindow())
    {
        say("no desktop window\n");
        return 1;
    }
    say("ready\n");
    // No window and no message ever comes: this waits until the server ends the process.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
