// framehandover_bench: what handing a 1920x1080 frame to the client costs, against a bare memcpy of the same
// bytes (full frame and a 10% dirty rectangle), and how many frames per second reach a client that takes each
// frame out of the section and acknowledges it.
//
// Run without arguments it is the client: it starts itself as the host (with the SDK's token switch), which
// binds the real platform SDK, measures and prints the figures. The client opens two pages: frames of page 1
// (the hand-over cost, the host not waiting) are only acknowledged; frames of page 2 (end to end) are mapped,
// copied out of the section and then acknowledged, each before the host sends the next.
#include "axhosttaskmgr.h"
#include "clientmessages.h"
#include "framesection.h"
#include "hostprocess.h"
#include "sdkpipeclient.h"
#include "talvoaxhostconnect.h"

#include "talvotest/benchclock.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
const int32_t kWidth = 1920, kHeight = 1080;
const int kHandOvers = 150;
const int kEndToEnd = 240;

struct Link : IConnectServiceSink
{
    ZuAxHostTaskMgr* mgr = nullptr;
    int acks[3] = {0, 0, 0};
    int tasks = 0;
    void addClient(int32_t c, uint32_t id) override { mgr->addClient(c, id); }
    void removeClient(int32_t c, uint32_t id) override { mgr->removeClient(c, id); }
    void onData(int32_t c, uint32_t id, const std::string& body) override
    {
        uint32_t msg = body.size() >= 4 ? *reinterpret_cast<const uint32_t*>(body.data()) : 0;
        if (id < 3)
            acks[id] += msg == 125;
        tasks += msg == 102;
        mgr->onData(c, id, body);
    }
};

bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    while (!done())
    {
        if (GetTickCount() - start > timeoutMs)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (!done())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    return true;
}

int runHost()
{
    wchar_t root[260];
    DWORD n = GetEnvironmentVariableW(L"APPLICATION_ROOT_PATH", root, 260);
    if (n > 0 && n < 260)
        SetDllDirectoryW(root);
    ZuAxHostTaskMgr mgr;
    Link link;
    link.mgr = &mgr;
    OpConnectService service;
    IConnectPort* port = service.getPort(&link);
    if (!port)
    {
        printf("cannot bind the platform SDK\n");
        return 1;
    }
    mgr.setConnectPort(port);
    if (!pumpUntil([&] { return link.tasks >= 2; }, 30000))
    {
        printf("the client opened no page\n");
        return 1;
    }
    ZuAxHostTask* task = mgr.findTask(1);
    if (!task || !mgr.findTask(2))
        return 1;
    const size_t bytes = (size_t)kWidth * kHeight * 4;
    std::vector<uint32_t> frames[2] = {std::vector<uint32_t>((size_t)kWidth * kHeight),
                                       std::vector<uint32_t>((size_t)kWidth * kHeight)};
    for (size_t i = 0; i < frames[0].size(); ++i)
    {
        frames[0][i] = (uint32_t)i * 2654435761u;
        frames[1][i] = ~frames[0][i];
    }
    AxRect full;
    full.right = kWidth;
    full.bottom = kHeight;
    AxRect tenth; // 608 x 341 = 10.0% of the frame, in the middle
    tenth.left = (kWidth - 608) / 2;
    tenth.top = (kHeight - 341) / 2;
    tenth.right = tenth.left + 608;
    tenth.bottom = tenth.top + 341;
    const size_t tenthBytes = (size_t)608 * 341 * 4;

    // Each hand-over is timed against a bare memcpy of the same bytes from the same frame, in alternating
    // order; the medians keep the figures steady on a busy machine.
    std::vector<char> target(bytes);
    int sent = 0;
    auto measure =
        [&](const AxRect& rect, size_t copyBytes, int count, double& copyMedian, double& handMedian)
    {
        std::vector<double> copies, hands;
        for (int i = 0; i < count; ++i)
        {
            const uint32_t* frame = frames[i & 1].data();
            double t0 = talvotest::benchSeconds(), t1, t2;
            if (i & 1)
            {
                memcpy(target.data(), frame, copyBytes);
                t1 = talvotest::benchSeconds();
                task->unlockAck(); // as if the client had taken the last frame already
                mgr.cef_onPaint_msg(1, 0, {rect}, reinterpret_cast<const char*>(frame), kWidth, kHeight);
                t2 = talvotest::benchSeconds();
                copies.push_back(t1 - t0);
                hands.push_back(t2 - t1);
            }
            else
            {
                task->unlockAck();
                mgr.cef_onPaint_msg(1, 0, {rect}, reinterpret_cast<const char*>(frame), kWidth, kHeight);
                t1 = talvotest::benchSeconds();
                memcpy(target.data(), frame, copyBytes);
                t2 = talvotest::benchSeconds();
                hands.push_back(t1 - t0);
                copies.push_back(t2 - t1);
            }
            ++sent;
        }
        std::sort(copies.begin(), copies.end());
        std::sort(hands.begin(), hands.end());
        copyMedian = copies[copies.size() / 2];
        handMedian = hands[hands.size() / 2];
    };
    double copyFull, handFull, copyTenth, handTenth;
    measure(full, bytes, 5, copyFull, handFull); // the section is made and every page touched
    measure(full, bytes, kHandOvers, copyFull, handFull);
    measure(tenth, tenthBytes, kHandOvers * 4, copyTenth, handTenth);
    pumpUntil([&] { return link.acks[1] >= sent; }, 60000);

    // End to end: each frame waits for the client's acknowledgement of the one before.
    std::vector<double> rounds;
    double start = talvotest::benchSeconds();
    for (int i = 0; i < kEndToEnd; ++i)
    {
        double r0 = talvotest::benchSeconds();
        mgr.cef_onPaint_msg(2, 0, {full}, reinterpret_cast<const char*>(frames[i & 1].data()), kWidth,
                            kHeight);
        if (!pumpUntil([&] { return link.acks[2] > i; }, 10000))
        {
            printf("the client stopped acknowledging\n");
            return 1;
        }
        rounds.push_back(talvotest::benchSeconds() - r0);
    }
    std::sort(rounds.begin(), rounds.end());
    double medianRound = rounds[rounds.size() / 2];
    double elapsed = talvotest::benchSeconds() - start;
    double fps = kEndToEnd / elapsed;

    printf("frame hand-over, %dx%d BGRA (%u bytes); the host copies into the section and sends the paint "
           "message\n",
           kWidth, kHeight, (unsigned)bytes);
    printf("  (medians of %d frames each)\n", kHandOvers);
    printf("  memcpy, full frame             %8.3f ms\n", copyFull * 1e3);
    printf("  hand-over, full frame          %8.3f ms   %.2fx memcpy   (goal <= 1.30x)  %s\n", handFull * 1e3,
           handFull / copyFull, handFull / copyFull <= 1.3 ? "met" : "NOT MET");
    printf("  memcpy, 10%% rectangle's bytes  %8.3f ms\n", copyTenth * 1e3);
    printf("  hand-over, 10%% rectangle       %8.3f ms   %.2fx memcpy\n", handTenth * 1e3,
           handTenth / copyTenth);
    printf("end to end with acknowledgements: %d full frames in %.2f s = %.1f fps   (goal >= 60)  %s\n",
           kEndToEnd, elapsed, fps, fps >= 60 ? "met" : "NOT MET");
    printf("  median round (paint, client maps and copies the frame, acknowledges) %.3f ms = %.1f fps\n",
           medianRound * 1e3, 1.0 / medianRound);
    fflush(stdout);
    return 0;
}

int runClient(const std::wstring& self)
{
    wchar_t root[260];
    if (GetEnvironmentVariableW(L"APPLICATION_ROOT_PATH", root, 260) == 0)
    {
        std::wstring sdk = L"Z:" + std::wstring(TALVO_SDK_DIR);
        for (wchar_t& c : sdk)
            if (c == L'/')
                c = L'\\';
        SetEnvironmentVariableW(L"APPLICATION_ROOT_PATH", sdk.c_str());
    }
    HostProcess host;
    SdkPipeClient pipe;
    if (!host.start(self, L"") || !pipe.connect(host.pid(), host.token(), 60000, host.handle()))
    {
        printf("cannot start the host: %s%s\n", host.error().c_str(), pipe.error().c_str());
        return 1;
    }
    ClientMsg::Writer task;
    task.u32(0).u32(0).u32(0).wtext(L"about:blank").wtext(L"0|0|1920|1080").wtext(L"");
    for (int32_t page = 1; page <= 2; ++page)
    {
        pipe.sendFrame(101, ClientMsg::frame(page, 1));
        pipe.sendFrame(101, ClientMsg::frame(page, 102, task.bytes()));
    }
    FrameSection section;
    std::vector<char> taken;
    TransferFrame f;
    while (pipe.receive(120000, f))
    {
        ClientMsg::Reader r(f.data);
        int32_t page = 0;
        uint32_t id = 0, type, width, height, size, handle, pid;
        std::string text;
        std::vector<ClientMsg::Rect> rects;
        if (!r.i32(page) || !r.u32(id) || id != 513 || !r.u32(type) || !r.text(text) || !r.u32(width) ||
            !r.u32(height) || !r.rects(rects) || !r.u32(size) || !r.u32(handle) || !r.u32(pid))
            continue;
        bool remapped;
        if (page == 2 && section.attach(pid, handle, size, remapped))
        {
            size_t n = (size_t)width * height * 4;
            taken.resize(n);
            memcpy(taken.data(), section.data(), n); // the client takes the frame
        }
        pipe.sendFrame(101, ClientMsg::frame(page, 125, ClientMsg::Writer().u32(0).bytes()));
    }
    DWORD code = 1;
    host.waitExit(30000, code);
    return (int)code;
}
} // namespace

int wmain(int, wchar_t** argv)
{
    if (wcsstr(GetCommandLineW(), L"/sdktoken:"))
        return runHost();
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    (void)argv;
    return runClient(self);
}
