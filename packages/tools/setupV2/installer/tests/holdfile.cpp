// holdfile PATH READY: holds PATH open for reading with read sharing only (it can be neither written, moved nor
// deleted meanwhile), writes the file READY, and keeps it so until it is ended: it never exits by itself, so a
// test that finds it still running knows the file was held all along.
// holdfile -lock READY: holds the setup programs' shared lock the same way.
// holdfile -write PATH READY: holds PATH open for writing, sharing everything (as a program that keeps a file
// open to change it): it can still be deleted, but not read by a program that shares no writing.
#include "setuplock.h"

#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    HANDLE held = nullptr;
    if (wcscmp(argv[1], L"-lock") == 0)
    {
        if (!setuplock::take())
            return 1;
    }
    else if (wcscmp(argv[1], L"-write") == 0)
    {
        if (argc < 4 || (held = CreateFileW(argv[2], GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, 0, nullptr)) == INVALID_HANDLE_VALUE)
            return 1;
        ++argv;
    }
    else if ((held = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) ==
             INVALID_HANDLE_VALUE)
        return 1;
    HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(ready);
    Sleep(INFINITE);
    return 0;
}
