// Recording stand-in of the installed client's programs (talvorun.exe, installstat.exe, ...): appends one
// JSON line describing how it was started to a record file, then sleeps when told and exits.
//
// Settings, each looked up in order: the section named after this program's file name (lower case, e.g.
// [talvorun.exe]) of "recorder.ini" beside it, the environment, the section [all] of that file:
//   record / TALVO_RECORD_FILE       the record file (required; nothing is recorded without it)
//   delay  / TALVO_RECORD_DELAY_MS   milliseconds to wait before recording (default 0): a program still starting,
//                                    as one may be for a while under Wine on a busy machine
//   sleep  / TALVO_RECORD_SLEEP_MS   milliseconds to sleep after recording (default 0); "forever": until it
//                                    is ended (a test that needs it running while something happens)
//   exit   / TALVO_RECORD_EXIT       the exit code (default 0)
//
// The line (UTF-8): {"name":..., "exe":..., "cmdline":..., "cwd":..., "priority":..., "pid":...}
// with the file name, the full program path, GetCommandLineW() exactly, the current folder, the
// priority class (GetPriorityClass, e.g. 64 for IDLE_PRIORITY_CLASS) and the process id.
#include <windows.h>

#include <cwctype>
#include <string>

namespace
{
std::wstring moduleFolderAndName(std::wstring& name)
{
    wchar_t path[32768];
    DWORD length = GetModuleFileNameW(nullptr, path, 32768);
    std::wstring full(path, length);
    size_t slash = full.find_last_of(L"\\/");
    name = slash == std::wstring::npos ? full : full.substr(slash + 1);
    return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash + 1);
}

std::wstring setting(const std::wstring& ini, const std::wstring& section, const wchar_t* key,
                     const wchar_t* variable)
{
    wchar_t value[32768];
    if (GetPrivateProfileStringW(section.c_str(), key, L"", value, 32768, ini.c_str()) > 0)
        return value;
    DWORD length = GetEnvironmentVariableW(variable, value, 32768);
    if (length > 0 && length < 32768)
        return std::wstring(value, length);
    if (GetPrivateProfileStringW(L"all", key, L"", value, 32768, ini.c_str()) > 0)
        return value;
    return std::wstring();
}

std::string jsonString(const std::wstring& text)
{
    std::wstring escaped = L"\"";
    for (wchar_t c : text)
    {
        if (c == L'"' || c == L'\\')
        {
            escaped += L'\\';
            escaped += c;
        }
        else if (c < 0x20)
        {
            wchar_t code[8];
            wsprintfW(code, L"\\u%04x", (unsigned)c);
            escaped += code;
        }
        else
            escaped += c;
    }
    escaped += L'"';
    int size =
        WideCharToMultiByte(CP_UTF8, 0, escaped.data(), (int)escaped.size(), nullptr, 0, nullptr, nullptr);
    std::string out((size_t)size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, escaped.data(), (int)escaped.size(), &out[0], size, nullptr, nullptr);
    return out;
}

void appendRecord(const std::wstring& file, const std::string& line)
{
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        HANDLE handle = CreateFileW(file.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
        {
            DWORD written = 0;
            WriteFile(handle, line.data(), (DWORD)line.size(), &written, nullptr);
            CloseHandle(handle);
            return;
        }
        Sleep(20);
    }
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    std::wstring name;
    std::wstring folder = moduleFolderAndName(name);
    std::wstring section = name;
    for (wchar_t& c : section)
        c = (wchar_t)towlower(c);
    std::wstring ini = folder + L"recorder.ini";

    std::wstring recordFile = setting(ini, section, L"record", L"TALVO_RECORD_FILE");
    const std::wstring sleepSetting = setting(ini, section, L"sleep", L"TALVO_RECORD_SLEEP_MS");
    const bool forever = sleepSetting == L"forever";
    int sleepMs = _wtoi(sleepSetting.c_str());
    int exitCode = _wtoi(setting(ini, section, L"exit", L"TALVO_RECORD_EXIT").c_str());
    const int delayMs = _wtoi(setting(ini, section, L"delay", L"TALVO_RECORD_DELAY_MS").c_str());

    if (delayMs > 0)
        Sleep((DWORD)delayMs);
    if (!recordFile.empty())
    {
        wchar_t cwd[32768];
        DWORD cwdLength = GetCurrentDirectoryW(32768, cwd);
        std::string line = "{\"name\":" + jsonString(name) + ",\"exe\":" + jsonString(folder + name) +
                           ",\"cmdline\":" + jsonString(GetCommandLineW()) +
                           ",\"cwd\":" + jsonString(std::wstring(cwd, cwdLength)) +
                           ",\"priority\":" + std::to_string(GetPriorityClass(GetCurrentProcess())) +
                           ",\"pid\":" + std::to_string(GetCurrentProcessId()) + "}\n";
        appendRecord(recordFile, line);
    }
    if (forever)
        Sleep(INFINITE);
    else if (sleepMs > 0)
        Sleep((DWORD)sleepMs);
    return exitCode;
}
