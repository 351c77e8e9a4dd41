// The host's own windows driven from outside: this program starts the host's browser side (CEF stand-in,
// single process, off screen), reads one command a line on its standard input and answers in the file named
// by its argument (one line each, flushed), while the test (tests/e2e/hostwindows_e2e.py) moves the real mouse and keyboard over the windows and
// takes screenshots. Commands run on the UI thread:
//
//   open X Y W H URL        a page opens a window ("openUrl" of a page window): "opened ID HWND"
//   call ID NAME [ARGS]     RootWindow::onJsCall(NAME, ARGS): "called 0", or "called -1" when it was refused
//   state ID                "state ID exists=E visible=V iconic=I zoomed=Z X Y W H CW CH" (window rect, client size)
//   hittest ID SX SY        WM_NCHITTEST at a screen point: "hit CODE"
//   minmax ID               WM_GETMINMAXINFO: "minmax MINW MINH MAXX MAXY MAXW MAXH"
//   sysclose ID             WM_SYSCOMMAND SC_CLOSE: "sysclosed"
//   target X Y W H          a plain window of this program: "target HWND"; its clicks print "target-click X Y"
//   workarea                "workarea L T R B"
//   desktop                 "desktop HWND" (a window of another process under Wine)
//   capture                 "capture HWND": the window with the mouse capture (a move or size loop holds it)
//   windows                 "windows N"
// With "-disable-off-screen" after the answers file the pages are windowed: CEF paints them into windows of
// its own inside the containers, and these commands look at them:
//   browser ID              "browser HWND X Y W H": the page's own window (screen rectangle)
//   addchild ID X Y W H     a window inside the page's window, as the browser adds them: "addchild HWND"
//   nchit HWND SX SY        WM_NCHITTEST of any window of this program at a screen point: "nchit CODE"
//   ncpaint ID              the non-client painting messages sent to the page's window: "ncpaint N", N of
//                           them reached the procedure the window had when first asked (the browser's own)
//   focus                   "focus HWND": the window with the keyboard focus
// When the message loop ends (the window command "quit", or the last window closed), "ended" is printed.
#include "hostglobals.h"
#include "hostsettings.h"
#include "include/cef_app.h"
#include "rootwindow.h"
#include "talvo_app.h"
#include "talvohostmodulemgr.h"
#include "windowmgr.h"

#include "../driverio.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace
{
using driverio::say;
using driverio::widen;

std::string hex(HWND h)
{
    char text[32];
    snprintf(text, sizeof text, "%lu", (unsigned long)(ULONG_PTR)h);
    return text;
}

LRESULT CALLBACK targetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN)
        say("target-click " + std::to_string((short)LOWORD(lParam)) + " " + std::to_string((short)HIWORD(lParam)));
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

RootWindow* g_launcher = nullptr; // the page window whose "openUrl" opens the others

// The procedure a page's window had before anything of the host hooked it, and how many non-client painting
// messages reached it.
WNDPROC g_browserProc = nullptr;
int g_ncPaintSeen = 0;

LRESULT CALLBACK browserSpyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCPAINT || message == 0x00AE || message == 0x00AF)
        ++g_ncPaintSeen;
    return CallWindowProcW(g_browserProc, hwnd, message, wParam, lParam);
}

// A window class of the driver's own with the arrow cursor and a stock background; returns its name.
const wchar_t* registerPlainClass(const wchar_t* name, WNDPROC proc, int brush)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(brush);
    wc.lpszClassName = name;
    RegisterClassW(&wc); // a second registration fails harmlessly
    return name;
}

HWND browserWindow(int id)
{
    RootWindow* w = WindowMgr::getInstance()->getRootWindow(id, false);
    CefRefPtr<CefBrowser> browser = w ? w->getBrowser() : nullptr;
    return browser ? browser->GetHost()->GetWindowHandle() : nullptr;
}

void run(const std::string& line)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    WindowMgr* mgr = WindowMgr::getInstance();
    if (command == "open")
    {
        int x, y, w, h;
        std::string url;
        in >> x >> y >> w >> h >> url;
        size_t before = mgr->windowCountForTest();
        std::string args = "{\"url\":\"" + url + "\",\"istransparent\":false,\"x\":" + std::to_string(x) +
                           ",\"y\":" + std::to_string(y) + ",\"w\":" + std::to_string(w) + ",\"h\":" + std::to_string(h) +
                           "}";
        g_launcher->onJsCall(CefString(L"openUrl"), CefString(widen(args)));
        RootWindow* opened = nullptr;
        for (auto& e : mgr->windows())
            if (!opened || e.first < opened->id())
                opened = e.second;
        if (mgr->windowCountForTest() == before + 1 && opened)
            say("opened " + std::to_string(opened->id()) + " " + hex(opened->hwnd()));
        else
            say("open failed");
    }
    else if (command == "call")
    {
        int id;
        std::string name, args;
        in >> id >> name;
        std::getline(in, args);
        if (!args.empty() && args[0] == ' ')
            args.erase(0, 1);
        RootWindow* w = mgr->getRootWindow(id, false);
        if (w)
            say(w->onJsCall(CefString(widen(name)), CefString(widen(args))) ? "called 0" : "called -1");
        else
            say("no window");
    }
    else if (command == "state")
    {
        int id;
        in >> id;
        RootWindow* w = mgr->getRootWindow(id, false);
        if (!w || !IsWindow(w->hwnd()))
        {
            say("state " + std::to_string(id) + " exists=0");
            return;
        }
        RECT r, c;
        GetWindowRect(w->hwnd(), &r);
        GetClientRect(w->hwnd(), &c);
        char text[256];
        snprintf(text, sizeof text, "state %d exists=1 visible=%d iconic=%d zoomed=%d %ld %ld %ld %ld %ld %ld", id,
                 IsWindowVisible(w->hwnd()) ? 1 : 0, IsIconic(w->hwnd()) ? 1 : 0, IsZoomed(w->hwnd()) ? 1 : 0, r.left,
                 r.top, r.right - r.left, r.bottom - r.top, c.right, c.bottom);
        say(text);
    }
    else if (command == "hittest")
    {
        int id, sx, sy;
        in >> id >> sx >> sy;
        RootWindow* w = mgr->getRootWindow(id, false);
        LRESULT code = w ? SendMessageW(w->hwnd(), WM_NCHITTEST, 0, MAKELPARAM(sx, sy)) : -100;
        say("hit " + std::to_string((long)code));
    }
    else if (command == "minmax")
    {
        int id;
        in >> id;
        RootWindow* w = mgr->getRootWindow(id, false);
        MINMAXINFO info = {};
        if (w)
            SendMessageW(w->hwnd(), WM_GETMINMAXINFO, 0, (LPARAM)&info);
        char text[128];
        snprintf(text, sizeof text, "minmax %ld %ld %ld %ld %ld %ld", info.ptMinTrackSize.x, info.ptMinTrackSize.y,
                 info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxSize.x, info.ptMaxSize.y);
        say(text);
    }
    else if (command == "sysclose")
    {
        int id;
        in >> id;
        if (RootWindow* w = mgr->getRootWindow(id, false))
            SendMessageW(w->hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
        say("sysclosed");
    }
    else if (command == "target")
    {
        int x, y, w, h;
        in >> x >> y >> w >> h;
        const wchar_t* name = registerPlainClass(L"windowdriver-target", targetProc, WHITE_BRUSH);
        HWND target = CreateWindowExW(0, name, L"target", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        say("target " + hex(target));
    }
    else if (command == "capture")
        say("capture " + hex(GetCapture()));
    else if (command == "desktop")
        say("desktop " + hex(GetDesktopWindow()));
    else if (command == "workarea")
    {
        RECT r;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
        say("workarea " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
            std::to_string(r.bottom));
    }
    else if (command == "windows")
        say("windows " + std::to_string(mgr->windowCountForTest()));
    else if (command == "browser")
    {
        int id;
        in >> id;
        HWND window = browserWindow(id);
        RECT r = {};
        if (window)
            GetWindowRect(window, &r);
        char text[128];
        snprintf(text, sizeof text, "browser %s %ld %ld %ld %ld", hex(window).c_str(), r.left, r.top,
                 r.right - r.left, r.bottom - r.top);
        say(text);
    }
    else if (command == "addchild")
    {
        int id, x, y, w, h;
        in >> id >> x >> y >> w >> h;
        const wchar_t* name = registerPlainClass(L"windowdriver-plugin", DefWindowProcW, BLACK_BRUSH);
        HWND parent = browserWindow(id);
        HWND child = parent ? CreateWindowExW(0, name, L"plugin", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr,
                                              GetModuleHandleW(nullptr), nullptr)
                            : nullptr;
        say("addchild " + hex(child));
    }
    else if (command == "nchit")
    {
        unsigned long window;
        int sx, sy;
        in >> window >> sx >> sy;
        HWND hwnd = reinterpret_cast<HWND>((ULONG_PTR)window);
        LRESULT code = IsWindow(hwnd) ? SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(sx, sy)) : -100;
        say("nchit " + std::to_string((long)code));
    }
    else if (command == "ncpaint")
    {
        int id;
        in >> id;
        HWND window = browserWindow(id);
        if (window && !g_browserProc)
            g_browserProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&browserSpyProc)));
        g_ncPaintSeen = 0;
        if (window)
        {
            SendMessageW(window, WM_NCPAINT, 1, 0);
            SendMessageW(window, 0x00AE, 0, 0);
            SendMessageW(window, 0x00AF, 0, 0);
        }
        say("ncpaint " + std::to_string(window ? g_ncPaintSeen : -1));
    }
    else if (command == "focus")
        say("focus " + hex(GetFocus()));
    else
        say("unknown " + command);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        if (FILE* f = fopen(argv[1], "w"))
            driverio::answers = f;
    wchar_t delay[16] = {};
    DWORD length = GetEnvironmentVariableW(L"TALVO_TEST_HOST_QUIT_DELAY_MS", delay, 16);
    if (length && length < 16 && wcstoul(delay, nullptr, 10) != 0)
        WindowMgr::setLastWindowQuitDelayMsForTest((UINT)wcstoul(delay, nullptr, 10));
    TalvoHostModuleMgr::getInstance()->init();
    CefRefPtr<CefTalvoApp> app = CefTalvoApp::getInstance();
    app->initCefEnv();
    g_launcher = new RootWindow(-1, nullptr, false);
    std::thread reader([] {
        std::string line;
        while (std::getline(std::cin, line))
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            CefPostTask(TID_UI, CefCreateClosureTask([line] { run(line); }));
        }
    });
    reader.detach();
    say("ready");
    app->runMessageLoop();
    say("ended");
    // The reader thread still waits on the input: the process ends here.
    ExitProcess(0);
}
