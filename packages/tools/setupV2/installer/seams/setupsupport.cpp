// Interim stand-ins of the setup support library and framework pieces: see setupsupport.h.
#include "setupsupport.h"

#include <process.h>
#include <shlobj.h>
#include <wininet.h>

#include <cstdarg>
#include <cstdio>
#include <cwctype>

extern "C" {
#include "Md5.h"
}

// ---- Setup log ------------------------------------------------------------------------------------
namespace
{
struct SetupLogFile
{
    std::wstring folder;
    std::wstring name = L"setupV2.log";
    HANDLE file = INVALID_HANDLE_VALUE;
    SetupLogFile()
    {
        wchar_t appData[MAX_PATH] = {};
        SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
        folder = std::wstring(appData) + L"\\kestrova\\talvo\\setup\\";
        SHCreateDirectory(nullptr, folder.c_str());
    }
    ~SetupLogFile()
    {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    bool open()
    {
        if (file != INVALID_HANDLE_VALUE)
            return true;
        std::wstring path = folder + name;
        file = CreateFileW(path.c_str(), FILE_APPEND_DATA | GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        LARGE_INTEGER size{};
        GetFileSizeEx(file, &size);
        if (size.QuadPart == 0 || size.QuadPart > 1048576)
        {
            CloseHandle(file);
            file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD n = 0;
            WriteFile(file, "\xFF\xFE", 2, &n, nullptr);
            CloseHandle(file);
            file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        }
        return file != INVALID_HANDLE_VALUE;
    }
};

SetupLogFile& logFile()
{
    static SetupLogFile f;
    return f;
}

std::wstring vformat(const wchar_t* format, va_list args)
{
    wchar_t buffer[2048] = {};
    _vsnwprintf(buffer, 2047, format, args);
    return buffer;
}
} // namespace

void setupLogSetFileName(const wchar_t* name)
{
    logFile().name = name;
}

std::wstring formatString(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring s = vformat(format, args);
    va_end(args);
    return s;
}

void setupLog(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring message = vformat(format, args);
    va_end(args);
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t stamp[64];
    swprintf(stamp, 64, L"[%4d-%.2d-%.2d %.2d:%.2d:%.2d] ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond);
    std::wstring line = stamp + message + L"\r\n";
    if (!logFile().open())
        return;
    DWORD n = 0;
    WriteFile(logFile().file, line.data(), DWORD(line.size() * sizeof(wchar_t)), &n, nullptr);
}

// ---- Worker threads and process launching ---------------------------------------------------------
CThreadBase::CThreadBase() : m_thread(nullptr), m_stopFlag(0), m_threadId(0), m_self(this) {}

CThreadBase::~CThreadBase()
{
    stop();
}

unsigned __stdcall CThreadBase::threadProc(void* param)
{
    CThreadBase* self = param ? *static_cast<CThreadBase**>(param) : nullptr;
    if (!self)
        return unsigned(-1);
    self->execute();
    return 0;
}

bool CThreadBase::startThread()
{
    m_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, threadProc, &m_self, 0, &m_threadId));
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
        m_stopFlag = 1;
        join();
        result = CloseHandle(m_thread);
    }
    m_thread = nullptr;
    m_threadId = 0;
    m_stopFlag = 0;
    return result;
}

void runExeFile(const std::wstring& program, const std::wstring& parameters, bool wait, DWORD creationFlags)
{
    std::vector<wchar_t> commandLine(4096, 0);
    wcsncpy(commandLine.data(), parameters.c_str(), 4095);
    setupLog(L"runExeFile, CreateProcess %s, params is %s, isWait: %d .", program.c_str(), parameters.c_str(),
             int(wait));
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr,
                       &si, &pi))
    {
        if (wait && WaitForSingleObject(pi.hProcess, 10000) == WAIT_TIMEOUT)
            setupLog(L"runExeFile, WaitForSingleObject timeout.");
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    else
    {
        setupLog(L"runExeFile,Error in CreateProcess %s, last error is %d.", program.c_str(), int(GetLastError()));
    }
}

// ---- Paths, folders and system utilities ----------------------------------------------------------
std::wstring getAppDataPath()
{
    wchar_t appData[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
    std::wstring path = std::wstring(appData) + L"\\kestrova\\talvo\\";
    SHCreateDirectory(nullptr, path.c_str());
    return path;
}

std::wstring normalizePath(const std::wstring& path)
{
    std::wstring s = path;
    for (auto& c : s)
    {
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
        if (c == L'/')
            c = L'\\';
    }
    size_t pos;
    while ((pos = s.find(L"\\\\")) != std::wstring::npos)
        s.erase(pos, 1);
    while (!s.empty() && s.front() == L'\\')
        s.erase(0, 1);
    while (!s.empty() && s.back() == L'\\')
        s.pop_back();
    return s;
}

std::string unicodeToMultiByte(const wchar_t* text, int length, UINT codePage)
{
    if (!text || (length < 0 && length != -1))
        return {};
    int n = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, text, length, out.data(), n, nullptr, nullptr);
    if (length == -1 && !out.empty())
        out.pop_back();
    return out;
}

std::string md5Hex(const void* bytes, size_t count)
{
    if (!count)
        return {};
    CMd5 md5;
    Md5_Init(&md5);
    Md5_Update(&md5, static_cast<const Byte*>(bytes), count);
    Byte digest[MD5_DIGEST_SIZE];
    Md5_Final(&md5, digest);
    std::string hex;
    char two[3];
    for (Byte b : digest)
    {
        snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

std::wstring getPathKey(const std::wstring& path)
{
    std::wstring normal = normalizePath(path);
    std::string ansi = unicodeToMultiByte(normal.c_str(), -1, CP_ACP);
    std::string hex = md5Hex(ansi.data(), ansi.size());
    return std::wstring(hex.begin(), hex.end());
}

std::wstring getSetupDataPath(const std::wstring& installPath)
{
    std::wstring path = getAppDataPath() + L"setup\\" + getPathKey(installPath) + L"\\";
    SHCreateDirectory(nullptr, path.c_str());
    return path;
}

std::wstring getUpdateCachePath(const std::wstring& installPath)
{
    return getAppDataPath() + L"update\\" + getPathKey(installPath) + L"\\";
}

void trimBlanks(std::wstring& text)
{
    size_t b = text.find_first_not_of(L' ');
    if (b == std::wstring::npos)
    {
        text.clear();
        return;
    }
    size_t e = text.find_last_not_of(L' ');
    text = text.substr(b, e - b + 1);
}

bool isValidInstallPath(const std::wstring& path)
{
    std::wstring normal = normalizePath(path);
    trimBlanks(normal);
    std::wstring root = normal.substr(0, 3);
    ULARGE_INTEGER a, b, c;
    if (!GetDiskFreeSpaceExW(root.c_str(), &a, &b, &c))
        return false;
    if (normal.size() <= 3)
        return true;
    std::wstring rest = normal.substr(3);
    trimBlanks(rest);
    if (rest.find_first_of(L"/:*?\"<>|") != std::wstring::npos)
        return false;
    size_t start = 0, pos;
    while ((pos = rest.find(L'\\', start)) != std::wstring::npos)
    {
        std::wstring component = rest.substr(start, pos - start);
        trimBlanks(component);
        if (component.empty())
            return false;
        start = pos + 1;
    }
    return true;
}

void deleteDirectoryContents(const std::wstring& folder)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*.*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do
    {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..")
            continue;
        std::wstring full = folder + L"\\" + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            // A folder link is removed as a link; what it points at is never touched.
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                deleteDirectoryContents(full);
            RemoveDirectoryW(full.c_str());
        }
        else
        {
            DeleteFileW(full.c_str());
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

int renameFile(const std::wstring& from, const std::wstring& to)
{
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return 0;
    DWORD e = GetLastError();
    return e ? int(e) : 1;
}

namespace
{
struct WindowSearch
{
    DWORD pid;
    const wchar_t* className;
    HWND found;
};
BOOL CALLBACK findWindowProc(HWND hwnd, LPARAM param)
{
    auto* s = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s->pid)
        return TRUE;
    wchar_t name[260] = {};
    GetClassNameW(hwnd, name, 260);
    if (wcscmp(name, s->className) == 0)
    {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}
} // namespace

HWND findWindowByProcess(DWORD processId, const wchar_t* className)
{
    WindowSearch s{processId, className, nullptr};
    EnumWindows(findWindowProc, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

std::string getMacAddress()
{
    // Interim: a fixed-format code; the real one asks the network adapters.
    return "00000000000000";
}

std::wstring urlEncode(const std::wstring& text)
{
    std::wstring out;
    wchar_t buf[16];
    for (wchar_t c : text)
    {
        if (iswalnum(c) || c == L'.')
        {
            out += c;
        }
        else
        {
            swprintf(buf, 16, L"%%%02X", unsigned(c));
            out += buf;
        }
    }
    return out;
}

// ---- HTTP --------------------------------------------------------------------------------------------
bool CSyncHttpSock::Send(const std::wstring& url, const char*, int)
{
    HINTERNET root = InternetOpenW(L"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!root)
        return false;
    bool ok = false;
    wchar_t host[256] = {};
    wchar_t path[2048] = {};
    URL_COMPONENTSW uc{};
    uc.dwStructSize = sizeof(uc);
    uc.lpszHostName = host;
    uc.dwHostNameLength = 255;
    uc.lpszUrlPath = path;
    uc.dwUrlPathLength = 2047;
    if (InternetCrackUrlW(url.c_str(), 0, 0, &uc))
    {
        HINTERNET conn = InternetConnectW(root, host, uc.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 1);
        if (conn)
        {
            const wchar_t* accept[] = {L"*/*", nullptr};
            HINTERNET req = HttpOpenRequestW(conn, L"GET", path, L"HTTP/1.1", nullptr, accept,
                                             INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | 1, 1);
            if (req)
            {
                const wchar_t* header = L"Content-Type: application/x-www-form-urlencoded";
                if (HttpSendRequestW(req, header, DWORD(-1), nullptr, 0))
                {
                    DWORD status = 0, len = sizeof(status);
                    if (HttpQueryInfoW(req, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &len, nullptr))
                    {
                        ok = status == 200 || status == 204 || status == 206 || status == 214;
                        char buf[1023];
                        DWORD n = 0;
                        while (ok && InternetReadFile(req, buf, sizeof buf, &n) && n)
                        {
                        }
                    }
                }
                InternetCloseHandle(req);
            }
            InternetCloseHandle(conn);
        }
    }
    InternetCloseHandle(root);
    if (!ok)
        setupLog(L"Send request to WebAddress: %s fail.\n", url.c_str());
    return ok;
}

// ---- XML reader ---------------------------------------------------------------------------------------
bool CXmlReader::Load(const std::wstring& path)
{
    m_elements.clear();
    m_stack.clear();
    m_parent = m_current = -1;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    std::string bytes;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n)
        bytes.append(buf, n);
    CloseHandle(h);
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    int wn = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text(size_t(wn), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text.data(), wn);
    return parse(text);
}

bool CXmlReader::parse(const std::wstring& t)
{
    std::vector<int> open;
    size_t i = 0;
    while ((i = t.find(L'<', i)) != std::wstring::npos)
    {
        if (t.compare(i, 4, L"<!--") == 0)
        {
            size_t e = t.find(L"-->", i);
            if (e == std::wstring::npos)
                return false;
            i = e + 3;
            continue;
        }
        if (i + 1 < t.size() && (t[i + 1] == L'?' || t[i + 1] == L'!'))
        {
            size_t e = t.find(L'>', i);
            if (e == std::wstring::npos)
                return false;
            i = e + 1;
            continue;
        }
        size_t e = t.find(L'>', i);
        if (e == std::wstring::npos)
            return false;
        std::wstring tag = t.substr(i + 1, e - i - 1);
        i = e + 1;
        if (!tag.empty() && tag[0] == L'/')
        {
            if (!open.empty())
                open.pop_back();
            continue;
        }
        bool selfClosing = !tag.empty() && tag.back() == L'/';
        if (selfClosing)
            tag.pop_back();
        Element el;
        size_t p = tag.find_first_of(L" \t\r\n");
        el.name = tag.substr(0, p);
        el.parent = open.empty() ? -1 : open.back();
        while (p != std::wstring::npos && p < tag.size())
        {
            p = tag.find_first_not_of(L" \t\r\n", p);
            if (p == std::wstring::npos)
                break;
            size_t eq = tag.find(L'=', p);
            if (eq == std::wstring::npos)
                break;
            std::wstring name = tag.substr(p, eq - p);
            trimBlanks(name);
            size_t q = tag.find_first_of(L"\"'", eq);
            if (q == std::wstring::npos)
                break;
            size_t qe = tag.find(tag[q], q + 1);
            if (qe == std::wstring::npos)
                break;
            el.attributes.emplace_back(name, tag.substr(q + 1, qe - q - 1));
            p = qe + 1;
        }
        m_elements.push_back(el);
        if (!selfClosing)
            open.push_back(int(m_elements.size() - 1));
    }
    return !m_elements.empty();
}

bool CXmlReader::FindElement(const wchar_t* name)
{
    for (int i = m_current + 1; i < int(m_elements.size()); ++i)
    {
        if (m_elements[i].parent == m_parent && m_elements[i].name == name)
        {
            m_current = i;
            return true;
        }
    }
    return false;
}

bool CXmlReader::EnterElement()
{
    if (m_current < 0)
        return false;
    m_stack.emplace_back(m_parent, m_current);
    m_parent = m_current;
    return true;
}

bool CXmlReader::LeaveElement()
{
    if (m_stack.empty())
        return false;
    m_parent = m_stack.back().first;
    m_current = m_stack.back().second;
    m_stack.pop_back();
    return true;
}

std::wstring CXmlReader::GetAttribute(const wchar_t* name) const
{
    if (m_current < 0)
        return {};
    for (auto& a : m_elements[m_current].attributes)
        if (a.first == name)
            return a.second;
    return {};
}

// ---- Argument list ------------------------------------------------------------------------------------
ZuArgumentList::ZuArgumentList(const std::wstring& text)
{
    const std::wstring delims = L" \t\n=";
    size_t end = text.find(L'\0');
    if (end == std::wstring::npos)
        end = text.size();
    size_t i = 0;
    while (i < end)
    {
        while (i < end && delims.find(text[i]) != std::wstring::npos)
            ++i;
        if (i >= end)
            break;
        if (text[i] == L'"')
        {
            size_t close = text.find(L'"', i + 1);
            if (close != std::wstring::npos && close < end)
            {
                m_tokens.push_back(text.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            ++i;
        }
        size_t d = i;
        while (d < end && delims.find(text[d]) == std::wstring::npos)
            ++d;
        m_tokens.push_back(text.substr(i, d - i));
        i = d + 1;
    }
}

int ZuArgumentList::indexOf(const std::wstring& key) const
{
    for (size_t i = 0; i < m_tokens.size(); ++i)
        if (m_tokens[i] == key)
            return int(i);
    return -1;
}

const std::wstring& ZuArgumentList::valueOf(const std::wstring& key, const std::wstring& defaultValue) const
{
    int i = indexOf(key);
    if (i == -1 || i + 1 >= int(m_tokens.size()))
        return defaultValue;
    return m_tokens[size_t(i) + 1];
}

// ---- Application object ------------------------------------------------------------------------------
namespace
{
ZuApplication* g_application = nullptr;
}

ZuApplication::ZuApplication()
{
    g_application = this;
}

ZuApplication::~ZuApplication()
{
    g_application = nullptr;
}

ZuApplication* ZuApplication::instance()
{
    return g_application;
}

int ZuApplication::exec()
{
    if (m_windows == 0)
        return 0;
    MSG msg;
    BOOL r;
    while ((r = GetMessageW(&msg, nullptr, 0, 0)) != 0)
    {
        if (r == -1)
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return int(msg.wParam);
}
