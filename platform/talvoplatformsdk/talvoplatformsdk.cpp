// The stand-in SDK's API object and its exports (see README.md).
#include "talvoplatformsdk.h"

#include "sdklink.h"

namespace
{
class Transfer : public ITransfer
{
public:
    explicit Transfer(SdkLink& link) : m_link(link) {}
    int Send(int type, const char* data, int length) override { return m_link.send(type, data, length); }
    int Register(ITransferEvent* receiver) override
    {
        if (!receiver)
            return 87;
        if (m_link.startError() != 0)
            return m_link.startError(); // the transport could not start: nothing would ever arrive
        m_link.setReceiver(receiver);
        return 0;
    }

private:
    SdkLink& m_link;
};

class TalvoEx : public publicTalvoEx
{
public:
    explicit TalvoEx(SdkLink& link) : m_link(link) {}
    int Reserved0() override { return 0; }
    int Reserved1() override { return 0; }
    int Initialize() override { return m_link.startError(); }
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
    int RegisterEvent(ITalvoEvent* sink) override
    {
        if (!sink)
            return 87;
        m_link.setEventSink(sink);
        return 0;
    }

private:
    SdkLink& m_link;
};

class Api : public Talvoapi
{
public:
    explicit Api(const uint8_t token[16]) : m_link(token), m_transfer(m_link), m_talvoEx(m_link) {}
    int Start() override { return m_link.start(); }
    int Reserved1() override { return 0; }
    publicTalvoEx* GetTalvoEx() override { return &m_talvoEx; }
    int Reserved3() override { return 0; }
    int Reserved4() override { return 0; }
    ITransfer* GetTransfer() override { return &m_transfer; }
    SdkLink& link() { return m_link; }

private:
    SdkLink m_link;
    Transfer m_transfer;
    TalvoEx m_talvoEx;
};

Api* g_api = nullptr; // one per process, never destroyed: its pipe thread lives as long as the process
} // namespace

extern "C" __declspec(dllexport) int GetOpenApiInterface(int reserved, const wchar_t* commandLine,
                                                         Talvoapi** api)
{
    (void)reserved;
    if (!api)
        return 87;
    *api = nullptr;
    uint8_t token[16];
    int rc = SdkLink::parseToken(commandLine, token);
    if (rc != 0)
        return rc;
    if (!g_api)
        g_api = new Api(token);
    *api = g_api;
    return 0;
}

extern "C" __declspec(dllexport) unsigned long long GetClientReadCount()
{
    return g_api ? g_api->link().readBytes() : 0;
}
