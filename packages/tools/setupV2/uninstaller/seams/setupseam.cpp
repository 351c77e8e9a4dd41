#include "setupseam.h"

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

unsigned __stdcall CThreadBase::threadProc(void* self)
{
    return self ? static_cast<CThreadBase*>(self)->execute() : unsigned(-1);
}

bool CThreadBase::startThread()
{
    m_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CThreadBase::threadProc, this, 0, &m_threadId));
    return m_thread != nullptr;
}

void CThreadBase::launch(bool onThread)
{
    if (onThread)
        startThread();
    else
        execute();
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
        m_stop = 1;
        join();
        result = CloseHandle(m_thread);
    }
    m_thread = nullptr;
    m_threadId = 0;
    m_stop = 0;
    return result;
}

bool CThreadBase::isAlive() const
{
    return m_thread && WaitForSingleObject(m_thread, 0) == WAIT_TIMEOUT;
}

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
    if (wait && WaitForSingleObject(process.hProcess, 10000) == WAIT_TIMEOUT)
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

void deleteDirectoryContents(const std::wstring& folder)
{
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW((folder + L"\\*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        std::wstring path = folder + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        {
            // A link is removed as a link; its target is never entered.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryW(path.c_str());
            else
                DeleteFileW(path.c_str());
        }
        else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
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
