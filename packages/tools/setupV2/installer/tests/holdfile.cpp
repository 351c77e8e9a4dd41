// holdfile PATH READY: holds PATH open for reading with read sharing only (it can be neither written, moved nor
// deleted meanwhile), writes the file READY, and keeps it so until it is ended (at most two minutes).
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    HANDLE held = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return 1;
    HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(ready);
    Sleep(120000);
    CloseHandle(held);
    return 0;
}
