// A recording stand-in of the client's helper programs, used until the shared recorder of testing/recorder is
// part of the build: it appends one JSON line to the file named by TALVO_RECORD_FILE with its program path,
// its raw command line, its current folder and its priority class, then exits 0. With TALVO_RECORD_SLEEP_MS
// it sleeps that long first (a program that keeps running).
#include <windows.h>

#include <string>

namespace
{
std::string utf8(const std::wstring& w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.c_str(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::string jsonString(const std::wstring& w)
{
    std::string out = "\"";
    for (char c : utf8(w))
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    std::string line = "{\"program\":" + jsonString(program) + ",\"commandLine\":" + jsonString(GetCommandLineW()) +
                       ",\"currentDir\":" + jsonString(folder) +
                       ",\"priority\":" + std::to_string(GetPriorityClass(GetCurrentProcess())) + "}\n";
    wchar_t file[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"TALVO_RECORD_FILE", file, MAX_PATH))
    {
        HANDLE f = CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                               nullptr);
        if (f != INVALID_HANDLE_VALUE)
        {
            DWORD n = 0;
            WriteFile(f, line.data(), DWORD(line.size()), &n, nullptr);
            CloseHandle(f);
        }
    }
    wchar_t sleep[16] = {};
    if (GetEnvironmentVariableW(L"TALVO_RECORD_SLEEP_MS", sleep, 16))
        Sleep(DWORD(_wtoi(sleep)));
    return 0;
}
