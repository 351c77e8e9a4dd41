// The SDK stand-in inside a host: bound by name, it admits only the client holding the token, carries frames
// both ways and delivers them and the exit on the thread that bound it.
#include "talvoplatformsdk.h"

#include "sdkpipeclient.h"
#include "talvosdkwire.h"
#include "talvotest/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
GetOpenApiInterfaceFunc bind()
{
    HMODULE sdk = LoadLibraryW(L"talvoplatformsdk.dll");
    return sdk ? reinterpret_cast<GetOpenApiInterfaceFunc>(
                     reinterpret_cast<void*>(GetProcAddress(sdk, "GetOpenApiInterface")))
               : nullptr;
}

struct Receiver : ITransferEvent, ITalvoEvent
{
    ITransfer* transfer = nullptr;
    std::vector<std::pair<int, std::string>> frames;
    std::vector<DWORD> threads;
    int exitCode = 12345;
    int replies = -1;
    void OnRecv(int type, const char* data, unsigned int length) override
    {
        frames.emplace_back(type, std::string(data, length));
        threads.push_back(GetCurrentThreadId());
        if (frames.size() == 3)
            replies = transfer->Send(101, "reply", 5);
    }
    void OnStateChanged(int) override {}
    void OnNotify(int, const wchar_t*) override {}
    void OnExit(int code) override
    {
        exitCode = code;
        threads.push_back(GetCurrentThreadId());
    }
};
} // namespace

TEST(PlatformSdk, FailsCleanlyWithoutAWellFormedSwitch)
{
    GetOpenApiInterfaceFunc get = bind();
    ASSERT_NE(get, nullptr);
    const wchar_t* lines[] = {
        L"talvohost.exe -multiprocess -enable-safety",
        L"talvohost.exe /sdktoken:1234",
        L"talvohost.exe /sdktoken:0123456789abcdef0123456789abcdeg",
        L"talvohost.exe /sdktoken:0123456789abcdef0123456789abcdef0",
    };
    for (const wchar_t* line : lines)
    {
        Talvoapi* api = reinterpret_cast<Talvoapi*>(1);
        EXPECT_NE(get(0, line, &api), 0);
        EXPECT_EQ(api, nullptr);
    }
    EXPECT_NE(get(0, nullptr, nullptr), 0);
}

TEST(PlatformSdk, AdmitsOnlyTheTokenHolderAndDeliversOnTheBindingThread)
{
    GetOpenApiInterfaceFunc get = bind();
    ASSERT_NE(get, nullptr);
    uint8_t token[16];
    std::wstring hex;
    for (int i = 0; i < 16; ++i)
    {
        token[i] = (uint8_t)(i * 17 + 3);
        wchar_t b[3];
        swprintf(b, 3, L"%02x", token[i]);
        hex += b;
    }
    std::wstring line =
        L"\"C:\\talvo\\talvohost.exe\" " + std::wstring(TalvoSdkWire::kTokenSwitch) + hex + L" -multiprocess";
    Talvoapi* api = nullptr;
    ASSERT_EQ(get(0, line.c_str(), &api), 0);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->Start(), 0);
    Receiver r;
    r.transfer = api->GetTransfer();
    ASSERT_NE(r.transfer, nullptr);
    EXPECT_EQ(r.transfer->Send(101, "early", 5), 2); // no client yet
    EXPECT_EQ(r.transfer->Register(&r), 0);
    publicTalvoEx* ex = api->GetTalvoEx();
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->RegisterEvent(&r), 0);
    EXPECT_EQ(ex->Initialize(), 0);

    std::string big(100000, 'x');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (char)(i * 7);
    std::atomic<bool> intruderDropped{false}, admitted{false}, gotReply{false};
    std::thread client(
        [&]
        {
            SdkPipeClient intruder;
            if (intruder.connectRaw(GetCurrentProcessId(), talvotest::safetyNetMs()))
            {
                std::string hello("\x01\x4b\x44\x53\x10\0\0\0", 8);
                hello += std::string(16, 'w');
                intruder.sendRaw(hello);
                intruderDropped = intruder.closedByPeer(talvotest::safetyNetMs());
            }
            intruder.close();
            SdkPipeClient c;
            if (!c.connect(GetCurrentProcessId(), token, talvotest::safetyNetMs()))
                return;
            admitted = true;
            c.sendFrame(101, std::string("\x07\0\0\0\x01\0\0\0", 8));
            c.sendFrame(7, std::string());
            c.sendFrame(101, big);
            TransferFrame f;
            gotReply = c.receive(talvotest::safetyNetMs(), f) && f.type == 101 && f.data == "reply";
            c.sendExit(5);
            c.closedByPeer(1000);
        });
    talvotest::pumpUntil([&] { return r.exitCode != 12345; }, "the client's exit call");
    client.join();
    EXPECT_TRUE(intruderDropped);
    EXPECT_TRUE(admitted);
    EXPECT_TRUE(gotReply);
    EXPECT_EQ(r.replies, 0);
    ASSERT_EQ(r.frames.size(), 3u);
    EXPECT_EQ(r.frames[0], (std::pair<int, std::string>(101, std::string("\x07\0\0\0\x01\0\0\0", 8))));
    EXPECT_EQ(r.frames[1], (std::pair<int, std::string>(7, std::string())));
    EXPECT_EQ(r.frames[2], (std::pair<int, std::string>(101, big)));
    EXPECT_EQ(r.exitCode, 5);
    for (DWORD th : r.threads)
        EXPECT_EQ(th, GetCurrentThreadId());
    EXPECT_NE(r.transfer->Send(101, "late", 4), 0); // the client is gone
}
