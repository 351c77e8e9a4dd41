// The client link: binds the client's platform SDK (loaded by name at run time), turns the client's
// channel-101 frames into connects, disconnects and messages for the task manager, answers a connect, sends
// the task manager's messages, and reacts to the client's exit.
//
//   link frame = [i32 client id][u32 message id][fields]   1 connect, 2 acknowledgement, 3 disconnect
//
// The SDK calls OnRecv and OnExit on the main thread; send is called there too. Created by the module manager
// and kept until the process ends; there is no unbinding.
//
// A client that reads nothing for a bounded time while something it or a page waits for waits (OutgoingQueue;
// its reads as the SDK counts them where it has the export GetClientReadCount, as the stand-in does) is taken as
// gone, as if it had exited: nothing it sends afterwards is heard, every send to it fails at once, and the host closes (the pages'
// calls waiting for it are answered at once, and the host's end closes the link, which ends the client's own
// waits).
#pragma once

#include "iconnectport.h"
#include "outgoingqueue.h"
#include "talvoplatformsdk.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class OpConnectService;

class OpConnectPort : public IConnectPort
{
public:
    explicit OpConnectPort(OpConnectService* service) : m_service(service) {}
    int32_t send(int32_t connectionId, uint32_t clientId, const std::string& body, MessageKind kind) override;
    void reserved() override {}
    bool congested() const override;

private:
    OpConnectService* m_service;
};

class OpConnectService : public ITransferEvent, public ITalvoEvent
{
public:
    OpConnectService() = default;
    OpConnectService(const OpConnectService&) = delete;
    OpConnectService& operator=(const OpConnectService&) = delete;

    // Binds the SDK and returns the port to send through, or null (each failure is logged).
    IConnectPort* getPort(IConnectServiceSink* sink);
    // Binds a transfer interface obtained elsewhere (the last steps of getPort; a stand-in SDK in tests), with the
    // SDK's count of the client's reads when it has one.
    IConnectPort* bindTransfer(ITransfer* transfer, IConnectServiceSink* sink,
                               std::function<uint64_t()> readCount = nullptr);
    // Forgets the sink (the task manager is going): what the client sends afterwards is dropped.
    void detachSink() { m_sink = nullptr; }
    // Frames `body` for the client and sends it on channel 101; 0 when sent (or waiting for a client that is
    // not reading, see OutgoingQueue); nonzero when it cannot reach the client (no link, the link's error, or
    // OutgoingQueue::kClientGone once the client is taken as gone).
    int32_t send(int32_t clientId, const std::string& body, MessageKind kind = MessageKind::Ordinary);
    bool congested() const { return m_outgoing.congested(); }

    // ITransferEvent
    void OnRecv(int type, const char* data, unsigned int length) override;
    // ITalvoEvent
    void OnStateChanged(int) override {}
    void OnNotify(int, const wchar_t*) override {}
    void OnExit(int exitCode) override;

private:
    // The client has ended, or is taken as gone: the host closes.
    void clientEnded();

    Talvoapi* m_api = nullptr;
    ITransfer* m_transfer = nullptr;
    publicTalvoEx* m_talvoEx = nullptr;
    std::unique_ptr<OpConnectPort> m_port;
    IConnectServiceSink* m_sink = nullptr;
    OutgoingQueue m_outgoing{[this](const std::string& frame) {
                                 return m_transfer ? m_transfer->Send(101, frame.data(), (int)frame.size()) : -1;
                             },
                             [this] { clientEnded(); }};
};
