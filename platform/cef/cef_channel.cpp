// The road between the browser and renderer sides. Single process: each message is a task on the other
// side's thread. Multi-process: one renderer sub-process per browser process, started with the switches
// "--type=renderer --cef-channel=NAME"; messages travel over the named pipe NAME as [u32 length][JSON text].
// The sub-process ends when the pipe closes, so it never outlives the browser process.
#include "channel.h"
#include "include/cef_process_message.h"
#include "include/cef_testing.h"
#include "standin.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace cefstandin
{
namespace
{
struct Pipe
{
    std::mutex writeLock;
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE child = nullptr; // the renderer sub-process (browser side)
    HANDLE reader = nullptr;
    bool gone = false;      // the renderer sub-process ended on its own (browser side, UI thread)
    std::vector<HANDLE> enders; // threads waiting for renderers that closed their pipes to end (UI thread)
};

// What started the renderer sub-process, for a new one after it ended (browser side, UI thread).
struct RendererStart
{
    CefSettings settings;
    CefRefPtr<CefApp> app;
    json extra;
};
RendererStart& rendererStartArgs()
{
    static RendererStart* s = new RendererStart;
    return *s;
}

Pipe& pipe()
{
    static Pipe* p = new Pipe;
    return *p;
}

bool writeAll(HANDLE h, const void* data, DWORD size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        DWORD written = 0;
        if (!WriteFile(h, p, size, &written, nullptr) || written == 0)
            return false;
        p += written;
        size -= written;
    }
    return true;
}

// One end's reading: what one read brought beyond the message asked for waits here for the next, so messages
// that come in a run (a page sending in a loop) are taken many to a read instead of two reads each.
struct Reader
{
    HANDLE h;
    std::string buffer;
    size_t at = 0; // the first byte not yet taken
};

bool readAll(Reader& r, void* data, DWORD size)
{
    char* p = static_cast<char*>(data);
    while (size > 0)
    {
        if (r.at == r.buffer.size())
        {
            r.buffer.resize(64 * 1024);
            DWORD got = 0;
            if (!ReadFile(r.h, r.buffer.data(), (DWORD)r.buffer.size(), &got, nullptr) || got == 0)
                return false;
            r.buffer.resize(got);
            r.at = 0;
        }
        const DWORD take = (DWORD)std::min<size_t>(size, r.buffer.size() - r.at);
        memcpy(p, r.buffer.data() + r.at, take);
        r.at += take;
        p += take;
        size -= take;
    }
    return true;
}

std::atomic<cef_renderer_message_filter_t> g_rendererFilter{nullptr};

// A process message for the renderer side that the filter takes (on the receiving thread) is not queued.
bool filteredForRenderer(const json& message)
{
    cef_renderer_message_filter_t filter = g_rendererFilter.load();
    if (!filter || !message.is_object() || message.value("k", "") != "msg")
        return false;
    return filter(CefString(message.value("name", "")), listFromJson(message.value("args", json::array())));
}

bool send(const json& message)
{
    Pipe& p = pipe();
    std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
    // Length and text in one write: each write is a trip through the system, and a page that sends the other
    // side a message in a loop would pay two for each.
    const uint32_t length = (uint32_t)text.size();
    text.insert(0, reinterpret_cast<const char*>(&length), 4);
    std::lock_guard<std::mutex> lock(p.writeLock);
    if (p.handle == INVALID_HANDLE_VALUE)
        return false;
    return writeAll(p.handle, text.data(), (DWORD)text.size());
}

// One message from the pipe; false when the pipe closed or carried something that is no message length.
bool readMessage(Reader& r, json& message)
{
    constexpr uint32_t kMaxMessage = 64u << 20;
    uint32_t length = 0;
    if (!readAll(r, &length, 4) || length > kMaxMessage)
        return false;
    std::string text(length, '\0');
    if (length && !readAll(r, text.data(), length))
        return false;
    message = json::parse(text, nullptr, false);
    return true;
}

// What pages send the browser side (what their documents show, console lines, messages, loads, navigations)
// reaches the UI thread through one queue and one rule, whatever the mix: the UI thread is woken for it by
// one task at a time, at most once a step (the first wake after a quiet spell at once, a later one at the end
// of the step), and each wake takes what waits, in the order the pages sent it, up to a bound (the rest waits
// for the next step). A page's timer chain makes renderer turns far faster than anyone can see them, and a
// page that logs, changes its title and calls the host in every turn costs the UI thread no more wakes than
// one that only changes its title; while the UI thread is busy, nothing more is posted to it however much
// comes. What a document shows merges here again: at most one of each kind of each browser waits, the newest
// replacing it. It keeps its place while nothing else of its page came after it; else it goes to the end, so
// it never reaches the UI thread before what its page sent ahead of it. Console lines wait up to a bound;
// beyond it the oldest are dropped and counted in the journal. Every other message of a page (its process
// messages, navigations, windows) waits up to a bound of its own page's: beyond it the page's further messages
// are refused (a process message's sender in this process hears so) and counted in the journal, so that
// nothing a page does makes the queue grow without bound, and one page's flood leaves the others' room alone.
// A load's end is the browser side's own answer, bounded by the loads it starts: it always waits.
const uint64_t kStepMs = 16;
const size_t kPerWake = 200;        // messages a wake hands over
const size_t kConsoleQueued = 1000; // console lines that may wait
const size_t kPageQueued = 2000;    // other messages of one page that may wait
struct Waiting
{
    json message;
    bool state;   // what a document shows: merged
    bool console; // a console line: dropped first under a flood
    bool counted; // one of its page's other messages (g_pageWaiting)
    int page;
};
std::mutex g_trafficLock;
std::deque<Waiting> g_traffic;
size_t g_consoleWaiting = 0;
size_t g_consoleDropped = 0;
std::map<int, size_t> g_pageWaiting; // by browser: its other messages that wait
std::map<int, size_t> g_pageDropped; // by browser: its other messages refused since the last wake
bool g_wake = false;            // a task to take what waits is posted
bool g_woken = false;           // such a task has run
uint64_t g_wokenAt = 0;         // when it last ran (GetTickCount64)
std::atomic<size_t> g_wakes{0}; // such tasks run, for tests (CefTestPageStateWakes)
// Page state messages that came, for tests (CefTestPageStateMessages).
std::atomic<size_t> g_uiStateMessages{0};

// What a page's document shows: its title, body colour and cursor, tooltip.
bool isPageState(const json& message)
{
    if (!message.is_object())
        return false;
    const std::string kind = message.value("k", "");
    return kind == "title" || kind == "cursor" || kind == "tooltip" || kind == "bg";
}

void trafficStep();

// Posts the task that takes what waits, unless one is posted; under g_trafficLock.
void wakeUiThread()
{
    if (g_wake || g_traffic.empty())
        return;
    const uint64_t now = GetTickCount64();
    const uint64_t stepEnd = g_wokenAt + kStepMs;
    const uint64_t due = g_woken && stepEnd > now ? stepEnd : now;
    g_wake = CefPostDelayedTask(TID_UI, CefCreateClosureTask([] { trafficStep(); }), (int64_t)(due - now));
}

void trafficStep()
{
    std::vector<json> taken;
    size_t dropped;
    std::map<int, size_t> pageDropped;
    {
        std::lock_guard<std::mutex> hold(g_trafficLock);
        while (!g_traffic.empty() && taken.size() < kPerWake)
        {
            Waiting& first = g_traffic.front();
            g_consoleWaiting -= first.console ? 1 : 0;
            if (first.counted)
            {
                auto page = g_pageWaiting.find(first.page);
                if (page != g_pageWaiting.end() && --page->second == 0)
                    g_pageWaiting.erase(page);
            }
            taken.push_back(std::move(first.message));
            g_traffic.pop_front();
        }
        dropped = g_consoleDropped;
        g_consoleDropped = 0;
        pageDropped.swap(g_pageDropped);
        g_wake = false;
        g_woken = true;
        g_wokenAt = GetTickCount64();
        wakeUiThread(); // what is left, at the end of this step
    }
    ++g_wakes;
    if (dropped)
        journal("Console dropped " + std::to_string(dropped) + " lines");
    for (const auto& page : pageDropped)
        journal("PageTraffic dropped " + std::to_string(page.second) + " messages of browser=" +
                std::to_string(page.first));
    for (const json& message : taken)
        browserReceive(message);
}

void stateToBrowser(const json& message)
{
    const int browser = message.value("b", 0);
    const std::string kind = message.value("k", "");
    auto same = std::find_if(g_traffic.begin(), g_traffic.end(),
                             [&](const Waiting& w) {
                                 return w.state && w.message.value("b", 0) == browser &&
                                        w.message.value("k", "") == kind;
                             });
    if (same != g_traffic.end())
    {
        const bool passed =
            std::any_of(same + 1, g_traffic.end(),
                        [&](const Waiting& w) { return !w.state && w.message.value("b", 0) == browser; });
        if (!passed)
        {
            same->message = message;
            return;
        }
        g_traffic.erase(same);
    }
    g_traffic.push_back({message, true, false, false, browser});
}

void consoleToBrowser(const json& message)
{
    if (g_consoleWaiting >= kConsoleQueued)
    {
        auto oldest =
            std::find_if(g_traffic.begin(), g_traffic.end(), [](const Waiting& w) { return w.console; });
        if (oldest != g_traffic.end())
        {
            g_traffic.erase(oldest);
            --g_consoleWaiting;
            ++g_consoleDropped;
        }
    }
    g_traffic.push_back({message, false, true, false, 0});
    ++g_consoleWaiting;
}

// Any other message of a page: false when its page's share of the queue is full.
bool otherToBrowser(const json& message)
{
    const int page = message.is_object() ? message.value("b", 0) : 0;
    const bool answer = message.is_object() && message.value("k", "") == "loaded";
    size_t& waiting = g_pageWaiting[page];
    if (waiting >= kPageQueued && !answer)
    {
        ++g_pageDropped[page];
        return false;
    }
    ++waiting;
    g_traffic.push_back({message, false, false, true, page});
    return true;
}

// A message of the renderer side, on the browser side: waits for the UI thread's next wake. False when it was
// refused.
bool toUiThread(const json& message)
{
    const bool state = isPageState(message);
    if (state)
        ++g_uiStateMessages;
    std::lock_guard<std::mutex> hold(g_trafficLock);
    bool queued = true;
    if (state)
        stateToBrowser(message);
    else if (message.is_object() && message.value("k", "") == "console")
        consoleToBrowser(message);
    else
        queued = otherToBrowser(message);
    wakeUiThread();
    return queued;
}

// Reads messages until the pipe closes; each goes to `thread` as a task. The renderer side stops at an "end"
// (a test's CefTestEndRendererProcess), as a renderer on its way out lets go of its pipe.
void readLoop(Reader& r, CefThreadId thread)
{
    json message;
    while (readMessage(r, message))
    {
        if (message.is_discarded())
            continue;
        if (thread == TID_RENDERER && message.is_object() && message.value("k", "") == "end")
            break;
        if (thread == TID_UI)
            toUiThread(message);
        else if (!filteredForRenderer(message))
            CefPostTask(TID_RENDERER, CefCreateClosureTask([message] { rendererReceive(message); }));
    }
}

// Should the renderer end before it connects, the watcher connects in its place so that the wait ends.
struct RendererWatch
{
    HANDLE child;
    std::wstring name;
    volatile LONG connected = 0;
};

DWORD WINAPI watchRenderer(void* arg)
{
    RendererWatch* w = static_cast<RendererWatch*>(arg);
    while (WaitForSingleObject(w->child, 200) == WAIT_TIMEOUT)
        if (InterlockedCompareExchange(&w->connected, 0, 0))
            return 0;
    if (!InterlockedCompareExchange(&w->connected, 0, 0))
    {
        HANDLE h = CreateFileW(w->name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    return 0;
}

// A renderer sub-process that closed its pipe, waited for off the UI thread: its reader thread (whose last act
// was to tell the UI thread), then the process itself.
struct Ending
{
    HANDLE child;
    HANDLE reader;
};

// How the renderer ended is read from its exit code, as Chromium reads it, and told on the UI thread.
DWORD WINAPI awaitRendererEnd(void* arg)
{
    Ending* e = static_cast<Ending*>(arg);
    if (e->reader)
    {
        WaitForSingleObject(e->reader, INFINITE);
        CloseHandle(e->reader);
    }
    DWORD code = 0;
    if (e->child)
    {
        // A renderer that closed its pipe is on its way out; one that hangs there is ended.
        if (WaitForSingleObject(e->child, 10000) != WAIT_OBJECT_0)
        {
            TerminateProcess(e->child, 1);
            WaitForSingleObject(e->child, 10000);
        }
        GetExitCodeProcess(e->child, &code);
        CloseHandle(e->child);
    }
    delete e;
    // Chromium's reading of a Windows exit code: 1 is the code of a process ended from outside, codes from
    // 0xC0000000 on are exceptions.
    const TerminationStatus status = code == 1 ? TS_PROCESS_WAS_KILLED
                                     : code >= 0xC0000000u ? TS_PROCESS_CRASHED
                                                           : TS_ABNORMAL_TERMINATION;
    CefPostTask(TID_UI, CefCreateClosureTask([code, status] {
        char text[64];
        snprintf(text, sizeof text, "code=0x%lx status=%d", (unsigned long)code, (int)status);
        journal(std::string("RendererProcess terminated ") + text);
        renderProcessTerminated(status);
    }));
    return 0;
}

// UI thread: the pipe to the renderer sub-process closed while the browser process still held it: the
// renderer ended (or is ending) on its own. The browsers drop their documents at once and the next navigation
// starts a new renderer; the UI thread never waits for the old one, which may linger after closing its pipe.
// Its end is told (OnRenderProcessTerminated) once it has ended.
void rendererEnded(HANDLE handle)
{
    Pipe& p = pipe();
    HANDLE child, reader;
    {
        std::lock_guard<std::mutex> lock(p.writeLock);
        if (p.handle != handle)
            return; // stopped by the browser process meanwhile
        p.handle = INVALID_HANDLE_VALUE;
        child = p.child;
        p.child = nullptr;
        reader = p.reader;
        p.reader = nullptr;
        p.gone = true;
    }
    DisconnectNamedPipe(handle);
    CloseHandle(handle);
    journal("RendererProcess closed its pipe");
    rendererChannelClosed();
    // The waits of renderers that ended before are done with.
    for (auto it = p.enders.begin(); it != p.enders.end();)
        if (WaitForSingleObject(*it, 0) == WAIT_OBJECT_0)
        {
            CloseHandle(*it);
            it = p.enders.erase(it);
        }
        else
            ++it;
    Ending* ending = new Ending{child, reader};
    HANDLE ender = CreateThread(nullptr, 0, awaitRendererEnd, ending, 0, nullptr);
    if (ender)
        p.enders.push_back(ender);
    else
        awaitRendererEnd(ending);
}

DWORD WINAPI browserReader(void* handle)
{
    Reader reader{(HANDLE)handle, {}, 0};
    readLoop(reader, TID_UI);
    CefPostTask(TID_UI, CefCreateClosureTask([handle] { rendererEnded((HANDLE)handle); }));
    return 0;
}
} // namespace

void toRenderer(const json& message)
{
    if (process().singleProcess && filteredForRenderer(message))
        return;
    if (process().singleProcess)
        CefPostTask(TID_RENDERER, CefCreateClosureTask([message] { rendererReceive(message); }));
    else
        send(message);
}

namespace
{
bool deliverToBrowser(const json& message)
{
    if (process().initialized && process().singleProcess)
        return toUiThread(message);
    return send(message);
}

// What a page's document shows (its title, body colour and cursor, tooltip) goes to the browser side as it
// stands at the end of the renderer's turn, as a browser's renderer reports the state a page's task left: the
// changes of one turn merge, the newest of each kind for each browser, so a page that changes them in a loop
// sends one message of each kind a turn, not one a change. What waits goes before the page's next other message,
// so the browser side still sees it where it was made.
// Renderer side.
std::mutex g_stateLock;
std::vector<json> g_state; // the waiting changes, in the order of each one's first change this turn
bool g_stateFlushPosted = false;

void mergePageState(const json& message)
{
    bool post = false;
    {
        std::lock_guard<std::mutex> hold(g_stateLock);
        auto same = std::find_if(g_state.begin(), g_state.end(), [&](const json& waiting) {
            return waiting.value("b", 0) == message.value("b", 0) && waiting.value("k", "") == message.value("k", "");
        });
        if (same != g_state.end())
            *same = message;
        else
            g_state.push_back(message);
        post = !g_stateFlushPosted;
        g_stateFlushPosted = true;
    }
    if (post && !CefPostTask(TID_RENDERER, CefCreateClosureTask([] { flushPageState(); })))
        flushPageState();
}
} // namespace

void flushPageState()
{
    std::vector<json> waiting;
    {
        std::lock_guard<std::mutex> hold(g_stateLock);
        waiting.swap(g_state);
        g_stateFlushPosted = false;
    }
    for (const json& message : waiting)
        deliverToBrowser(message);
}

bool toBrowser(const json& message)
{
    if (isPageState(message))
    {
        mergePageState(message);
        return true;
    }
    flushPageState();
    return deliverToBrowser(message);
}

bool startRendererProcess(const CefSettings& settings, CefRefPtr<CefApp> app, const json& extraInfo)
{
    Pipe& p = pipe();
    rendererStartArgs() = RendererStart{settings, app, extraInfo};
    wchar_t name[128];
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    swprintf(name, 128, L"\\\\.\\pipe\\cefstandin-%lu-%llx", GetCurrentProcessId(),
             (unsigned long long)counter.QuadPart);
    HANDLE server = CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                     65536, 65536, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE)
        return false;

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring program = settings.browser_subprocess_path.empty() ? std::wstring(self)
                                                                    : settings.browser_subprocess_path.ToWString();
    CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
    commandLine->SetProgram(program);
    commandLine->AppendSwitchWithValue("type", "renderer");
    commandLine->AppendSwitchWithValue("cef-channel", name);
    if (CefRefPtr<CefBrowserProcessHandler> handler = app ? app->GetBrowserProcessHandler() : nullptr)
        handler->OnBeforeChildProcessLaunch(commandLine);
    std::wstring text = commandLine->GetCommandLineString().ToWString();
    journal("LaunchRenderer " + narrow(text));

    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(program.c_str(), text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    {
        journal("LaunchRenderer failed error=" + std::to_string(GetLastError()));
        CloseHandle(server);
        return false;
    }
    CloseHandle(pi.hThread);
    // The child connects (see RendererWatch).
    RendererWatch* watch = new RendererWatch{pi.hProcess, name};
    HANDLE watcher = CreateThread(nullptr, 0, watchRenderer, watch, 0, nullptr);
    BOOL connected = ConnectNamedPipe(server, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
    InterlockedExchange(&watch->connected, 1);
    if (watcher)
    {
        WaitForSingleObject(watcher, INFINITE);
        CloseHandle(watcher);
    }
    delete watch;
    if (!connected || WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0)
    {
        journal("LaunchRenderer: the renderer ended before it connected");
        TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hProcess);
        CloseHandle(server);
        return false;
    }
    {
        // The first message is the start of the renderer side, with what the browser process handed it.
        std::lock_guard<std::mutex> lock(p.writeLock);
        p.handle = server;
        p.child = pi.hProcess;
        const std::string start = json{{"k", "start"}, {"extra", extraInfo}}.dump();
        const uint32_t length = (uint32_t)start.size();
        if (writeAll(server, &length, 4))
            writeAll(server, start.data(), length);
    }
    p.reader = CreateThread(nullptr, 0, browserReader, server, 0, nullptr);
    return true;
}

bool endRendererProcessForTest()
{
    return !process().singleProcess && send(json{{"k", "end"}});
}

bool killRendererProcess()
{
    std::lock_guard<std::mutex> lock(pipe().writeLock);
    return pipe().child && TerminateProcess(pipe().child, 1);
}

bool ensureRendererProcess()
{
    Pipe& p = pipe();
    if (process().singleProcess || !process().initialized || process().shutDown)
        return true;
    if (!p.gone)
        return true;
    journal("RendererProcess restarted for a navigation");
    const RendererStart args = rendererStartArgs();
    if (!startRendererProcess(args.settings, args.app, args.extra))
    {
        journal("RendererProcess failed to start");
        return false;
    }
    p.gone = false;
    rendererProcessRestarted();
    return true;
}

void stopRendererProcess()
{
    Pipe& p = pipe();
    // Renderers that closed their pipes before are ended by now, or at most after their grace time.
    for (HANDLE ender : p.enders)
    {
        WaitForSingleObject(ender, INFINITE);
        CloseHandle(ender);
    }
    p.enders.clear();
    HANDLE handle, child;
    {
        std::lock_guard<std::mutex> lock(p.writeLock);
        handle = p.handle;
        child = p.child;
        p.handle = INVALID_HANDLE_VALUE;
        p.child = nullptr;
    }
    if (handle != INVALID_HANDLE_VALUE)
    {
        FlushFileBuffers(handle);
        DisconnectNamedPipe(handle);
        CloseHandle(handle);
    }
    if (child)
    {
        // The child ends when its pipe closes; one that hangs is ended rather than left behind.
        if (WaitForSingleObject(child, 10000) != WAIT_OBJECT_0)
        {
            journal("RendererProcess did not end: terminated");
            TerminateProcess(child, 1);
        }
        DWORD code = 0;
        GetExitCodeProcess(child, &code);
        journal("RendererProcess ended code=" + std::to_string(code));
        CloseHandle(child);
    }
    if (p.reader)
    {
        WaitForSingleObject(p.reader, 10000);
        CloseHandle(p.reader);
        p.reader = nullptr;
    }
}

int runRendererProcess(CefRefPtr<CefApp> app, CefRefPtr<CefCommandLine> commandLine)
{
    std::wstring name = commandLine->GetSwitchValue("cef-channel").ToWString();
    if (name.rfind(L"\\\\.\\pipe\\cefstandin-", 0) != 0)
        return 1;
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        journal("Renderer could not open its channel error=" + std::to_string(GetLastError()));
        return 1;
    }
    {
        std::lock_guard<std::mutex> lock(pipe().writeLock);
        pipe().handle = h;
    }
    process().singleProcess = false;
    journal("Renderer started");
    json start;
    Reader reader{h, {}, 0};
    if (readMessage(reader, start) && start.is_object() && start.value("k", "") == "start")
    {
        const json extra = start.value("extra", json::array());
        CefPostTask(TID_RENDERER, CefCreateClosureTask([app, extra] { rendererStart(app, extra); }));
        readLoop(reader, TID_RENDERER);
    }
    else
        journal("Renderer: the browser process did not start the renderer side");
    // The browser process is gone or done: let the renderer side finish what it has, then end.
    CefTestFlushThread(TID_RENDERER);
    {
        std::lock_guard<std::mutex> lock(pipe().writeLock);
        CloseHandle(pipe().handle);
        pipe().handle = INVALID_HANDLE_VALUE;
    }
    journal("Renderer ended");
    return 0;
}

} // namespace cefstandin

void cef_set_renderer_message_filter(cef_renderer_message_filter_t filter)
{
    cefstandin::g_rendererFilter.store(filter);
}

namespace cefstandin
{
// ---- argument lists ------------------------------------------------------------------------------------------

json listToJson(CefRefPtr<CefListValue> list)
{
    CefRefPtr<CefValue> value = CefValue::Create();
    if (list)
        value->SetList(list);
    else
        value->SetList(CefListValue::Create());
    std::string text = CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
    json j = json::parse(text, nullptr, false);
    return j.is_discarded() ? json::array() : j;
}

CefRefPtr<CefListValue> listFromJson(const json& array)
{
    CefRefPtr<CefValue> value = CefParseJSON(CefString(array.dump()), JSON_PARSER_RFC);
    CefRefPtr<CefListValue> list = value ? value->GetList() : nullptr;
    return list ? list : CefListValue::Create();
}
} // namespace cefstandin

size_t CefTestPageStateWakes()
{
    return cefstandin::g_wakes.load();
}

size_t CefTestPageStateMessages()
{
    return cefstandin::g_uiStateMessages.load();
}

size_t CefTestPageTrafficBound()
{
    return cefstandin::kPageQueued;
}
