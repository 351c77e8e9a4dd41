// The client link: framing rules of what arrives, the acknowledgement, each failure of binding the SDK, and
// the client's exit.
#include "axhosttaskmgr.h"
#include "logcapture.h"
#include "talvoaxhostconnect.h"
#include "talvotest/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

using WStrings = std::vector<std::wstring>;
using Strings = std::vector<std::string>;

namespace
{
class FakeTransfer : public ITransfer
{
public:
    std::vector<std::pair<int, std::string>> sent;
    int result = 0;
    int Send(int type, const char* data, int length) override
    {
        sent.emplace_back(type, std::string(data, length));
        return result;
    }
    int Register(ITransferEvent*) override { return 0; }
};

// A link to a client that reads or not: while it does not, every frame is refused as the SDK refuses it.
class ReadingTransfer : public ITransfer
{
public:
    bool reading = true;
    std::vector<std::string> delivered;
    int Send(int, const char* data, int length) override
    {
        if (!reading)
            return ITransfer::kBusy;
        delivered.emplace_back(data, length);
        return 0;
    }
    int Register(ITransferEvent*) override { return 0; }
};

class RecordingSink : public IConnectServiceSink
{
public:
    Strings calls;
    void addClient(int32_t c, uint32_t id) override
    {
        calls.push_back("add " + std::to_string(c) + " " + std::to_string(id));
    }
    void removeClient(int32_t c, uint32_t id) override
    {
        calls.push_back("remove " + std::to_string(c) + " " + std::to_string(id));
    }
    void onData(int32_t c, uint32_t id, const std::string& body) override
    {
        std::string hex;
        for (unsigned char b : body)
        {
            char x[3];
            snprintf(x, 3, "%02x", b);
            hex += x;
        }
        calls.push_back("data " + std::to_string(c) + " " + std::to_string(id) + " " + hex);
    }
};

// The client link bound to a client that is not reading, with a task manager sending through it.
struct NotReadingClient
{
    ReadingTransfer transfer;
    RecordingSink sink;
    OpConnectService service;
    ZuAxHostTaskMgr taskMgr;
    NotReadingClient()
    {
        taskMgr.setConnectPort(service.bindTransfer(&transfer, &sink));
        transfer.reading = false;
    }
};

std::string frame(int32_t cid, uint32_t id, const std::string& rest = std::string())
{
    return std::string(reinterpret_cast<const char*>(&cid), 4) +
           std::string(reinterpret_cast<const char*>(&id), 4) + rest;
}

std::wstring tempFile(const wchar_t* name)
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + name + std::to_wstring(GetCurrentProcessId()) + L".txt";
}

std::string readAll(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::string();
    char buf[4096];
    DWORD n = 0;
    std::string out;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        out.append(buf, n);
    CloseHandle(h);
    return out;
}
} // namespace

TEST(OpConnectService, FramesBecomeConnectsDisconnectsAndMessages)
{
    OpConnectService service;
    FakeTransfer transfer;
    RecordingSink sink;
    ASSERT_NE(service.bindTransfer(&transfer, &sink), nullptr);
    std::string f = frame(5, 1);
    service.OnRecv(100, f.data(), 8); // another channel
    service.OnRecv(101, f.data(), 7); // too short
    service.OnRecv(101, nullptr, 8);  // no data
    service.OnRecv(101, f.data(), 8); // connect
    std::string show = frame(5, 101);
    service.OnRecv(101, show.data(), 8); // a 4-byte body
    std::string gone = frame(0, 3);
    service.OnRecv(101, gone.data(), 8); // client 0 is gone
    std::string task = frame(-7, 102, "\x01\x02\x03");
    service.OnRecv(101, task.data(), (unsigned)task.size());
    EXPECT_EQ(sink.calls,
              (Strings{"add 0 5", "data 0 5 65000000", "remove 0 0", "data 0 4294967289 66000000010203"}));
    ASSERT_EQ(transfer.sent.size(), 1u);
    EXPECT_EQ(transfer.sent[0].first, 101);
    EXPECT_EQ(transfer.sent[0].second, frame(5, 2, std::string(4, '\0'))) << "the 12-byte acknowledgement";

    EXPECT_EQ(service.send(9, std::string("\x04\x02\0\0\x34\x12\0\0", 8)), 0);
    EXPECT_EQ(transfer.sent[1].second, frame(9, 516, std::string("\x34\x12\0\0", 4)));

    LogCapture capture;
    transfer.result = 3;
    service.OnRecv(101, f.data(), 8);
    EXPECT_EQ(sink.calls.back(), "add 0 5") << "the client stays added";
    EXPECT_EQ(capture.tagged(), WStrings{L"TalvoAxhost|failed to Send Ack to client"});
    EXPECT_EQ(service.send(9, "x"), 3) << "the SDK's result comes back";

    // Once the task manager has gone, what the client sends reaches nobody and is not answered.
    service.detachSink();
    const size_t calls = sink.calls.size(), sent = transfer.sent.size();
    service.OnRecv(101, f.data(), 8);
    service.OnRecv(101, show.data(), 8);
    EXPECT_EQ(sink.calls.size(), calls);
    EXPECT_EQ(transfer.sent.size(), sent);
}

TEST(OpConnectService, EachFailureToBindTheSdkIsLoggedAndGivesNoPort)
{
    RecordingSink sink;
    {
        OpConnectService service;
        EXPECT_EQ(service.getPort(nullptr), nullptr);
    }
    {
        LogCapture capture;
        OpConnectService service;
        EXPECT_EQ(service.getPort(&sink), nullptr); // no SDK in this program's folder or search path
        EXPECT_EQ(capture.tagged(), WStrings{L"TalvoAxhost|Cannot get Talvoapi, error code: -1"});
    }
    ASSERT_TRUE(SetDllDirectoryW((L"Z:" + std::wstring(FAKE_SDK_DIR)).c_str()));
    const struct
    {
        const char* mode;
        const wchar_t* line;
    } cases[] = {
        {"code7", L"TalvoAxhost|Cannot get Talvoapi, error code: 7"},
        {"notransfer", L"TalvoAxhost|Cannot get ITransfer interface"},
        {"register", L"TalvoAxhost|Register Transfer Event failed, error code :5"},
        {"noex", L"TalvoAxhost|Cannot get publicTalvoEx"},
        {"event", L"TalvoAxhost|Cannot register Talvo event, error code: 6"},
        {"init", L"TalvoAxhost|Cannot initialize publicTalvoEx, with error code 8"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SetEnvironmentVariableA("FAKESDK_MODE", c.mode);
        LogCapture capture;
        OpConnectService service;
        EXPECT_EQ(service.getPort(&sink), nullptr);
        EXPECT_EQ(capture.tagged(), WStrings{c.line});
    }
    SetEnvironmentVariableA("FAKESDK_MODE", "ok");
    OpConnectService service;
    IConnectPort* port = service.getPort(&sink);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(service.getPort(&sink), nullptr) << "bound once only";
    EXPECT_EQ(port->send(0, 12, std::string("\x02\0\0\0\0\0\0\0", 8), MessageKind::Ordinary), 0);
    auto last = reinterpret_cast<int (*)(char*, int)>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"talvoplatformsdk.dll"), "FakeSdkLastSend")));
    ASSERT_NE(last, nullptr);
    char buffer[64] = {};
    EXPECT_EQ(last(buffer, 64), 1);
    EXPECT_EQ(std::string(buffer, 16), "101:" + frame(12, 2, std::string(4, '\0')).substr(0, 12));
}

TEST(OpConnectService, TheClientsExitFlushesReleasesTheCrashReporterOnceAndEndsTheLoop)
{
    std::wstring crash = tempFile(L"connect_crash_"), cef = tempFile(L"connect_cef_");
    DeleteFileW(crash.c_str());
    DeleteFileW(cef.c_str());
    SetEnvironmentVariableW(L"CRASHREPORT_JOURNAL", crash.c_str());
    SetEnvironmentVariableW(L"TALVO_CEF_JOURNAL", cef.c_str());
    LogCapture capture;
    OpConnectService service;
    service.OnExit(3);
    service.OnExit(4);
    // Each close arms a quit timer of its own: both end the loop.
    bool quit = false;
    talvotest::waitUntil(
        [&]
        {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            {
                quit |= msg.message == WM_QUIT;
                DispatchMessageW(&msg);
            }
            const auto lines = capture.tagged();
            return quit && std::count(lines.begin(), lines.end(),
                                      L"CEF|====g_exitFlag = true and CefQuitMessageLoop====") == 2;
        },
        "both quit timers");
    EXPECT_TRUE(quit) << "the 100 ms quit timer ended the loop";
    EXPECT_EQ(capture.tagged(),
              (WStrings{L"CEFHOST|OpConnectService->OnExit exit_code=3", L"CEF|TalvoHostModuleMgr::close",
                        L"RootWindow|closeAll => remove all windows size:0",
                        L"CEFHOST|OpConnectService->OnExit exit_code=4", L"CEF|TalvoHostModuleMgr::close",
                        L"RootWindow|closeAll => remove all windows size:0",
                        L"CEF|====g_exitFlag = true and CefQuitMessageLoop====",
                        L"CEF|====g_exitFlag = true and CefQuitMessageLoop===="}))
        << "each close arms a quit timer of its own";
    EXPECT_EQ(readAll(crash), "DestroyBugReport|not initialised\n") << "released once whatever asks again";
    std::string journal = readAll(cef);
    size_t flushes = 0;
    for (size_t at = 0; (at = journal.find(" FlushStore\n", at)) != std::string::npos; ++at)
        ++flushes;
    EXPECT_EQ(flushes, 2u) << journal;
    DeleteFileW(crash.c_str());
    DeleteFileW(cef.c_str());
}

// What the client waits for (the acknowledgement of its connect, a page's window handle) is never dropped: with the
// bound full of ordinary messages for a client that is not reading, it waits beyond it, and reaches the client
// once the client reads again.
TEST(OpConnectService, WhatTheClientWaitsForIsKeptBeyondTheBound)
{
    const struct
    {
        const char* what;
        std::function<void(OpConnectService&, ZuAxHostTaskMgr&)> make;
        std::string frame;
    } cases[] = {
        {"the acknowledgement of a connect",
         [](OpConnectService& service, ZuAxHostTaskMgr&) {
             const std::string connect = frame(7, 1);
             service.OnRecv(101, connect.data(), (unsigned)connect.size());
         },
         frame(7, 2, std::string(4, '\0'))},
        {"a page's window handle",
         [](OpConnectService&, ZuAxHostTaskMgr& taskMgr) {
             taskMgr.sendWindowHandle(7, reinterpret_cast<HWND>(0x1234));
         },
         frame(7, 516, std::string("\x34\x12\0\0", 4))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        NotReadingClient client;
        ReadingTransfer& transfer = client.transfer;
        OpConnectService& service = client.service;
        ZuAxHostTaskMgr& taskMgr = client.taskMgr;
        // Ordinary messages of 1 MiB each (with the client id before the body) fill the 16 MiB bound; the
        // seventeenth finds it full and is dropped.
        const std::string ordinary = std::string("\x04\x02\0\0", 4) + std::string((1u << 20) - 8, 'o');
        for (int i = 0; i < 17; ++i)
            service.send(8, ordinary, MessageKind::Ordinary);
        c.make(service, taskMgr);
        transfer.reading = true;
        ASSERT_TRUE(talvotest::pumpUntil([&] { return !service.congested(); }, "what waits reaches the client"));
        ASSERT_EQ(transfer.delivered.size(), 17u) << "sixteen ordinary messages, then what the client waits for";
        EXPECT_EQ(transfer.delivered.back(), c.frame);
    }
}

// Each task's page traffic waits in its own lane: a page that sends now and then is not held behind another task's
// page's backlog, but goes out in the first round of turns.
TEST(OpConnectService, EachTasksPageTrafficWaitsInItsOwnLane)
{
    NotReadingClient client;
    for (int i = 0; i < 100; ++i)
        client.taskMgr.sendJsonCmd(7, L"flood", std::to_wstring(i), MessageKind::Page);
    client.taskMgr.sendJsonCmd(8, L"quiet", L"", MessageKind::Page);
    const Strings& delivered = client.transfer.delivered;
    client.transfer.reading = true;
    ASSERT_TRUE(talvotest::pumpUntil([&] { return !client.service.congested(); }, "what waits reaches the client"));
    ASSERT_EQ(delivered.size(), 101u);
    const std::string task8("\x08\0\0\0", 4); // a frame starts with its client id
    const auto quiet = std::find_if(delivered.begin(), delivered.end(),
                                    [&](const std::string& f) { return f.compare(0, 4, task8) == 0; });
    EXPECT_LE(quiet - delivered.begin(), 1) << "task 8's message, behind at most one of task 7's";
}

// A client that leaves even the reserve unread (here: connects whose acknowledgements it never reads) is taken as
// gone, as if it had exited: the host closes at once (the 100 ms quit timer ends the loop), nothing the client
// sends is heard any more, and a send to it fails at once.
TEST(OpConnectService, AClientThatLeavesTheReserveUnreadIsTakenAsGoneAndTheHostCloses)
{
    ReadingTransfer transfer;
    RecordingSink sink;
    OpConnectService service;
    service.bindTransfer(&transfer, &sink);
    transfer.reading = false;
    LogCapture capture;
    const uint32_t acknowledgements = 2 * OutgoingQueue::kMaxPendingCount; // the bound and the reserve
    for (uint32_t n = 0; n <= acknowledgements; ++n)
    {
        const std::string connect = frame((int32_t)(1000 + n), 1);
        service.OnRecv(101, connect.data(), (unsigned)connect.size());
    }
    EXPECT_EQ(sink.calls.size(), acknowledgements + 1);
    EXPECT_EQ(capture.tagged(),
              (WStrings{L"TalvoAxhost|the client is not reading: messages wait in the host, frames are held back",
                        L"TalvoAxhost|the client has left what it waits for unread beyond the bound: it is taken "
                        L"as gone",
                        L"TalvoAxhost|failed to Send Ack to client"}));
    EXPECT_EQ(service.send(9, "x", MessageKind::Awaited), OutgoingQueue::kClientGone) << "at once";
    const std::string connect = frame(5, 1), show = frame(5, 101);
    service.OnRecv(101, connect.data(), 8);
    service.OnRecv(101, show.data(), 8);
    EXPECT_EQ(sink.calls.size(), acknowledgements + 1) << "a client taken as gone is not heard";

    transfer.reading = true;
    bool quit = false;
    talvotest::waitUntil(
        [&]
        {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            {
                quit |= msg.message == WM_QUIT;
                DispatchMessageW(&msg);
            }
            return quit;
        },
        "the quit timer");
    EXPECT_TRUE(quit) << "the host closed";
    const WStrings lines = capture.tagged();
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"CEF|TalvoHostModuleMgr::close"), lines.end());
    EXPECT_TRUE(transfer.delivered.empty()) << "nothing reaches a client taken as gone";
}
