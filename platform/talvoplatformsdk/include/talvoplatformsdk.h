// The client's platform SDK as the host sees it: the export GetOpenApiInterface, the API object, the transfer
// interface on which host and client exchange frames, and the client-event interface. Operations are called
// by their position in each interface, so the order of the virtual functions below is fixed; slots the host
// never calls are reserved. No interface has a virtual destructor.
#pragma once

class ITransferEvent
{
public:
    // One frame the client sent on channel `type`.
    virtual void OnRecv(int type, const char* data, unsigned int length) = 0;

protected:
    ~ITransferEvent() = default;
};

class ITalvoEvent
{
public:
    virtual void OnStateChanged(int state) = 0;               // not sent by the stand-in
    virtual void OnNotify(int code, const wchar_t* text) = 0; // not sent by the stand-in
    virtual void OnExit(int exitCode) = 0;                    // the client has ended

protected:
    ~ITalvoEvent() = default;
};

class ITransfer
{
public:
    // The result of Send when the link holds as much as it may for a client that is not reading: nothing was
    // queued, and the same frame may be offered again later.
    static const int kBusy = 170; // ERROR_BUSY
    // Sends one frame on channel `type`; 0 when sent (queued for the client), kBusy, or another error.
    virtual int Send(int type, const char* data, int length) = 0;
    // Registers the receiver of the client's frames; 0 on success.
    virtual int Register(ITransferEvent* receiver) = 0;

protected:
    ~ITransfer() = default;
};

class publicTalvoEx
{
public:
    virtual int Reserved0() = 0;
    virtual int Reserved1() = 0;
    virtual int Initialize() = 0; // 0 on success
    virtual int Reserved3() = 0;
    virtual int Reserved4() = 0;
    virtual int Reserved5() = 0;
    virtual int Reserved6() = 0;
    virtual int Reserved7() = 0;
    virtual int Reserved8() = 0;
    virtual int Reserved9() = 0;
    virtual int Reserved10() = 0;
    virtual int Reserved11() = 0;
    virtual int Reserved12() = 0;
    virtual int Reserved13() = 0;
    virtual int RegisterEvent(ITalvoEvent* sink) = 0; // 0 on success

protected:
    ~publicTalvoEx() = default;
};

class Talvoapi
{
public:
    virtual int Start() = 0;
    virtual int Reserved1() = 0;
    virtual publicTalvoEx* GetTalvoEx() = 0;
    virtual int Reserved3() = 0;
    virtual int Reserved4() = 0;
    virtual ITransfer* GetTransfer() = 0;

protected:
    ~Talvoapi() = default;
};

// The export, looked up by this undecorated name: 0 and the API object on success.
extern "C" typedef int (*GetOpenApiInterfaceFunc)(int reserved, const wchar_t* commandLine, Talvoapi** api);
// Where the library has it (the stand-in's export GetClientReadCount; the client's own library has none): how
// much of what the host sent the client has reported read so far, a count that only grows and moves with every
// read the client reports, whether or not Send takes more. The host then counts a client's silence from its last
// reported read; without it, from the last frame Send took.
extern "C" typedef unsigned long long (*GetClientReadCountFunc)();
