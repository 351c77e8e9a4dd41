#include "setuplog.h"

#include <shlobj.h>

#include <cstdarg>
#include <cwchar>

namespace
{
constexpr int kBufferUnits = CSetupLog::kLogMessageMax + 1;

// Set while this thread writes the log: a failure message of the log's own file stream is dropped
// instead of re-entering the log.
thread_local bool t_inLog = false;
// The optional steps the thread is in (SetupLogOptionalStep).
thread_local int t_optionalSteps = 0;

CSetupLog* g_processLog = nullptr;
std::atomic<bool> g_processLogGone{false};

// The process log is built before WinMain; other static initialisers may log even earlier.
[[maybe_unused]] const bool g_processLogBuilt = (CSetupLog::instance(), true);

void formatInto(wchar_t (&buffer)[kBufferUnits], const wchar_t* format, va_list args)
{
    // The C runtime's own wide formatter: "%s" is a wide string there. It stops at kLogMessageMax
    // units; the zeroed buffer keeps the terminating NUL.
    wmemset(buffer, 0, kBufferUnits);
    _vsnwprintf(buffer, CSetupLog::kLogMessageMax, format, args);
}

// The name of the lock that every process writing one log file takes around each write.
std::wstring lockName(const std::wstring& path)
{
    uint64_t hash = 1469598103934665603ull;
    for (wchar_t c : path)
    {
        hash ^= (uint16_t)towlower(c);
        hash *= 1099511628211ull;
    }
    wchar_t name[64];
    _snwprintf(name, 63, L"Local\\TalvoSetupLog.%016llx", (unsigned long long)hash);
    name[63] = 0;
    return name;
}

// Holds a mutex for one step; a holder that does not let go within the time limit is not waited for
// longer (a line is then written without it rather than lost).
class MutexHold
{
public:
    explicit MutexHold(HANDLE mutex) : m_mutex(mutex), m_owned(false)
    {
        if (m_mutex)
        {
            DWORD wait = WaitForSingleObject(m_mutex, 5000);
            m_owned = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
        }
    }
    ~MutexHold()
    {
        if (m_owned)
            ReleaseMutex(m_mutex);
    }

private:
    HANDLE m_mutex;
    bool m_owned;
};
} // namespace

CSetupLog& CSetupLog::instance()
{
    static CSetupLog log;
    if (!g_processLog)
        g_processLog = &log;
    return log;
}

CSetupLog::CSetupLog() : m_opened(0), m_lock(nullptr)
{
    wchar_t appData[MAX_PATH + 1] = {0};
    if (!SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE))
        appData[0] = 0;
    m_folder = std::wstring(appData) + L"\\kestrova\\talvo\\setup\\";
    SHCreateDirectory(nullptr, m_folder.c_str());
    m_filePath = m_folder + L"setupV2.log";
}

CSetupLog::~CSetupLog()
{
    if (this == g_processLog)
        g_processLogGone = true;
    Close();
    if (m_lock)
        CloseHandle(m_lock);
}

void CSetupLog::SetFileName(const std::wstring& name)
{
    if (IsOpen())
        return;
    m_filePath = m_folder + name;
}

bool CSetupLog::_restartIfNeeded()
{
    int64_t size = GetSize();
    if (size > 0 && size <= kLogRestartSize)
        return true;
    m_startedFile = true;
    // The stream appends only, so the file is cut through a handle of its own.
    HANDLE cut = CreateFileW(m_filePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (cut == INVALID_HANDLE_VALUE)
        return false;
    BOOL cutOk = SetEndOfFile(cut);
    CloseHandle(cut);
    static const unsigned char mark[2] = {0xFF, 0xFE};
    return cutOk && Write(mark, sizeof mark) == sizeof mark;
}

bool CSetupLog::_Open()
{
    if (m_opened)
        return true;
    std::lock_guard<std::mutex> guard(m_openLock);
    if (m_opened)
        return true;
    if (!m_lock)
        m_lock = CreateMutexW(nullptr, FALSE, lockName(m_filePath).c_str());
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of the file.
    bool ok = Create(m_filePath, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE);
    if (ok)
    {
        // Two programs starting together must not both restart the same file.
        MutexHold hold(m_lock);
        ok = _restartIfNeeded();
        if (!ok)
            Close();
    }
    m_opened = ok ? 1 : 0;
    return ok;
}

namespace
{

// Whether a message tells of a failure: it holds "fail" or "error" in any case.
bool tellsOfFailure(const wchar_t* message, size_t length)
{
    std::wstring lower(message, length);
    for (wchar_t& c : lower)
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
    return lower.find(L"fail") != std::wstring::npos || lower.find(L"error") != std::wstring::npos;
}

} // namespace

SetupLogOptionalStep::SetupLogOptionalStep()
{
    ++t_optionalSteps;
}

SetupLogOptionalStep::~SetupLogOptionalStep()
{
    --t_optionalSteps;
}

bool SetupLogOptionalStep::active()
{
    return t_optionalSteps > 0;
}

bool CSetupLog::DiscardIfUneventful()
{
    std::lock_guard<std::mutex> guard(m_openLock);
    if (!m_opened || !m_startedFile || m_failureLogged)
        return false;
    m_discarded = true;
    MutexHold hold(m_lock);
    Close();
    m_opened = 0;
    return DeleteFileW(m_filePath.c_str()) != FALSE;
}

void CSetupLog::WriteLine(const wchar_t* message)
{
    if (t_inLog || m_discarded)
        return;
    t_inLog = true;

    size_t length = message ? wcsnlen(message, kLogMessageMax) : 0;
    if (length && t_optionalSteps == 0 && tellsOfFailure(message, length))
        m_failureLogged = true;
    while (length > 0 && (message[length - 1] == L'\n' || message[length - 1] == L'\r'))
        --length;

    SYSTEMTIME now;
    GetLocalTime(&now);
    // Room for the stamp, the longest message and CR LF: a cut message never loses its line end.
    wchar_t line[kBufferUnits + 40];
    int stamp = _snwprintf(line, 40, L"[%4d-%.2d-%.2d %.2d:%.2d:%.2d] ", now.wYear, now.wMonth, now.wDay,
                           now.wHour, now.wMinute, now.wSecond);
    if (stamp < 0)
        stamp = 0;
    wmemcpy(line + stamp, message ? message : L"", length);
    size_t total = stamp + length;
    line[total++] = L'\r';
    line[total++] = L'\n';

    if (_Open())
    {
        // Not every system makes an append-only handle's write one atomic step at the end of the file
        // (Wine seeks, then writes), so writers of one log take turns, line by line.
        MutexHold hold(m_lock);
        Write(line, (DWORD)(total * sizeof(wchar_t)));
    }
    t_inLog = false;
}

void setupLog(const wchar_t* format, ...)
{
    if (g_processLogGone || t_inLog)
        return;
    wchar_t buffer[kBufferUnits];
    va_list args;
    va_start(args, format);
    formatInto(buffer, format, args);
    va_end(args);
    CSetupLog::instance().WriteLine(buffer);
}

void setupLogSetFileName(const wchar_t* name)
{
    if (!g_processLogGone)
        CSetupLog::instance().SetFileName(name ? name : L"");
}

std::wstring formatString(const wchar_t* format, ...)
{
    wchar_t buffer[kBufferUnits];
    va_list args;
    va_start(args, format);
    formatInto(buffer, format, args);
    va_end(args);
    return buffer;
}

std::wstring visibleText(const std::wstring& text)
{
    static const wchar_t kHex[] = L"0123456789abcdef";
    std::wstring shown;
    shown.reserve(text.size());
    for (wchar_t c : text)
    {
        const unsigned code = unsigned(c);
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
            shown += {L'\\', L'x', kHex[(code >> 4) & 0xf], kHex[code & 0xf]};
        else if (code == 0x2028 || code == 0x2029)
            shown += {L'\\', L'u', kHex[(code >> 12) & 0xf], kHex[(code >> 8) & 0xf], kHex[(code >> 4) & 0xf],
                      kHex[code & 0xf]};
        else
            shown += c;
    }
    return shown;
}
