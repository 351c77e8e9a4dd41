// Pages in the host's own windows painted by one renderer, and drops onto them through the system's drag and
// drop. This program starts the host's browser side (CEF stand-in, single process, off screen) with the render
// mode of its second argument ("gdi", "gl" or "dx"), reads one command a line on its standard input and answers
// in the file named by its first argument, while the test (tests/e2e/renderers_e2e.py) takes screenshots and
// moves the real pointer. Commands run on the UI thread:
//
//   open X Y W H URL     a page window (painted locally): "opened ID HWND"
//   painted ID           once the window's renderer has taken the page's first frame: "painted ID W H"
//   drop KIND EFFECTS    DoDragDrop at the pointer with a data object of KIND (files, text, html, link) offering
//                        the OLE drop effects EFFECTS: "dropped HRESULT EFFECT"
//   cursor               where the system has the pointer: "cursor X Y"
//   quit                 ends the program
#include "../../../source/tests/dropdataobject.h"
#include "hostglobals.h"
#include "include/cef_app.h"
#include "rootwindow.h"
#include "talvo_app.h"
#include "talvohostmodulemgr.h"
#include "windowmgr.h"

#include "../driverio.h"

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace
{
using driverio::say;
using driverio::widen;
RootWindow* g_launcher = nullptr;

// The drag source of the test: the drag ends (drops) when no mouse button is held.
class Source : public IDropSource
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource))
        {
            *object = static_cast<IDropSource*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keyState) override
    {
        if (escape)
            return DRAGDROP_S_CANCEL;
        return (keyState & (MK_LBUTTON | MK_RBUTTON)) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

int viewWidthOf(RootWindow* w)
{
    CefRefPtr<CefTalvoHandler> h = w ? w->handler() : nullptr;
    if (!h)
        return 0;
    if (g_renderMode == L"gl")
        return h->glRenderer().viewWidth();
    if (g_renderMode == L"dx")
        return h->dxRenderer().viewWidth();
    return h->gdiRenderer().viewWidth();
}

int g_waitId = 0;
void CALLBACK checkPainted(HWND, UINT, UINT_PTR timer, DWORD)
{
    RootWindow* w = WindowMgr::getInstance()->getRootWindow(g_waitId, false);
    if (viewWidthOf(w) <= 0)
        return;
    KillTimer(nullptr, timer);
    RECT c;
    GetClientRect(w->hwnd(), &c);
    say("painted " + std::to_string(g_waitId) + " " + std::to_string(c.right) + " " + std::to_string(c.bottom));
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
        std::string args = "{\"url\":\"" + url + "\",\"istransparent\":false,\"x\":" + std::to_string(x) +
                           ",\"y\":" + std::to_string(y) + ",\"w\":" + std::to_string(w) + ",\"h\":" + std::to_string(h) +
                           "}";
        g_launcher->onJsCall(CefString(L"openUrl"), CefString(widen(args)));
        RootWindow* opened = nullptr;
        for (auto& e : mgr->windows())
            if (e.second != g_launcher && (!opened || e.first < opened->id()))
                opened = e.second;
        if (opened)
            say("opened " + std::to_string(opened->id()) + " " + std::to_string((unsigned long)(ULONG_PTR)opened->hwnd()));
        else
            say("open failed");
    }
    else if (command == "painted")
    {
        in >> g_waitId;
        SetTimer(nullptr, 0, 20, checkPainted);
    }
    else if (command == "drop")
    {
        std::string kind;
        DWORD effects = 0;
        in >> kind >> effects;
        DropDataObject* data = nullptr;
        if (kind == "files")
            data = DropDataObject::files({L"C:\\windows\\win.ini", L"C:\\dir\\\u4E2D\u6587.txt"});
        else if (kind == "text")
            data = DropDataObject::unicodeText(L"dropped \u4E2D\u6587 text");
        else if (kind == "html")
            data = DropDataObject::html("<b>bold</b> \xE2\x82\xAC", "http://127.0.0.1/source.html");
        else if (kind == "link")
            data = DropDataObject::link(L"http://127.0.0.1/target?x=1\nLink title");
        if (!data)
        {
            say("dropped unknown-kind 0");
            return;
        }
        Source source;
        DWORD effect = DROPEFFECT_NONE;
        HRESULT hr = DoDragDrop(data, &source, effects, &effect);
        data->Release();
        say("dropped " + std::to_string((unsigned long)hr) + " " + std::to_string((unsigned long)effect));
    }
    else if (command == "cursor")
    {
        POINT p = {};
        GetCursorPos(&p);
        say("cursor " + std::to_string(p.x) + " " + std::to_string(p.y));
    }
    else if (command == "quit")
        ExitProcess(0);
    else
        say("unknown " + command);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        if (FILE* f = fopen(argv[1], "w"))
            driverio::answers = f;
    TalvoHostModuleMgr::getInstance()->init();
    g_renderMode = argc > 2 ? widen(argv[2]) : L"gdi";
    CefRefPtr<CefTalvoApp> app = CefTalvoApp::getInstance();
    app->initCefEnv();
    g_launcher = new RootWindow(-1, nullptr, false);
    std::thread reader([] {
        std::string line;
        while (std::getline(std::cin, line))
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                CefPostTask(TID_UI, CefCreateClosureTask([line] { run(line); }));
        }
    });
    reader.detach();
    say("ready");
    app->runMessageLoop();
    ExitProcess(0);
}
