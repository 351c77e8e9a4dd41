// A program for the machine-reaching page commands' tests: writes the folder it was started in into the file
// named by its first argument, then waits to be ended.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc > 1)
    {
        wchar_t folder[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, folder);
        wchar_t temp[MAX_PATH + 8];
        swprintf(temp, MAX_PATH + 8, L"%ls.tmp", argv[1]);
        if (FILE* out = _wfopen(temp, L"wb"))
        {
            fwrite(folder, sizeof(wchar_t), wcslen(folder), out);
            fclose(out);
            MoveFileW(temp, argv[1]); // the file appears whole
        }
    }
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WaitForSingleObject(never, INFINITE);
    return 0;
}
