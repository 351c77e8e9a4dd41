// Process entry, start-up, the message loop and shutdown; the command line; the journal; process messages.
#include "channel.h"
#include "include/cef_app.h"
#include "include/cef_testing.h"
#include "standin.h"

#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <mutex>

namespace cefstandin
{
void startControlPipe();

namespace
{
std::mutex g_journalLock;
// The lines are kept in the process only for a test that asked (CefTestKeepJournal): a page that makes lines
// without end (a title loop) would otherwise grow the host without end, file or no file.
std::atomic<bool> g_keepJournal{false};
std::vector<std::string>& journalLines()
{
    static auto* lines = new std::vector<std::string>;
    return *lines;
}

// The lock the processes writing one journal file share: its name is made from the file's path, so that runs
// with journals of their own (tests side by side) never wait for each other. Under g_journalLock.
HANDLE journalFileLock(const std::wstring& path)
{
    static std::wstring* lockedPath = new std::wstring;
    static HANDLE lock = nullptr;
    if (lock && *lockedPath == path)
        return lock;
    if (lock)
        CloseHandle(lock);
    uint64_t hash = 1469598103934665603ull; // FNV-1a of the path, letter case aside (as Windows names files)
    for (wchar_t c : path)
    {
        hash ^= (uint64_t)towlower(c);
        hash *= 1099511628211ull;
    }
    wchar_t name[64];
    swprintf(name, 64, L"cefstandin-journal-%016llx", (unsigned long long)hash);
    lock = CreateMutexW(nullptr, FALSE, name);
    *lockedPath = path;
    return lock;
}
// How long a line waits for another process's line: one write's time is all it ever takes, so a process that
// holds the lock longer is stuck, and the line is written without it rather than never.
const DWORD kJournalLockWaitMs = 2000;
} // namespace

namespace
{
CefRefPtr<CefApp>& application()
{
    static auto* app = new CefRefPtr<CefApp>;
    return *app;
}
} // namespace

ProcessState& process()
{
    static ProcessState state;
    return state;
}

std::string narrow(const std::wstring& text)
{
    return CefString(text).ToString();
}

void journal(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_journalLock);
    if (g_keepJournal.load())
        journalLines().push_back(line);
    wchar_t path[1024];
    DWORD n = GetEnvironmentVariableW(L"TALVO_CEF_JOURNAL", path, 1024);
    if (n == 0 || n >= 1024)
        return;
    HANDLE h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    // One write per line, under a lock the browser and renderer processes share: Wine's appends of two
    // processes are not atomic, and one line could overwrite the start of the other's.
    std::string text = std::to_string(GetCurrentProcessId()) + " " + line + "\n";
    HANDLE fileLock = journalFileLock(path);
    const DWORD waited = fileLock ? WaitForSingleObject(fileLock, kJournalLockWaitMs) : WAIT_FAILED;
    const bool held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    DWORD written = 0;
    WriteFile(h, text.data(), (DWORD)text.size(), &written, nullptr);
    if (held)
        ReleaseMutex(fileLock);
    CloseHandle(h);
}
} // namespace cefstandin

using namespace cefstandin;

void CefTestKeepJournal()
{
    g_keepJournal = true;
}

std::vector<std::string> CefTestJournal()
{
    std::lock_guard<std::mutex> lock(g_journalLock);
    return journalLines();
}

void CefTestClearJournal()
{
    std::lock_guard<std::mutex> lock(g_journalLock);
    journalLines().clear();
}

bool CefTestEndRendererProcess()
{
    return endRendererProcessForTest();
}

// ---- command line ------------------------------------------------------------------------------------------

namespace
{
std::wstring lower(std::wstring s)
{
    for (wchar_t& c : s)
        c = (wchar_t)towlower(c);
    return s;
}

std::wstring quoteIfNeeded(const std::wstring& s)
{
    if (!s.empty() && s.find_first_of(L" \t\"") == std::wstring::npos)
        return s;
    std::wstring out = L"\"";
    for (wchar_t c : s)
    {
        if (c == L'"')
            out += L'\\';
        out += c;
    }
    return out + L"\"";
}
} // namespace

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine()
{
    return new CefCommandLine();
}

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine()
{
    static CefCommandLine* global = []
    {
        CefCommandLine* c = new CefCommandLine();
        c->AddRef();
        c->InitFromString(GetCommandLineW());
        return c;
    }();
    return global;
}

CefRefPtr<CefCommandLine> CefCommandLine::Copy() const
{
    CefRefPtr<CefCommandLine> c = CreateCommandLine();
    c->m_program = m_program;
    c->m_switches = m_switches;
    c->m_order = m_order;
    c->m_arguments = m_arguments;
    return c;
}

void CefCommandLine::Reset()
{
    m_program.clear();
    m_switches.clear();
    m_order.clear();
    m_arguments.clear();
}

void CefCommandLine::InitFromString(const CefString& commandLine)
{
    Reset();
    int argc = 0;
    std::wstring text = commandLine.ToWString();
    if (text.empty())
        return;
    LPWSTR* argv = CommandLineToArgvW(text.c_str(), &argc);
    if (!argv)
        return;
    bool switchesEnded = false;
    for (int i = 0; i < argc; ++i)
    {
        std::wstring arg = argv[i];
        if (i == 0)
        {
            m_program = arg;
            continue;
        }
        if (!switchesEnded && arg == L"--")
        {
            switchesEnded = true;
            continue;
        }
        size_t prefix = 0;
        if (!switchesEnded)
        {
            if (arg.rfind(L"--", 0) == 0)
                prefix = 2;
            else if (arg.size() > 1 && (arg[0] == L'-' || arg[0] == L'/'))
                prefix = 1;
        }
        if (prefix == 0)
        {
            m_arguments.push_back(arg);
            continue;
        }
        std::wstring body = arg.substr(prefix);
        size_t eq = body.find(L'=');
        setSwitch(body.substr(0, eq), eq == std::wstring::npos ? L"" : body.substr(eq + 1));
    }
    LocalFree(argv);
}

void CefCommandLine::setSwitch(const std::wstring& name, const std::wstring& value)
{
    std::wstring key = lower(name);
    if (!m_switches.count(key))
        m_order.push_back(name);
    m_switches[key] = value;
}

CefString CefCommandLine::GetCommandLineString() const
{
    std::wstring out = quoteIfNeeded(m_program);
    for (const std::wstring& name : m_order)
    {
        out += L" --" + name;
        const std::wstring& value = m_switches.at(lower(name));
        if (!value.empty())
            out += L"=" + quoteIfNeeded(value);
    }
    for (const std::wstring& arg : m_arguments)
        out += L" " + quoteIfNeeded(arg);
    return out;
}

bool CefCommandLine::HasSwitch(const CefString& name) const
{
    return m_switches.count(lower(name.ToWString())) != 0;
}

CefString CefCommandLine::GetSwitchValue(const CefString& name) const
{
    auto it = m_switches.find(lower(name.ToWString()));
    return it == m_switches.end() ? CefString() : CefString(it->second);
}

void CefCommandLine::AppendSwitch(const CefString& name)
{
    setSwitch(name.ToWString(), L"");
}

void CefCommandLine::AppendSwitchWithValue(const CefString& name, const CefString& value)
{
    setSwitch(name.ToWString(), value.ToWString());
}

void CefCommandLine::GetArguments(ArgumentList& arguments) const
{
    for (const std::wstring& a : m_arguments)
        arguments.push_back(a);
}

void CefCommandLine::AppendArgument(const CefString& argument)
{
    m_arguments.push_back(argument.ToWString());
}

// ---- process messages --------------------------------------------------------------------------------------

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name)
{
    return new CefProcessMessage(name);
}

CefRefPtr<CefProcessMessage> CefProcessMessage::Copy() const
{
    CefRefPtr<CefProcessMessage> copy = Create(m_name);
    copy->m_args = m_args->Copy();
    return copy;
}

// ---- start, loop, shutdown ------------------------------------------------------------------------------------

namespace
{
// The switches the application added (those of the original command line may carry secrets).
std::string switchesText(CefRefPtr<CefCommandLine> commandLine, size_t from)
{
    std::string out;
    std::vector<std::wstring> order = commandLine->switchOrder();
    for (size_t i = from; i < order.size(); ++i)
        out += (out.empty() ? "" : " ") + narrow(order[i]);
    return out;
}
} // namespace

int CefExecuteProcess(const CefMainArgs&, CefRefPtr<CefApp> app, CefSandboxInfo*)
{
    CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
    commandLine->InitFromString(GetCommandLineW());
    if (!commandLine->HasSwitch("type"))
        return -1;
    std::string type = commandLine->GetSwitchValue("type").ToString();
    size_t before = commandLine->switchOrder().size();
    if (app)
        app->OnBeforeCommandLineProcessing(type, commandLine);
    journal("ExecuteProcess type=" + type + " switches=" + switchesText(commandLine, before));
    if (type == "renderer")
        return runRendererProcess(app, commandLine);
    return 0; // other sub-process kinds have nothing to do here
}

bool CefInitialize(const CefMainArgs&, const CefSettings& settings, CefRefPtr<CefApp> app, CefSandboxInfo*)
{
    ProcessState& state = process();
    if (state.initialized || !startUiThread())
        return false;
    // As CEF does, OLE is started on the UI thread (drag and drop, the clipboard).
    OleInitialize(nullptr);
    state.initialized = true;
    state.shutDown = false;
    state.singleProcess = settings.single_process != 0;
    state.windowless = settings.windowless_rendering_enabled != 0;
    application() = app;

    CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
    commandLine->InitFromString(GetCommandLineW());
    size_t before = commandLine->switchOrder().size();
    if (app)
        app->OnBeforeCommandLineProcessing(CefString(), commandLine);
    journal("Initialize single_process=" + std::to_string(settings.single_process) +
            " windowless_rendering_enabled=" + std::to_string(settings.windowless_rendering_enabled) +
            " remote_debugging_port=" + std::to_string(settings.remote_debugging_port) +
            " log_severity=" + std::to_string((int)settings.log_severity) +
            " no_sandbox=" + std::to_string(settings.no_sandbox) +
            " multi_threaded_message_loop=" + std::to_string(settings.multi_threaded_message_loop));
    journal("Settings cache_path=" + settings.cache_path.ToString() + " log_file=" + settings.log_file.ToString() +
            " browser_subprocess_path=" + settings.browser_subprocess_path.ToString());
    journal("Switches browser " + switchesText(commandLine, before));

    CefRefPtr<CefBrowserProcessHandler> browserHandler = app ? app->GetBrowserProcessHandler() : nullptr;
    json extra = json::array();
    if (browserHandler)
    {
        CefRefPtr<CefListValue> extraInfo = CefListValue::Create();
        browserHandler->OnRenderProcessThreadCreated(extraInfo);
        extra = listToJson(extraInfo);
    }
    if (state.singleProcess)
    {
        setRendererThreadAllowed(true);
        CefPostTask(TID_RENDERER, CefCreateClosureTask([app, extra] { rendererStart(app, extra); }));
    }
    else
    {
        setRendererThreadAllowed(false);
        if (!startRendererProcess(settings, app, extra))
            journal("RendererProcess failed to start");
    }
    startControlPipe();
    // TALVO_CEF_NO_CONTEXT=1: a CEF that never gets ready (its context is never initialised), for the tests
    // of what the host does then.
    wchar_t never[4] = {};
    if (GetEnvironmentVariableW(L"TALVO_CEF_NO_CONTEXT", never, 4) == 1 && never[0] == L'1')
    {
        journal("ContextInitialized withheld");
        return true;
    }
    CefPostTask(TID_UI, CefCreateClosureTask([browserHandler] {
        journal("ContextInitialized");
        if (browserHandler)
            browserHandler->OnContextInitialized();
    }));
    return true;
}

void CefShutdown()
{
    ProcessState& state = process();
    if (!state.initialized || state.shutDown)
        return;
    closeAllBrowsers();
    if (!state.singleProcess)
        stopRendererProcess();
    else
        CefTestFlushThread(TID_RENDERER); // the renderer side has let go of the pages
    journal("Shutdown");
    state.shutDown = true;
    stopUiThread();
    OleUninitialize();
    application() = nullptr;
}

namespace
{
bool g_loopRunning = false;
}

void CefRunMessageLoop()
{
    if (!process().initialized || process().shutDown)
    {
        journal("RunMessageLoop skipped: not initialised");
        return;
    }
    g_loopRunning = true;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    g_loopRunning = false;
}

void CefDoMessageLoopWork()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void CefQuitMessageLoop()
{
    PostQuitMessage(0);
}

void CefEnableHighDPISupport()
{
    // The process's DPI awareness is left as the host sets it.
}
