// hostwindows_bench: two figures of the host's windows, each beside what it is measured against.
//
// 1. An animated 1920x1080 page to the client end to end: the program is the client; it starts talvohost (CEF
//    stand-in, single process), opens a page whose script changes its colour every 10 ms, and for each frame maps
//    the section, copies the frame out and acknowledges it, as a client does. Frames per second over a few
//    seconds, against the goal of 60 (the browser renders at most 60 a second).
// 2. The GDI renderer painting a 1920x1080 view frame into a window (copy into its DIB section, then onto the
//    window), against a bare StretchDIBits of the same pixels onto the same window. Median time per frame and
//    the ratio (goal: at most 1.2). The renderer keeps each frame in its DIB for later repaints, so it moves the
//    pixels twice where the bare call moves them once; under Wine both moves are plain memory copies of about
//    the same cost, which holds the ratio near 2 whatever the copy is written like.
#include "clientmessages.h"
#include "framesection.h"
#include "hostprocess.h"
#include "include/cef_app.h"
#include "include/cef_testing.h"
#include "sdkpipeclient.h"
#include "talvo_osr_renderer.h"
#include "talvotest/benchclock.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const int kWidth = 1920, kHeight = 1080;

std::wstring animatedPage()
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    std::wstring path = std::wstring(dir) + L"hostwindows_bench.html";
    std::ofstream(path.c_str(), std::ios::binary)
        << "<html><head><title>Animated</title><script>"
           "var n = 0;"
           "setInterval(function () { n = (n + 1) % 200;"
           " document.body.style.backgroundColor = 'rgb(' + n + ',' + (200 - n) + ',128)'; }, 10);"
           "</script></head><body style=\"background-color:#204080\"></body></html>";
    std::wstring url = L"file:///" + path;
    std::replace(url.begin(), url.end(), L'\\', L'/');
    return url;
}

// Frames per second of an animated page at the client; -1 when the host could not be run.
double endToEnd(double& seconds, int& frames, uint64_t& checksum)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring dir = self;
    dir = dir.substr(0, dir.find_last_of(L"\\/"));
    std::wstring sdk = L"Z:" + std::wstring(TALVO_SDK_DIR);
    std::replace(sdk.begin(), sdk.end(), L'/', L'\\');
    SetEnvironmentVariableW(L"APPLICATION_ROOT_PATH", sdk.c_str());
    SetEnvironmentVariableW(L"TALVO_TEST_HOST_QUIT_DELAY_MS", L"100");
    std::wstring host = L"Z:" + std::wstring(TALVO_HOST_EXE);
    std::replace(host.begin(), host.end(), L'/', L'\\');
    HostProcess process;
    SdkPipeClient pipe;
    if (!process.start(host, L"-singleprocess") || !pipe.connect(process.pid(), process.token(), 60000, process.handle()))
    {
        printf("cannot start the host: %s%s\n", process.error().c_str(), pipe.error().c_str());
        return -1;
    }
    pipe.sendFrame(101, ClientMsg::frame(1, 1));
    ClientMsg::Writer task;
    task.u32(0).u32(0).u32(0).wtext(animatedPage()).wtext(L"0|0|1920|1080").wtext(L"");
    pipe.sendFrame(101, ClientMsg::frame(1, 102, task.bytes()));
    FrameSection section;
    std::vector<uint8_t> copy((size_t)kWidth * kHeight * 4);
    double first = 0, last = 0;
    frames = 0;
    checksum = 0;
    const double window = 4000; // ms of frames counted after the first
    TransferFrame f;
    while (pipe.receive(30000, f))
    {
        ClientMsg::Reader r(f.data);
        int32_t id = 0;
        uint32_t msg = 0, type, textLength, width, height, rectBytes, size, handle, pid;
        if (!r.i32(id) || !r.u32(msg) || id != 1 || msg != 513)
            continue;
        if (!r.u32(type) || !r.u32(textLength) || !r.u32(width) || !r.u32(height) || !r.u32(rectBytes))
            continue;
        ClientMsg::Reader rest(f.data, 8 + 20 + rectBytes);
        if (!rest.u32(size) || !rest.u32(handle) || !rest.u32(pid))
            continue;
        bool remapped = false;
        if (width == (uint32_t)kWidth && height == (uint32_t)kHeight && section.attach(pid, handle, size, remapped))
        {
            memcpy(copy.data(), section.data(), copy.size());
            checksum += copy[(size_t)(frames % kHeight) * kWidth * 4];
        }
        pipe.sendFrame(101, ClientMsg::frame(1, 125, ClientMsg::Writer().u32(0).bytes()));
        double t = talvotest::benchMs();
        if (!first)
            first = t;
        else
            ++frames;
        last = t;
        if (t - first >= window)
            break;
    }
    pipe.sendFrame(101, ClientMsg::frame(1, 3));
    pipe.sendExit(0);
    DWORD code = 0;
    process.waitExit(30000, code);
    seconds = (last - first) / 1000.0;
    return seconds > 0 ? frames / seconds : 0;
}

class AloneClient : public CefClient, public CefRenderHandler, public CefLifeSpanHandler
{
public:
    CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    bool GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) override
    {
        rect = CefRect(0, 0, kWidth, kHeight);
        return true;
    }
    void OnPaint(CefRefPtr<CefBrowser>, PaintElementType, const RectList&, const void*, int, int) override
    {
        double t = talvotest::benchMs();
        if (!first)
            first = t;
        else
            ++frames;
        last = t;
    }
    void OnAfterCreated(CefRefPtr<CefBrowser> b) override { browser = b; }
    void OnBeforeClose(CefRefPtr<CefBrowser>) override { closed = true; }
    double first = 0, last = 0;
    int frames = 0;
    bool closed = false;
    CefRefPtr<CefBrowser> browser;
    IMPLEMENT_REFCOUNTING(AloneClient);
};

// Frames per second of the same page in the CEF stand-in alone, in this program: what the browser itself makes.
double standInAlone()
{
    CefSettings settings;
    settings.single_process = 1;
    settings.windowless_rendering_enabled = 1;
    if (!CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, nullptr, nullptr))
        return -1;
    CefRefPtr<AloneClient> client = new AloneClient;
    CefWindowInfo info;
    info.SetAsWindowless(nullptr, false);
    CefBrowserSettings bs;
    bs.windowless_frame_rate = 60;
    CefBrowserHost::CreateBrowser(info, client.get(), animatedPage(), bs, nullptr);
    CefTestPumpUntil([&] { return client->first != 0 && client->last - client->first >= 4000; });
    double fps = client->frames / ((client->last - client->first) / 1000.0);
    client->browser->GetHost()->CloseBrowser(true);
    CefTestPumpUntil([&] { return client->closed; });
    client->browser = nullptr;
    CefShutdown();
    return fps;
}

LRESULT CALLBACK plainProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return DefWindowProcW(h, m, w, l);
}

void gdiRenderer(double& rendererMs, double& bareMs)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = plainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"hostwindows_bench";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    std::vector<uint32_t> frames[2];
    for (int k = 0; k < 2; ++k)
    {
        frames[k].resize((size_t)kWidth * kHeight);
        for (size_t i = 0; i < frames[k].size(); ++i)
            frames[k][i] = 0xFF000000u | (uint32_t)(i * (k ? 7 : 13));
    }
    RectList all{CefRect(0, 0, kWidth, kHeight)};
    OsrRendererGDI renderer;
    renderer.setWindow(window);
    const int rounds = 40;
    std::vector<double> ours, bare, copyMs;
    HDC dc = GetDC(window);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    renderer.OnPaint(nullptr, PET_VIEW, all, frames[0].data(), kWidth, kHeight); // the DIB is made once
    for (int i = 0; i < rounds; ++i)
    {
        // Alternate the two, each with a frame of its own, so neither finds the other's pixels in place.
        const uint32_t* pixels = frames[i % 2].data();
        double t0 = talvotest::benchMs();
        renderer.OnPaint(nullptr, PET_VIEW, all, pixels, kWidth, kHeight);
        double tm = talvotest::benchMs();
        renderer.Render();
        GdiFlush();
        double t1 = talvotest::benchMs();
        copyMs.push_back(tm - t0);
        StretchDIBits(dc, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
        GdiFlush();
        double t2 = talvotest::benchMs();
        ours.push_back(t1 - t0);
        bare.push_back(t2 - t1);
    }
    ReleaseDC(window, dc);
    DestroyWindow(window);
    rendererMs = talvotest::median(ours);
    printf("(of which the copy into the view's DIB: %.2f ms)\n", talvotest::median(copyMs));
    bareMs = talvotest::median(bare);
}
} // namespace

int wmain()
{
    double rendererMs = 0, bareMs = 0;
    gdiRenderer(rendererMs, bareMs);
    printf("GDI renderer, 1920x1080 view frame onto a window: %.2f ms; bare StretchDIBits of the same pixels: "
           "%.2f ms; ratio %.2f (goal <= 1.2)\n",
           rendererMs, bareMs, bareMs > 0 ? rendererMs / bareMs : 0.0);
    double seconds = 0;
    int frames = 0;
    uint64_t checksum = 0;
    double alone = standInAlone();
    double fps = endToEnd(seconds, frames, checksum);
    if (fps >= 0)
        printf("animated 1920x1080 page to the client, end to end with acknowledgements: %.1f frames/s (%d frames "
               "in %.1f s); the CEF stand-in alone renders the same page at %.1f frames/s (goal >= 60)\n",
               fps, frames, seconds, alone);
    return fps >= 0 ? 0 : 1;
}
