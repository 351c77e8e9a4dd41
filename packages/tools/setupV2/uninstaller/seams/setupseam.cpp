#include "runexefile.h"
#include "setuplog.h"
#include "setuppaths.h"
#include "threadbase.h"

extern "C" {
#include "Md5.h"
}

#include <process.h>
#include <shlobj.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>

namespace
{

std::wstring vformat(const wchar_t* format, va_list args)
{
    wchar_t buffer[2048] = {};
    _vsnwprintf(buffer, 2047, format, args);
    return buffer;
}

struct SeamLog
{
    std::wstring folder;
    std::wstring name = L"setupV2.log";
    HANDLE file = INVALID_HANDLE_VALUE;

    SeamLog()
    {
        wchar_t appData[MAX_PATH] = {};
        SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
        folder = std::wstring(appData) + L"\\kestrova\\talvo\\setup\\";
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    }
    ~SeamLog()
    {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    bool open()
    {
        if (file != INVALID_HANDLE_VALUE)
            return true;
        file = CreateFileW((folder + name).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        LARGE_INTEGER size = {};
        GetFileSizeEx(file, &size);
        if (size.QuadPart == 0)
        {
            DWORD written = 0;
            WriteFile(file, "\xFF\xFE", 2, &written, nullptr);
        }
        return true;
    }
    void write(const std::wstring& message)
    {
        SYSTEMTIME t = {};
        GetLocalTime(&t);
        wchar_t line[2048 + 32] = {};
        _snwprintf(line, 2048 + 31, L"[%4d-%.2d-%.2d %.2d:%.2d:%.2d] %ls\r\n", t.wYear, t.wMonth, t.wDay, t.wHour,
                   t.wMinute, t.wSecond, message.c_str());
        if (!open())
            return;
        DWORD written = 0;
        WriteFile(file, line, DWORD(wcslen(line) * sizeof(wchar_t)), &written, nullptr);
    }
};

SeamLog& seamLog()
{
    static SeamLog log;
    return log;
}

} // namespace

void setupLog(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring message = vformat(format, args);
    va_end(args);
    seamLog().write(message);
}

void setupLogSetFileName(const wchar_t* name)
{
    if (seamLog().file == INVALID_HANDLE_VALUE)
        seamLog().name = name;
}

std::wstring formatString(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring text = vformat(format, args);
    va_end(args);
    return text;
}

CThreadBase::~CThreadBase() { stop(); }

unsigned __stdcall CThreadBase::threadProc(void* self)
{
    if (!self)
        return unsigned(-1);
    static_cast<CThreadBase*>(self)->execute();
    return 0;
}

bool CThreadBase::startThread()
{
    m_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CThreadBase::threadProc, this, 0, &m_threadId));
    return m_thread != nullptr;
}

bool CThreadBase::launch(bool onThread)
{
    if (onThread)
        return startThread();
    execute();
    return true;
}

void CThreadBase::join()
{
    if (m_thread)
        WaitForSingleObject(m_thread, INFINITE);
}

BOOL CThreadBase::stop()
{
    BOOL result = FALSE;
    if (m_thread)
    {
        m_stop = true;
        join();
        result = CloseHandle(m_thread);
    }
    m_thread = nullptr;
    m_threadId = 0;
    m_stop = false;
    return result;
}

bool CThreadBase::isRunning() const { return m_thread && WaitForSingleObject(m_thread, 0) == WAIT_TIMEOUT; }

void runExeFile(const std::wstring& program, const std::wstring& params, bool wait, DWORD creationFlags)
{
    wchar_t commandLine[4096] = {};
    wcsncpy(commandLine, params.c_str(), 4095);
    setupLog(L"runExeFile, CreateProcess %ls, params is %ls, isWait: %d .", program.c_str(), params.c_str(), wait);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), commandLine, nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr,
                        &startup, &process))
    {
        setupLog(L"runExeFile,Error in CreateProcess %ls, last error is %d.", program.c_str(), int(GetLastError()));
        return;
    }
    if (wait && WaitForSingleObject(process.hProcess, kRunExeWaitMs) == WAIT_TIMEOUT)
        setupLog(L"runExeFile, WaitForSingleObject timeout.");
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

std::wstring getAppDataPath()
{
    wchar_t appData[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
    std::wstring path = std::wstring(appData) + L"\\kestrova\\talvo\\";
    SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    return path;
}

std::wstring normalizePath(const std::wstring& path)
{
    std::wstring text;
    for (wchar_t c : path)
    {
        if (c == L'/')
            c = L'\\';
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
        if (c == L'\\' && !text.empty() && text.back() == L'\\')
            continue;
        text += c;
    }
    while (!text.empty() && text.front() == L'\\')
        text.erase(text.begin());
    while (!text.empty() && text.back() == L'\\')
        text.pop_back();
    return text;
}

std::wstring getPathKey(const std::wstring& installPath)
{
    std::wstring normal = normalizePath(installPath);
    int length = WideCharToMultiByte(CP_ACP, 0, normal.c_str(), int(normal.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, normal.c_str(), int(normal.size()), bytes.data(), length, nullptr, nullptr);
    if (bytes.empty())
        return std::wstring();
    CMd5 md5;
    Md5_Init(&md5);
    Md5_Update(&md5, reinterpret_cast<const Byte*>(bytes.data()), bytes.size());
    Byte digest[MD5_DIGEST_SIZE];
    Md5_Final(&md5, digest);
    std::wstring key;
    for (Byte b : digest)
    {
        wchar_t hex[4] = {};
        swprintf(hex, 4, L"%02x", unsigned(b));
        key += hex;
    }
    return key;
}

std::wstring getSetupDataPath(const std::wstring& installPath)
{
    std::wstring path = getAppDataPath() + L"setup\\" + getPathKey(installPath) + L"\\";
    SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    return path;
}

namespace
{

std::wstring folderKey(const std::wstring& path)
{
    wchar_t full[MAX_PATH] = {};
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return normalizePath(length && length < MAX_PATH ? std::wstring(full) : path);
}

std::wstring specialFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, path)) ? std::wstring(path) : std::wstring();
}

std::wstring parentKey(const std::wstring& key)
{
    size_t slash = key.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : key.substr(0, slash);
}

} // namespace

bool isProtectedFolder(const std::wstring& path)
{
    std::wstring key = folderKey(path);
    if (key.size() <= 3)
        return true;
    for (int csidl : {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86,
                      CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_PROFILE})
    {
        std::wstring folder = specialFolder(csidl);
        if (!folder.empty() && folderKey(folder) == key)
            return true;
    }
    for (const wchar_t* name : {L"ProgramW6432", L"ProgramFiles", L"ProgramFiles(x86)", L"SystemRoot", L"windir"})
    {
        wchar_t value[MAX_PATH] = {};
        DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
        if (length && length < MAX_PATH && folderKey(value) == key)
            return true;
    }
    std::wstring profiles = parentKey(folderKey(specialFolder(CSIDL_PROFILE)));
    return !profiles.empty() && (key == profiles || parentKey(key) == profiles);
}

void deleteDirectoryContents(const std::wstring& folder)
{
    std::wstring base = folder;
    while (base.size() > 3 && base.back() == L'\\')
        base.pop_back();
    if (base.empty())
        return;
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW((base + L"\\*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        std::wstring name = entry.cFileName;
        if (name == L"." || name == L".." || (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue; // a link stays: its target is never entered
        std::wstring path = base + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            deleteDirectoryContents(path);
            RemoveDirectoryW(path.c_str());
        }
        else
        {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}
