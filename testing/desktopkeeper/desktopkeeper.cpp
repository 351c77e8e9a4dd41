// Keeps the desktop of a test prefix up for as long as the prefix's Wine server runs.
//
// Wine starts the desktop process (explorer.exe /desktop) on demand, when a program first needs the desktop, and
// gives it ten seconds to get ready; a program whose desktop comes later than that, as it can on a loaded
// machine, gets no window at all ("no driver could be loaded") and runs on without one. The desktop also closes
// a second after the last program using it has ended, so every program started after a pause in a test began
// that race again. This program starts the desktop process itself and waits for it with no such limit, then
// stays on as a user of the desktop, with no window, until the server ends it. It must not take the desktop
// window itself before the desktop process has made it: Wine then makes a bare one, without the display driver
// the desktop process sets up, and every program of the prefix gets no window. It writes one line to its output:
// "ready" once the desktop is up, or why not (and then ends with 1).
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace
{
// A generous limit still: a desktop that takes this long is broken, not slow.
constexpr DWORD kDesktopWaitMs = 120000;
// How often the desktop's windows are looked at while the desktop process starts (it announces nothing).
constexpr DWORD kLookMs = 50;

BOOL CALLBACK findTray(HWND window, LPARAM found)
{
    wchar_t name[32] = {};
    if (GetClassNameW(window, name, 32) && lstrcmpW(name, L"Shell_TrayWnd") == 0)
    {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

// The desktop process makes its tray window last, once the desktop and its display driver are set up. The
// desktop's windows are listed without taking the desktop window (which would make a bare one).
bool desktopReady()
{
    bool found = false;
    EnumDesktopWindows(GetThreadDesktop(GetCurrentThreadId()), findTray, reinterpret_cast<LPARAM>(&found));
    return found;
}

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
        // The error tells a server shutting down (1115) from a process that could not be made.
        char line[80];
        std::snprintf(line, sizeof(line), "explorer.exe /desktop did not start (error %lu)\n", GetLastError());
        say(line);
        return 1;
    }
    CloseHandle(process.hThread);
    // A desktop process that ends found a desktop that another one keeps: that one may still be starting.
    const DWORD start = GetTickCount();
    bool ready = desktopReady();
    while (!ready && GetTickCount() - start < kDesktopWaitMs)
    {
        WaitForSingleObject(process.hProcess, kLookMs);
        ready = desktopReady();
    }
    CloseHandle(process.hProcess);
    if (!ready)
    {
        say("the desktop process did not get ready\n");
        return 1;
    }
    // Taking the desktop window now finds the desktop process's.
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
