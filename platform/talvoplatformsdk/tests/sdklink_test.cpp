// The stand-in link's window for a client and its count of the client's reads: Send takes at most 256 unread frames
// or 256 KiB (a frame of any size below that) and then refuses, and every read the client reports is counted,
// whatever is still unread and whether or not Send takes more. One link per process: a program of its own.
#include "talvoplatformsdk.h"

#include "sdkpipeclient.h"
#include "talvosdkwire.h"
#include "talvotest/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace
{
struct NoReceiver : ITransferEvent
{
    void OnRecv(int, const char*, unsigned int) override {}
};

// The client's end, reading one frame at a time and reporting each read at once.
struct OneByOneClient
{
    SdkPipeClient opened; // only opens the pipe: no reader thread
    HANDLE readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    uint64_t frames = 0, bytes = 0;

    ~OneByOneClient()
    {
        opened.close();
        CloseHandle(readEvent);
        CloseHandle(writeEvent);
    }
    bool write(uint32_t type, const std::string& body)
    {
        std::string frame(8, '\0');
        const uint32_t head[2] = {type, (uint32_t)body.size()};
        memcpy(&frame[0], head, 8);
        frame += body;
        return TalvoSdkWire::writeAll(opened.pipe(), writeEvent, frame.data(), (DWORD)frame.size());
    }
    bool connect(const uint8_t token[16])
    {
        uint8_t welcome[8];
        return opened.connectRaw(GetCurrentProcessId(), talvotest::safetyNetMs()) &&
               write(TalvoSdkWire::kHello, std::string(reinterpret_cast<const char*>(token), 16)) &&
               TalvoSdkWire::readExact(opened.pipe(), readEvent, welcome, 8, talvotest::safetyNetMs());
    }
    // The next frame's body length, after the read was reported.
    bool readOne(uint32_t& length)
    {
        uint8_t head[8];
        if (!TalvoSdkWire::readExact(opened.pipe(), readEvent, head, 8, talvotest::safetyNetMs()))
            return false;
        memcpy(&length, head + 4, 4);
        std::string body(length, '\0');
        if (length && !TalvoSdkWire::readExact(opened.pipe(), readEvent, &body[0], length, talvotest::safetyNetMs()))
            return false;
        ++frames;
        bytes += 8 + length;
        std::string report(16, '\0');
        memcpy(&report[0], &frames, 8);
        memcpy(&report[8], &bytes, 8);
        return write(TalvoSdkWire::kRead, report);
    }
};
} // namespace

TEST(SdkLink, TheWindowBoundsWhatIsUnreadAndEveryReportedReadIsCounted)
{
    HMODULE sdk = LoadLibraryW(L"talvoplatformsdk.dll");
    ASSERT_NE(sdk, nullptr);
    auto get = reinterpret_cast<GetOpenApiInterfaceFunc>(
        reinterpret_cast<void*>(GetProcAddress(sdk, "GetOpenApiInterface")));
    auto readCount = reinterpret_cast<GetClientReadCountFunc>(
        reinterpret_cast<void*>(GetProcAddress(sdk, "GetClientReadCount")));
    ASSERT_NE(get, nullptr);
    ASSERT_NE(readCount, nullptr);
    uint8_t token[16];
    std::wstring line = L"talvohost.exe ";
    line += TalvoSdkWire::kTokenSwitch;
    for (int i = 0; i < 16; ++i)
    {
        token[i] = (uint8_t)(i * 29 + 5);
        wchar_t hex[3];
        swprintf(hex, 3, L"%02x", token[i]);
        line += hex;
    }
    Talvoapi* api = nullptr;
    ASSERT_EQ(get(0, line.c_str(), &api), 0);
    ASSERT_EQ(api->Start(), 0);
    ITransfer* transfer = api->GetTransfer();
    NoReceiver receiver;
    ASSERT_EQ(transfer->Register(&receiver), 0);
    OneByOneClient client;
    ASSERT_TRUE(client.connect(token));

    // Small messages, as the pages send them: 256 are taken (the first once the link has admitted the client),
    // then Send refuses while the client reads nothing.
    const std::string small(40, 's'), call(512u << 10, 'c');
    const int busy = ITransfer::kBusy;
    ASSERT_TRUE(talvotest::waitUntil([&] { return transfer->Send(101, small.data(), 40) != 2; }, "the admission"));
    for (int i = 1; i < 256; ++i)
        ASSERT_EQ(transfer->Send(101, small.data(), 40), 0) << i;
    EXPECT_EQ(transfer->Send(101, small.data(), 40), busy);
    EXPECT_EQ(readCount(), 0u);

    // One read makes room for a frame of any size: a half-megabyte call, behind which the window is full by bytes.
    uint32_t length = 0;
    ASSERT_TRUE(client.readOne(length));
    ASSERT_TRUE(talvotest::waitUntil([&] { return readCount() == client.bytes; }, "the first read counted"));
    EXPECT_EQ(transfer->Send(101, call.data(), (int)call.size()), 0);
    EXPECT_EQ(transfer->Send(101, small.data(), 40), busy);

    // The client reads the small messages ahead of the call one by one: each read is counted, though the window
    // stays full and Send goes on refusing.
    for (int i = 1; i < 256; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(client.readOne(length));
        ASSERT_EQ(length, 40u);
        ASSERT_TRUE(talvotest::waitUntil([&] { return readCount() == client.bytes; }, "a read counted"));
        ASSERT_EQ(transfer->Send(101, small.data(), 40), busy);
    }
    ASSERT_TRUE(client.readOne(length));
    EXPECT_EQ(length, call.size());
    ASSERT_TRUE(talvotest::waitUntil([&] { return readCount() == client.bytes; }, "the call's read counted"));
    EXPECT_EQ(transfer->Send(101, small.data(), 40), 0) << "the window is empty";
}
