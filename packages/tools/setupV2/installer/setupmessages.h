// The installer's window messages. Always posted, never sent: the workers never touch a window.
#pragma once

#include <windows.h>

enum SetupMessage : UINT
{
    MSG_SETUP_EXIST = WM_USER + 102, // check window: another installer holds the mutex
    MSG_SHOW_MAIN_UI =
        WM_USER + 104, // check window: wParam = new std::wstring (setup path), receiver deletes
    MSG_TALVO_RUNNING = WM_USER + 105,       // main window: the client runs from the install folder
    MSG_DECOMPRESS_PROGRESS = WM_USER + 107, // main window: wParam = item index, lParam = item count
    MSG_DECOMPRESS_FINISH = WM_USER + 108,   // main window: extraction and post-install steps succeeded
    MSG_QUIT_SETUP = WM_USER + 109,          // main window: extraction failed (also after a stop)
    MSG_DECOMPRESS_BEGIN = WM_USER + 110,    // main window: extraction starts
};
