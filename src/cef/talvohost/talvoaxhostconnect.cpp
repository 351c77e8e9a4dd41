#include "talvoaxhostconnect.h"

#include "axhostmsg.h"
#include "crashreporter.h"
#include "hostglobals.h"
#include "include/cef_cookie.h"
#include "logline.h"
#include "talvohostmodulemgr.h"

#include <windows.h>

int32_t OpConnectPort::send(int32_t, uint32_t clientId, const std::string& body, MessageKind kind)
{
    return m_service->send((int32_t)clientId, body, kind);
}

bool OpConnectPort::congested() const
{
    return m_service->congested();
}

IConnectPort* OpConnectService::getPort(IConnectServiceSink* sink)
{
    if (!sink)
        return nullptr;
    m_sink = sink;
    if (!m_port) // a port once handed out stays valid
        m_port.reset(new OpConnectPort(this));
    if (m_api)
        return nullptr;
    const wchar_t* commandLine = GetCommandLineW();
    // The library stays loaded for the life of the process.
    HMODULE sdk = LoadLibraryW(L"talvoplatformsdk.dll");
    auto getApi = sdk ? reinterpret_cast<GetOpenApiInterfaceFunc>(
                            reinterpret_cast<void*>(GetProcAddress(sdk, "GetOpenApiInterface")))
                      : nullptr;
    int code = getApi ? getApi(0, commandLine, &m_api) : -1;
    if (code != 0)
    {
        m_api = nullptr;
        TALVO_LOG("TalvoAxhost") << "Cannot get Talvoapi, error code: " << code;
        return nullptr;
    }
    m_api->Start();
    ITransfer* transfer = m_api->GetTransfer();
    if (!transfer)
    {
        TALVO_LOG("TalvoAxhost") << "Cannot get ITransfer interface";
        return nullptr;
    }
    int rc = transfer->Register(this);
    if (rc != 0)
    {
        TALVO_LOG("TalvoAxhost") << "Register Transfer Event failed, error code :" << rc;
        return nullptr;
    }
    m_talvoEx = m_api->GetTalvoEx();
    if (!m_talvoEx)
    {
        TALVO_LOG("TalvoAxhost") << "Cannot get publicTalvoEx";
        return nullptr;
    }
    rc = m_talvoEx->RegisterEvent(this);
    if (rc != 0)
    {
        TALVO_LOG("TalvoAxhost") << "Cannot register Talvo event, error code: " << rc;
        return nullptr;
    }
    rc = m_talvoEx->Initialize();
    if (rc != 0)
    {
        TALVO_LOG("TalvoAxhost") << "Cannot initialize publicTalvoEx, with error code " << rc;
        return nullptr;
    }
    // Only where the library counts the client's reads (the stand-in does; the client's own library has no such
    // export): then the client's silence is counted from its last read, not from the last frame Send took.
    auto readCount = reinterpret_cast<GetClientReadCountFunc>(
        reinterpret_cast<void*>(GetProcAddress(sdk, "GetClientReadCount")));
    return bindTransfer(transfer, sink, readCount ? std::function<uint64_t()>(readCount) : nullptr);
}

IConnectPort* OpConnectService::bindTransfer(ITransfer* transfer, IConnectServiceSink* sink,
                                             std::function<uint64_t()> readCount)
{
    m_transfer = transfer;
    m_sink = sink;
    m_outgoing.setReadCount(std::move(readCount));
    if (!m_port)
        m_port.reset(new OpConnectPort(this));
    return m_port.get();
}

int32_t OpConnectService::send(int32_t clientId, const std::string& body, MessageKind kind)
{
    if (!m_transfer)
        return -1;
    std::string frame;
    MsgWriter(frame).writeI32(clientId);
    frame += body;
    m_outgoing.setCallLifetimeMs((uint32_t)g_replyTimeoutMs); // a page waits that long for its call's answer
    // A task has one page: its traffic waits in that task's lane.
    return m_outgoing.send(std::move(frame), kind, (uint32_t)clientId);
}

void OpConnectService::OnRecv(int type, const char* data, unsigned int length)
{
    // A client taken as gone is not heard any more: the host is closing.
    if (type != 101 || !data || length < 8 || !m_sink || m_outgoing.clientGone())
        return;
    MsgReader reader(data, 8);
    int32_t clientId = 0;
    uint32_t messageId = 0;
    reader.readI32(clientId);
    reader.readU32(messageId);
    if (messageId == 1)
    {
        m_sink->addClient(0, (uint32_t)clientId);
        KAxhostAckMsg ack;
        ack.value = 0;
        std::string body;
        ack.marshal(body);
        // The client waits for it: never dropped, however much else waits (a client that reads nothing while
        // it waits is taken as gone).
        if (send(clientId, body, MessageKind::Awaited) != 0)
            TALVO_LOG("TalvoAxhost") << "failed to Send Ack to client";
    }
    else if (messageId == 3)
        m_sink->removeClient(0, (uint32_t)clientId);
    else
        m_sink->onData(0, (uint32_t)clientId, std::string(data + 4, length - 4));
}

void OpConnectService::OnExit(int exitCode)
{
    TALVO_LOG("CEFHOST") << "OpConnectService->OnExit exit_code=" << exitCode;
    clientEnded();
}

void OpConnectService::clientEnded()
{
    if (CefRefPtr<CefCookieManager> cookies = CefCookieManager::GetGlobalManager(nullptr))
    {
        crashReportDestroy();
        cookies->FlushStore(nullptr);
    }
    TalvoHostModuleMgr::getInstance()->close();
}
