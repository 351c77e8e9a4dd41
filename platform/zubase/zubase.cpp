// zubase stand-in: log lines go to the file named by ZUBASE_LOG_FILE, one UTF-8 line per call; performance
// records are counted in memory.
#include "zubase.h"
#include "zubase_testing.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{
std::wstring envValue(const wchar_t* name)
{
    wchar_t buffer[1024];
    DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
    if (n == 0 || n >= 1024)
        return std::wstring();
    return std::wstring(buffer, n);
}

int envNumber(const wchar_t* name, int fallback)
{
    std::wstring v = envValue(name);
    if (v.empty())
        return fallback;
    return _wtoi(v.c_str());
}

// Process-wide state: the open log file and the levels, read from the environment on first use.
struct LogState
{
    std::mutex mutex;
    HANDLE file = INVALID_HANDLE_VALUE;
    int envLevel = 0;
    int envPerfLevel = 0;

    LogState()
    {
        std::wstring path = envValue(L"ZUBASE_LOG_FILE");
        if (!path.empty())
        {
            // Appending with shared access: several processes (and the tests reading it) share the file.
            file = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        }
        envLevel = file != INVALID_HANDLE_VALUE ? envNumber(L"ZUBASE_LOG_LEVEL", 1) : 0;
        envPerfLevel = envNumber(L"ZUBASE_PERF_LEVEL", 0);
    }
};

LogState& state()
{
    static LogState* s = new LogState; // never destroyed: lines may come while the process ends
    return *s;
}

std::atomic<ZuBaseTesting::LogObserver> g_observer{nullptr};
std::atomic<int> g_levelOverride{-1};
std::atomic<int> g_perfOverride{-1};

void appendEscaped(std::string& out, const char* text)
{
    for (const char* p = text; p && *p; ++p)
    {
        if (*p == '\\')
            out += "\\\\";
        else if (*p == '\n')
            out += "\\n";
        else if (*p == '\r')
            out += "\\r";
        else
            out += *p;
    }
}

std::string toUtf8(const wchar_t* text)
{
    if (!text || !*text)
        return std::string();
    int len = (int)wcslen(text);
    int n = WideCharToMultiByte(CP_UTF8, 0, text, len, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, len, out.data(), n, nullptr, nullptr);
    return out;
}

const char* baseName(const char* path)
{
    if (!path)
        return "";
    const char* last = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            last = p + 1;
    return last;
}

struct PerfState
{
    std::mutex mutex;
    std::vector<std::string> names; // id - 1 -> name
    std::map<std::pair<uint16_t, int>, int> counts;
};

PerfState& perfState()
{
    static PerfState* s = new PerfState;
    return *s;
}
} // namespace

bool IsLogLevelEnabled(uint16_t level)
{
    int over = g_levelOverride.load();
    int max = over >= 0 ? over : state().envLevel;
    return level <= max;
}

void DoLog2(uint16_t level, const char* tag, const char* file, uint16_t line, const char* function,
            const wchar_t* text, const char* moduleName)
{
    if (auto observer = g_observer.load())
        observer(level, tag, file, line, function, text, moduleName);
    LogState& s = state();
    if (s.file == INVALID_HANDLE_VALUE || !IsLogLevelEnabled(level))
        return;
    std::string out = std::to_string(level);
    out += '|';
    appendEscaped(out, tag);
    out += '|';
    appendEscaped(out, moduleName);
    out += '|';
    appendEscaped(out, baseName(file));
    out += ':';
    out += std::to_string(line);
    out += '|';
    appendEscaped(out, function);
    out += '|';
    appendEscaped(out, toUtf8(text).c_str());
    out += '\n';
    std::lock_guard<std::mutex> lock(s.mutex);
    DWORD written = 0;
    WriteFile(s.file, out.data(), (DWORD)out.size(), &written, nullptr);
}

namespace Perf
{
int GetPerfLogLevel()
{
    int over = g_perfOverride.load();
    return over >= 0 ? over : state().envPerfLevel;
}

uint16_t AddToStrTable(const char* text)
{
    PerfState& s = perfState();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string name = text ? text : "";
    for (size_t i = 0; i < s.names.size(); ++i)
        if (s.names[i] == name)
            return (uint16_t)(i + 1);
    if (s.names.size() >= 0xFFFE)
        return 0xFFFF;
    s.names.push_back(name);
    return (uint16_t)s.names.size();
}

void Record(int type, uint16_t level, uint16_t nameId, uint16_t tagId)
{
    (void)level;
    (void)tagId;
    PerfState& s = perfState();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.counts[{nameId, type}];
}
} // namespace Perf

namespace ZuBaseTesting
{
void setLogObserver(LogObserver observer)
{
    g_observer.store(observer);
}
void setLogLevel(int level)
{
    g_levelOverride.store(level);
}
void setPerfLevel(int level)
{
    g_perfOverride.store(level);
}

int perfRecordCount(const std::string& name, int type)
{
    PerfState& s = perfState();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (size_t i = 0; i < s.names.size(); ++i)
    {
        if (s.names[i] == name)
        {
            auto it = s.counts.find({(uint16_t)(i + 1), type});
            return it == s.counts.end() ? 0 : it->second;
        }
    }
    return 0;
}
} // namespace ZuBaseTesting
