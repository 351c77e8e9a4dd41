// framehandover_host SCRIPT: the host side of a two-process frame test. Started by the test client with the
// SDK's token switch, it binds the real platform SDK through the client link, keeps a task manager, and runs
// the script's "host" lines (see testing/hostclient/README.md), handing the paints the script defines to the
// task manager the way the browser side does. It ends when the client exits, with 0 when every line passed.
#include "axhosttaskmgr.h"
#include "scriptlines.h"
#include "talvoaxhostconnect.h"
#include "testpage.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <string>

namespace
{
struct Events : IAxHostTaskObserver, IConnectServiceSink
{
    ZuAxHostTaskMgr* mgr = nullptr;
    std::deque<std::string> seen; // "newtask 7", "ack 7", "sync 7 1", "removed 7", ...
    std::map<int32_t, int32_t> connections; // client id -> the connection it came on

    void onHostNewTaskMsg(int32_t id, HWND, int32_t, int32_t, int32_t, int32_t, int32_t,
                          const std::wstring&) override
    {
        seen.push_back("newtask " + std::to_string(id));
    }
    void onNavigateNewUrlMsg(int32_t id, const std::wstring&) override
    {
        seen.push_back("navigate " + std::to_string(id));
    }
    void onRemoveTaskMsg(int32_t id) override { seen.push_back("removed " + std::to_string(id)); }
    void onHostWindowMsg(int32_t id, uint32_t message, uint32_t wParam, uint32_t) override
    {
        if (message == 0)
            seen.push_back("sync " + std::to_string(id) + " " + std::to_string(wParam));
    }
    void onShow(int32_t, bool) override {}
    void onExecuteJavaScript(int32_t, const std::wstring&) override {}
    void onReload(int32_t) override {}

    void addClient(int32_t c, uint32_t id) override
    {
        connections[(int32_t)id] = c;
        mgr->addClient(c, id);
    }
    void removeClient(int32_t c, uint32_t id) override { mgr->removeClient(c, id); }
    void onData(int32_t c, uint32_t id, const std::string& body) override
    {
        if (body.size() >= 4 && *reinterpret_cast<const uint32_t*>(body.data()) == 125)
            seen.push_back("ack " + std::to_string(id));
        mgr->onData(c, id, body);
    }
};

// How long a wait for the client may take before it counts as hung: only a safety net, a wait ends as soon
// as what it waits for happened. TALVO_TEST_SAFETY_NET seconds, as the client takes it; 120 without.
ULONGLONG safetyNetMs()
{
    const char* seconds = std::getenv("TALVO_TEST_SAFETY_NET");
    const double s = seconds ? std::atof(seconds) : 0.0;
    return (ULONGLONG)((s > 0 ? s : 120.0) * 1000.0);
}

// Dispatches the thread's messages until done() holds; `seen` looks at each message just after it ran.
bool pumpUntil(const std::function<bool()>& done, const std::function<void(const MSG&)>& seen = nullptr)
{
    const ULONGLONG start = GetTickCount64();
    for (;;)
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_QUIT)
            {
                // The client's exit may come while a line still waits: the quit stays for the last loop.
                PostQuitMessage((int)msg.wParam);
                return done();
            }
            DispatchMessageW(&msg);
            if (seen)
                seen(msg);
        }
        if (done())
            return true;
        if (GetTickCount64() - start > safetyNetMs())
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t root[260];
    DWORD n = GetEnvironmentVariableW(L"APPLICATION_ROOT_PATH", root, 260);
    if (n > 0 && n < 260)
        SetDllDirectoryW(root);
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring scriptPath;
    for (int i = 1; i < argc; ++i)
        if (wcsncmp(argv[i], L"/sdktoken:", 10) != 0)
            scriptPath = argv[i];
    std::vector<ScriptLine> lines;
    std::string error;
    if (!readScript(scriptPath, lines, error))
    {
        printf("host: %s\n", error.c_str());
        return 2;
    }

    ZuAxHostTaskMgr mgr;
    Events events;
    events.mgr = &mgr;
    OpConnectService link;
    IConnectPort* port = link.getPort(&events);
    if (!port)
    {
        printf("host: cannot bind the platform SDK\n");
        return 3;
    }
    mgr.setConnectPort(port);
    mgr.setObserver(&events);

    TestPage page;
    std::map<int, PageImage> images; // per client id, as the browser side would hold its view
    auto fail = [&](const ScriptLine& line, const std::string& why)
    {
        printf("host: line %d FAILED: %s\n", line.number, why.c_str());
        fflush(stdout);
        return 1;
    };
    auto take = [&](const std::string& what)
    {
        return pumpUntil(
            [&]
            {
                for (auto it = events.seen.begin(); it != events.seen.end(); ++it)
                    if (*it == what)
                    {
                        events.seen.erase(it);
                        return true;
                    }
                return false;
            });
    };

    for (const ScriptLine& line : lines)
    {
        const auto& t = line.tokens;
        if (t[0] == "paint")
        {
            PaintDef p;
            if (!TestPage::parse(std::vector<std::string>(t.begin() + 1, t.end()), p, error))
                return fail(line, error);
            page.define(p);
            continue;
        }
        if (t[0] != "host" || t.size() < 3)
            continue;
        const std::string& cmd = t[1];
        if (cmd == "wait" && t.size() >= 4)
        {
            std::string what = t[2] + " " + t[3] + (t.size() >= 5 ? " " + t[4] : "");
            if (!take(what))
                return fail(line, "never saw " + what);
        }
        else if (cmd == "paint" && t.size() >= 4)
        {
            int cid = atoi(t[2].c_str());
            const PaintDef* p = page.find(atoi(t[3].c_str()));
            if (!p)
                return fail(line, "paint " + t[3] + " is not defined");
            PageImage& image = images[cid];
            TestPage::apply(image, *p);
            std::vector<AxRect> rects;
            for (const PaintRect& r : p->rects)
            {
                AxRect a;
                a.left = r.left;
                a.top = r.top;
                a.right = r.right;
                a.bottom = r.bottom;
                rects.push_back(a);
            }
            mgr.cef_onPaint_msg(cid, 0, rects, reinterpret_cast<const char*>(image.pixels.data()),
                                image.width, image.height);
        }
        else if (cmd == "expect-held" && t.size() >= 3)
        {
            ZuAxHostTask* task = mgr.findTask((uint32_t)atoi(t[2].c_str()));
            if (!task || !task->hasCacheFrame())
                return fail(line, "no frame is held back");
        }
        else if (cmd == "expect-tasks" && t.size() >= 3)
        {
            if (mgr.entryCount() != (size_t)atoi(t[2].c_str()))
                return fail(line, std::to_string(mgr.entryCount()) + " task entries");
        }
        else if (cmd == "tick")
        {
            // The resend timer runs once more (and finds what it finds): what it would send is out after this.
            const uint32_t timer = mgr.timerId();
            if (timer == 0)
                return fail(line, "no resend timer runs");
            bool ticked = false;
            auto seen = [&](const MSG& m)
            {
                if (m.message == WM_TIMER && m.hwnd == nullptr && m.wParam == timer)
                    ticked = true;
            };
            if (!pumpUntil([&] { return ticked; }, seen))
                return fail(line, "the resend timer never ran");
        }
        else if (cmd == "mark" && t.size() >= 3)
        {
            // Message 0 for the client id: the marker a client's "expect-none ... until=0" reads up to.
            const int32_t cid = atoi(t[2].c_str());
            auto it = events.connections.find(cid);
            const uint32_t body = 0;
            if (it == events.connections.end() ||
                port->send(it->second, (uint32_t)cid, std::string(reinterpret_cast<const char*>(&body), 4),
                           MessageKind::Ordinary) != 0)
                return fail(line, "cannot send the marker for " + t[2]);
        }
        else
            return fail(line, "unknown host command " + cmd);
    }
    // The client's exit closes everything and the quit timer ends the loop. The loop is this program's own:
    // CEF is not initialised here, so its loop would return at once, and the process would end with frames
    // still queued for the client (a paint the client waits for, lost with the SDK's writer thread).
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    printf("host: all host lines passed\n");
    fflush(stdout);
    return 0;
}
