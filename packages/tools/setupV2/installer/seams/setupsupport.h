// Interim stand-ins of the setup support library and the few framework pieces the silent install needs
// (setup log, worker threads, process launching, paths and the per-install folders, MD5, URL encoding,
// the blocking HTTP GET, the XML reader, the argument list and the application object).
//
// They follow the documented behaviour of those pieces closely enough for the installer to run end to end,
// and are replaced by the real library once it is merged: nothing outside this folder may depend on more
// than the names declared here.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// ---- Setup log ------------------------------------------------------------------------------------
// One UTF-16LE file in the setup folder; opened for appending on the first line; every line ends CR LF.
void setupLogSetFileName(const wchar_t* name);
void setupLog(const wchar_t* format, ...);
std::wstring formatString(const wchar_t* format, ...);

// ---- Worker threads and process launching ---------------------------------------------------------
class CThreadBase
{
public:
    CThreadBase();
    virtual ~CThreadBase();
    virtual void execute() = 0;

    bool startThread();
    void launch(bool onThread);
    void join();
    BOOL stop();

protected:
    HANDLE m_thread;
    volatile BYTE m_stopFlag;
    unsigned m_threadId;
    CThreadBase* m_self;

private:
    static unsigned __stdcall threadProc(void* param);
};

void runExeFile(const std::wstring& program, const std::wstring& parameters, bool wait, DWORD creationFlags);

// ---- Paths, folders and system utilities ----------------------------------------------------------
std::wstring getAppDataPath();
std::wstring normalizePath(const std::wstring& path);
std::wstring getPathKey(const std::wstring& path);
std::wstring getSetupDataPath(const std::wstring& installPath);
std::wstring getUpdateCachePath(const std::wstring& installPath);
bool isValidInstallPath(const std::wstring& path);
void trimBlanks(std::wstring& text);
void deleteDirectoryContents(const std::wstring& folder);
int renameFile(const std::wstring& from, const std::wstring& to);
HWND findWindowByProcess(DWORD processId, const wchar_t* className);
std::string getMacAddress();
std::wstring urlEncode(const std::wstring& text);
std::string md5Hex(const void* bytes, size_t count);
std::string unicodeToMultiByte(const wchar_t* text, int length, UINT codePage);

// ---- HTTP --------------------------------------------------------------------------------------------
class CSyncHttpSock
{
public:
    CSyncHttpSock() = default;
    // Blocking request; GET without a body. The answer is read and dropped.
    bool Send(const std::wstring& url, const char* body, int bodyLength);
};

// ---- XML reader ---------------------------------------------------------------------------------------
// A lenient reader: Load indexes the elements; FindElement walks the current level from the last match on.
class CXmlReader
{
public:
    bool Load(const std::wstring& path);
    bool FindElement(const wchar_t* name);
    bool EnterElement();
    bool LeaveElement();
    std::wstring GetAttribute(const wchar_t* name) const;

private:
    struct Element
    {
        std::wstring name;
        std::vector<std::pair<std::wstring, std::wstring>> attributes;
        int parent = -1;
    };
    bool parse(const std::wstring& text);
    std::vector<Element> m_elements;
    int m_parent = -1;  // the element whose children are the current level (-1: the document)
    int m_current = -1; // the last element found at the current level
    std::vector<std::pair<int, int>> m_stack;
};

// ---- Argument list ------------------------------------------------------------------------------------
class ZuArgumentList
{
public:
    explicit ZuArgumentList(const std::wstring& text);
    int indexOf(const std::wstring& key) const;
    bool contains(const std::wstring& key) const { return indexOf(key) != -1; }
    const std::wstring& valueOf(const std::wstring& key, const std::wstring& defaultValue) const;
    const std::vector<std::wstring>& tokens() const { return m_tokens; }

private:
    std::vector<std::wstring> m_tokens;
};

// ---- Application object ------------------------------------------------------------------------------
// Runs the message loop while windows are open; with none open, exec answers 0 at once.
class ZuApplication
{
public:
    ZuApplication();
    ~ZuApplication();
    static ZuApplication* instance();
    int exec();
    int windowCount() const { return m_windows; }

private:
    int m_windows = 0;
};
