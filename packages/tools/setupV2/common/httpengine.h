// CHttpEngine: one blocking HTTP request over WinINet, streamed to an IHttpSink.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <string>

// Receives the answer of one request, on the requesting thread.
class IHttpSink
{
public:
    virtual ~IHttpSink() = default;
    // After the first successful read: the announced Content-Length (0 when absent) and the HTTP status.
    // False stops reading (the request fails).
    virtual bool OnResponse(int32_t contentLength, int32_t httpStatus) = 0;
    // A chunk of at most kHttpReadChunk bytes of the body. False stops reading (the request fails).
    virtual bool OnData(const void* bytes, int32_t count) = 0;
    // Always last: the result of the request.
    virtual void OnComplete(bool result) = 0;
    // A failed step (before OnComplete(false)); see HttpStage. Read failures come without OnError.
    virtual void OnError(int32_t stage, int32_t code) = 0;
};

// The failed step reported through IHttpSink::OnError; the code is the last error, or for
// HttpStageStatus the HTTP status.
enum HttpStage
{
    HttpStageOpen = 0,        // InternetOpenW
    HttpStageCrackUrl = 1,    // InternetCrackUrlW (e.g. a URL without a scheme)
    HttpStageConnect = 2,     // InternetConnectW
    HttpStageOpenRequest = 3, // HttpOpenRequestW
    HttpStageSendEx = 4,      // HttpSendRequestExW (with a body)
    HttpStageEndRequest = 5,  // HttpEndRequestW (with a body)
    HttpStageSend = 6,        // HttpSendRequestW (without a body)
    HttpStageQueryStatus = 7, // HttpQueryInfoW of the status code
    HttpStageStatus = 8       // a status other than 200, 204, 206, 214
};

constexpr int kHttpReadChunk = 1023;

// Owns the WinINet root handle (one at a time: Open closes an earlier one). Request() is a GET without a
// body and a POST with one, "HTTP/1.1", accepting */*, never from or into the cache, asking for the
// connection to be closed after the answer; an https URL is sent over TLS. Blocking; one request at a time per engine.
class CHttpEngine
{
public:
    explicit CHttpEngine(IHttpSink* sink = nullptr);
    ~CHttpEngine();
    CHttpEngine(const CHttpEngine&) = delete;
    CHttpEngine& operator=(const CHttpEngine&) = delete;

    void SetSink(IHttpSink* sink) { m_sink = sink; }
    // Opens the root handle; a non-zero time-out (ms) applies to connecting, sending and receiving.
    bool Open(DWORD timeoutMs);
    // Sends one request and streams the answer to the sink; the result (also given to OnComplete).
    bool Request(const std::wstring& url, const std::wstring& headers, const void* body, DWORD bodyLength);
    void Close();
    bool IsOpen() const { return m_root != nullptr; }

private:
    bool _SendRequest(const std::wstring& url, const std::wstring& headers, const void* body,
                      DWORD bodyLength, HINTERNET& connection, HINTERNET& request);
    bool _ReadResponse(HINTERNET request);
    void _error(int32_t stage, int32_t code);
    void _applyTimeouts(HINTERNET handle);

    HINTERNET m_root;
    IHttpSink* m_sink;
    DWORD m_timeoutMs; // of the open root handle, 0 for WinINet's defaults
};
