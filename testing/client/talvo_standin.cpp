// Stand-in of the installed client's main program (Talvo.exe): a top-level window of the client's main window
// class that quits when asked with WM_APP + 601, as the client does. Started with "-ignorequit" (or with
// TALVO_STANDIN_IGNORE_QUIT=1 in its environment) it ignores the request, as a hung client would.
// When TALVO_STANDIN_READY names a file, the file is written once the window exists.
#include <windows.h>

#include <cwchar>

namespace
{
const wchar_t* const kClass = L"KESTROVA SPEAK MAIN FRAME | A73F0E52-1B9C-4D86-B5E4-2C8D07F19A3B";
constexpr UINT kQuitMessage = WM_APP + 601;
bool g_ignoreQuit = false;

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kQuitMessage && !g_ignoreQuit)
    {
        DestroyWindow(hwnd);
        return 0;
    }
    if (message == WM_DESTROY)
    {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int)
{
    wchar_t env[8] = {};
    g_ignoreQuit = wcsstr(commandLine, L"-ignorequit") != nullptr ||
                   (GetEnvironmentVariableW(L"TALVO_STANDIN_IGNORE_QUIT", env, 8) && env[0] == L'1');
    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, kClass, L"Talvo", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                instance, nullptr);
    if (!hwnd)
        return 1;
    wchar_t ready[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"TALVO_STANDIN_READY", ready, MAX_PATH))
    {
        HANDLE f = CreateFileW(ready, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE)
        {
            DWORD n = 0;
            char text[32];
            int len = wsprintfA(text, "%lu\n", GetCurrentProcessId());
            WriteFile(f, text, DWORD(len), &n, nullptr);
            CloseHandle(f);
        }
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
