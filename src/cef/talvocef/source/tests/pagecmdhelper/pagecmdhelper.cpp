// A program for the machine-reaching page commands' tests: appends its own path and command line to the file
// named by PAGECMDHELPER_STARTED (so a test knows whether it was started, under whatever name), writes the
// folder it was started in into the file named by its first argument, then waits to be ended.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    wchar_t record[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"PAGECMDHELPER_STARTED", record, MAX_PATH) - 1u < MAX_PATH - 1u)
        if (FILE* out = _wfopen(record, L"ab"))
        {
            wchar_t self[MAX_PATH] = {};
            GetModuleFileNameW(nullptr, self, MAX_PATH);
            fwprintf(out, L"%ls|%ls\n", self, GetCommandLineW());
            fclose(out);
        }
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
