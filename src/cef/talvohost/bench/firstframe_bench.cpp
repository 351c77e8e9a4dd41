// firstframe_bench: the time from a client's new-task message to the page's first frame at the client, through
// the host (talvohost with the CEF stand-in), against the stand-in alone creating the same windowless browser
// for the same page in this bare program. Medians of several pages, side by side in one run. What the host adds
// is its hidden host parent window (one top-level window under Wine is an X11 window; the page's container is
// a child of it), the link's two messages (the new task in, the paint message out: one round trip), and the
// first frame copied into the page's new shared-memory section (a first touch of every memory page of it); the
// lines below the figures show these. A section is never handed from one page to another: a client still
// mapping the page that went would see the next one.
#include "clientmessages.h"
#include "hostprocess.h"
#include "include/cef_app.h"
#include "include/cef_testing.h"
#include "sdkpipeclient.h"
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
const int kPages = 15;
const int kWidth = 640, kHeight = 480;

std::string pageUrl()
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + "firstframe_bench.html";
    std::ofstream(path, std::ios::binary) << "<html><head><title>Bench</title></head>"
                                             "<body style=\"background-color:#204080\"></body></html>";
    std::string url = "file:///" + path;
    std::replace(url.begin(), url.end(), '\\', '/');
    return url;
}

class Client : public CefClient, public CefRenderHandler, public CefLifeSpanHandler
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
        if (!firstFrame)
            firstFrame = talvotest::benchMs();
    }
    void OnAfterCreated(CefRefPtr<CefBrowser> b) override { browser = b; }
    void OnBeforeClose(CefRefPtr<CefBrowser>) override { closed = true; }
    double firstFrame = 0;
    bool closed = false;
    CefRefPtr<CefBrowser> browser;
    IMPLEMENT_REFCOUNTING(Client);
};

std::vector<double> standInAlone(const std::string& url)
{
    std::vector<double> times;
    CefSettings settings;
    settings.single_process = 1;
    settings.windowless_rendering_enabled = 1;
    if (!CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, nullptr, nullptr))
        return times;
    for (int i = 0; i < kPages; ++i)
    {
        CefRefPtr<Client> client = new Client;
        CefWindowInfo info;
        info.SetAsWindowless(nullptr, false);
        CefBrowserSettings bs;
        bs.windowless_frame_rate = 60;
        double t0 = talvotest::benchMs();
        CefBrowserHost::CreateBrowser(info, client.get(), url, bs, nullptr);
        CefTestPumpUntil([&] { return client->firstFrame != 0; });
        times.push_back(client->firstFrame - t0);
        client->browser->GetHost()->CloseBrowser(true);
        CefTestPumpUntil([&] { return client->closed; });
    }
    CefShutdown();
    return times;
}

std::vector<double> throughTheHost(const std::string& url, std::vector<double>& roundTrips)
{
    std::vector<double> times;
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring dir = self;
    dir = dir.substr(0, dir.find_last_of(L"\\/"));
    std::wstring sdk = L"Z:" + std::wstring(TALVO_SDK_DIR);
    std::replace(sdk.begin(), sdk.end(), L'/', L'\\');
    SetEnvironmentVariableW(L"APPLICATION_ROOT_PATH", sdk.c_str());
    HostProcess host;
    SdkPipeClient pipe;
    if (!host.start(dir + L"\\talvohost.exe", L"") || !pipe.connect(host.pid(), host.token(), 60000, host.handle()))
    {
        printf("cannot start the host: %s%s\n", host.error().c_str(), pipe.error().c_str());
        return times;
    }
    std::wstring wurl(url.begin(), url.end());
    for (int32_t page = 1; page <= kPages; ++page)
    {
        // The link's own round trip: a connect and the host's acknowledgement.
        double c0 = talvotest::benchMs();
        pipe.sendFrame(101, ClientMsg::frame(page, 1));
        TransferFrame ack;
        if (pipe.receive(60000, ack))
            roundTrips.push_back(talvotest::benchMs() - c0);
        ClientMsg::Writer task;
        task.u32(0).u32(0).u32(0).wtext(wurl).wtext(L"0|0|" + std::to_wstring(kWidth) + L"|" + std::to_wstring(kHeight)).wtext(L"");
        double t0 = talvotest::benchMs();
        pipe.sendFrame(101, ClientMsg::frame(page, 102, task.bytes()));
        TransferFrame f;
        while (pipe.receive(60000, f))
        {
            ClientMsg::Reader r(f.data);
            int32_t id = 0;
            uint32_t msg = 0;
            if (r.i32(id) && r.u32(msg) && id == page && msg == 513)
            {
                times.push_back(talvotest::benchMs() - t0);
                break;
            }
        }
        pipe.sendFrame(101, ClientMsg::frame(page, 3));
    }
    pipe.sendExit(0);
    DWORD code = 0;
    host.waitExit(30000, code);
    return times;
}
} // namespace

// What one hidden top-level window costs (the host's container of a client page is one; under Wine each is an
// X11 window), to read the difference between the two figures above.
std::vector<double> windowCreation()
{
    std::vector<double> times;
    for (int i = 0; i < kPages; ++i)
    {
        double t0 = talvotest::benchMs();
        HWND w = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                 nullptr, nullptr);
        times.push_back(talvotest::benchMs() - t0);
        DestroyWindow(w);
    }
    return times;
}

// What the first copy of a frame into a new section costs, against a copy into one already written.
std::vector<double> newSectionCopy()
{
    std::vector<double> times;
    const DWORD bytes = kWidth * kHeight * 4;
    std::vector<char> frame(bytes, 0x40);
    for (int i = 0; i < kPages; ++i)
    {
        HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, bytes, nullptr);
        void* view = section ? MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, bytes) : nullptr;
        if (view)
        {
            double t0 = talvotest::benchMs();
            memcpy(view, frame.data(), bytes);
            times.push_back(talvotest::benchMs() - t0);
            UnmapViewOfFile(view);
        }
        if (section)
            CloseHandle(section);
    }
    return times;
}

int wmain()
{
    std::string url = pageUrl();
    std::vector<double> roundTrips;
    std::vector<double> host = throughTheHost(url, roundTrips);
    std::vector<double> alone = standInAlone(url);
    std::vector<double> window = windowCreation();
    std::vector<double> section = newSectionCopy();
    double h = talvotest::median(host), a = talvotest::median(alone);
    printf("firstframe_bench: new task to first frame (640x480 windowless page, median of %d)\n", kPages);
    printf("  through the host:     %8.2f ms (%zu pages)\n", h, host.size());
    printf("  stand-in alone:       %8.2f ms (%zu pages)\n", a, alone.size());
    printf("  one hidden window:    %8.2f ms (part of the host's figure)\n", talvotest::median(window));
    printf("  link round trip:      %8.2f ms (part of the host's figure)\n", talvotest::median(roundTrips));
    printf("  copy into new section:%8.2f ms (part of the host's figure)\n", talvotest::median(section));
    if (h > 0 && a > 0)
        printf("  the host adds:        %8.1f %%  (goal: at most 20 %%)\n", (h - a) * 100.0 / a);
    return host.size() == (size_t)kPages && alone.size() == (size_t)kPages ? 0 : 1;
}
