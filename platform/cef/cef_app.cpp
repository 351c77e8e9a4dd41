// The message loop: the main thread's Win32 loop, which also runs windowless timers and posted messages.
#include "include/cef_app.h"

#include <windows.h>

void CefRunMessageLoop()
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void CefQuitMessageLoop()
{
    PostQuitMessage(0);
}
