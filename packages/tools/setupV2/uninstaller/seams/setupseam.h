// The few setup-library services the uninstaller and the runtime-assembly installation use, in the form the
// shared setup library offers them. This small stand-in serves until that library is part of the build.
#pragma once

#include <windows.h>

#include <string>

void setupLog(const wchar_t* format, ...);
void setupLogSetFileName(const wchar_t* name);
std::wstring formatString(const wchar_t* format, ...);

// A worker thread: `execute` is the body; the body polls `m_stop`. Owned by the object that creates it.
class CThreadBase
{
public:
    CThreadBase() = default;
    virtual ~CThreadBase() { stop(); }
    CThreadBase(const CThreadBase&) = delete;
    CThreadBase& operator=(const CThreadBase&) = delete;

    bool startThread();
    void launch(bool onThread);
    void join();
    BOOL stop();
    bool isAlive() const;

protected:
    virtual unsigned execute() = 0;

    HANDLE m_thread = nullptr;
    volatile BYTE m_stop = 0;
    unsigned m_threadId = 0;

private:
    static unsigned __stdcall threadProc(void* self);
};

void runExeFile(const std::wstring& program, const std::wstring& params, bool wait, DWORD creationFlags);
std::wstring getAppDataPath();
void deleteDirectoryContents(const std::wstring& folder);
