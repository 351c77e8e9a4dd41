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
    HttpStageStatus = 8,      // a status other than 200, 204, 206, 214
    HttpStageDeadline = 9,    // no complete answer within the request's deadline (code ERROR_INTERNET_TIMEOUT)
    HttpStageTooLarge = 10    // the answer is larger than the request's cap (code ERROR_FILE_TOO_LARGE)
};

constexpr int kHttpReadChunk = 1023;
// The limits of a request unless SetLimits says otherwise: a whole-request deadline and the most answer bytes.
constexpr DWORD kHttpDefaultDeadlineMs = 5000;
constexpr uint32_t kHttpDefaultMaxAnswerBytes = 256 * 1024;

// Owns the WinINet root handle (one at a time: Open closes an earlier one). Request() is a GET without a
// body and a POST with one, "HTTP/1.1", accepting */*, never from or into the cache, asking for the
// connection to be closed after the answer; an https URL is sent over TLS. Blocking; one request at a time per engine.
//
// No request blocks its caller longer than its deadline, whatever the server does (never answers, trickles its
// headers or body, answers without end), and none reads more than its answer cap. The WinINet calls run on a
// worker of the request; the caller waits for it until the deadline:
//
//   caller:  Request ──wait(deadline)──────────────┬─> OnComplete  (sink calls end here)
//   worker:        send ─ status ─ read ─ read ─ … │   each step's WinINet time-outs ≤ the time left
//                                                  └─ still blocked: abandoned. It tells the sink nothing more,
//                                                     closes its handles (the root too, handed over) and ends.
//
// A refused answer wakes the caller before the worker has closed its handles: the root is handed over then too,
// unless they are closed already. An engine whose root was handed over is no longer open (IsOpen); Open makes a
// new root.
// Sink calls other than OnComplete come from the worker, one at a time, while the caller waits.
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
    // The whole-request deadline (ms, at least 1) and the answer cap (bytes) of the following requests. An answer
    // that announces or brings more than the cap fails (HttpStageTooLarge); one still unfinished at the deadline
    // fails (HttpStageDeadline). Both are logged.
    void SetLimits(DWORD deadlineMs, uint32_t maxAnswerBytes);
    // Sends one request and streams the answer to the sink; the result (also given to OnComplete).
    bool Request(const std::wstring& url, const std::wstring& headers, const void* body, DWORD bodyLength);
    void Close();
    bool IsOpen() const { return m_root != nullptr; }

private:
    void _error(int32_t stage, int32_t code);

    HINTERNET m_root;
    IHttpSink* m_sink;
    DWORD m_timeoutMs; // of the open root handle, 0 for WinINet's defaults
    DWORD m_deadlineMs;
    uint32_t m_maxAnswerBytes;
};
