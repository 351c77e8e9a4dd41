// The link between the task manager and the client link: the port the task manager sends through, and the
// sink the client link reports connects, disconnects and messages to. The connection id is always 0.
#pragma once

#include <cstdint>
#include <string>

class IConnectPort
{
public:
    // Sends one message body (message id first) to the client; 0 when sent.
    virtual int32_t send(int32_t connectionId, uint32_t clientId, const std::string& body) = 0;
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
