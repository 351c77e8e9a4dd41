// A platform SDK that fails where it is told to (environment variable FAKESDK_MODE), for the tests of the
// host's binding steps: code7, notransfer, register, noex, event, init, or ok.
#include "talvoplatformsdk.h"

#include <windows.h>

#include <string>

namespace
{
std::string mode()
{
    char buffer[64] = {};
    GetEnvironmentVariableA("FAKESDK_MODE", buffer, sizeof buffer);
    return buffer;
}

std::string g_lastSend;
int g_sendCount = 0;

struct Transfer : ITransfer
{
    int Send(int type, const char* data, int length) override
    {
        ++g_sendCount;
        g_lastSend = std::to_string(type) + ":" + std::string(data, length);
        return 0;
    }
    int Register(ITransferEvent*) override { return mode() == "register" ? 5 : 0; }
} g_transfer;

struct Ex : publicTalvoEx
{
    int Reserved0() override { return 0; }
    int Reserved1() override { return 0; }
    int Initialize() override { return mode() == "init" ? 8 : 0; }
    int Reserved3() override { return 0; }
    int Reserved4() override { return 0; }
    int Reserved5() override { return 0; }
    int Reserved6() override { return 0; }
    int Reserved7() override { return 0; }
    int Reserved8() override { return 0; }
    int Reserved9() override { return 0; }
    int Reserved10() override { return 0; }
    int Reserved11() override { return 0; }
    int Reserved12() override { return 0; }
    int Reserved13() override { return 0; }
    int RegisterEvent(ITalvoEvent*) override { return mode() == "event" ? 6 : 0; }
} g_ex;

struct Api : Talvoapi
{
    int Start() override { return 0; }
    int Reserved1() override { return 0; }
    publicTalvoEx* GetTalvoEx() override { return mode() == "noex" ? nullptr : &g_ex; }
    int Reserved3() override { return 0; }
    int Reserved4() override { return 0; }
    ITransfer* GetTransfer() override { return mode() == "notransfer" ? nullptr : &g_transfer; }
} g_api;
} // namespace

extern "C" __declspec(dllexport) int GetOpenApiInterface(int, const wchar_t*, Talvoapi** api)
{
    if (mode() == "code7")
        return 7;
    *api = &g_api;
    return 0;
}

// What the host sent last ("type:bytes") and how many sends there were.
extern "C" __declspec(dllexport) int FakeSdkLastSend(char* out, int capacity)
{
    int n = (int)g_lastSend.size() < capacity ? (int)g_lastSend.size() : capacity;
    memcpy(out, g_lastSend.data(), n);
    return g_sendCount;
}
