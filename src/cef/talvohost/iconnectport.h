// The link between the task manager and the client link: the port the task manager sends through, and the
// sink the client link reports connects, disconnects and messages to. The connection id is always 0.
#pragma once

#include <cstdint>
#include <string>

// What a message to the client is, for what may be dropped while the client is not reading (OutgoingQueue).
enum class MessageKind
{
    Ordinary, // load status, tooltips, cursors, frames: dropped only when no page traffic is left to drop
    Page,     // what a page sends the client on its own (`sendCommand`): the first to go; a lane per page
    Awaited,  // what the client waits for (a connect's acknowledgement, a window handle): never dropped; a
              // client that reads nothing while it waits is taken as gone
    Call,     // a page's call the client answers: awaited like the above while its page waits for the answer
              // (the reply time), then nobody's: never sent after that, and dropped as soon as room is needed
};

class IConnectPort
{
public:
    // Sends one message body (message id first) to the client; 0 when sent (or waiting for it), nonzero when it
    // cannot reach the client.
    virtual int32_t send(int32_t connectionId, uint32_t clientId, const std::string& body, MessageKind kind) = 0;
    virtual void reserved() = 0;
    // True while messages wait for a client that is not reading: frames are better held back then.
    virtual bool congested() const { return false; }

protected:
    ~IConnectPort() = default;
};

class IConnectServiceSink
{
public:
    virtual void addClient(int32_t connectionId, uint32_t clientId) = 0;
    virtual void removeClient(int32_t connectionId, uint32_t clientId) = 0;
    virtual void onData(int32_t connectionId, uint32_t clientId, const std::string& body) = 0;

protected:
    ~IConnectServiceSink() = default;
};
