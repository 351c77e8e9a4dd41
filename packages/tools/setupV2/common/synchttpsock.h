// CSyncHttpSock: the two blocking HTTP calls of the setup programs.
#pragma once

#include "httpengine.h"

class CFileStream;
class CMemBuffer;

// Send: a fire-and-forget request (GET, or POST with a body) whose answer is read and dropped, with
// WinINet's default time-outs for each step and the object's deadline for the whole request. Download2Mem: a request whose body is appended to a CMemBuffer; it succeeds
// only when the body's size equals the announced Content-Length (so a chunked answer without a length,
// or a body cut short, fails; the bytes that arrived stay in the buffer, which the caller hands in empty).
// Both send the header "Content-Type: application/x-www-form-urlencoded" and log failures to the setup log.
// Every request ends by its deadline and reads at most the answer cap (see CHttpEngine), so a server that never
// answers, trickles or answers without end holds its caller no longer than the deadline.
// Blocking, on the calling thread; one request at a time per object.
class CSyncHttpSock : public IHttpSink
{
public:
    CSyncHttpSock();
    ~CSyncHttpSock() override;

    // The deadline of Send's requests (Download2Mem's is its time-out) and the answer cap of both
    // (kHttpDefaultDeadlineMs and kHttpDefaultMaxAnswerBytes unless set).
    void SetLimits(DWORD sendDeadlineMs, uint32_t maxAnswerBytes);

    bool Send(const std::wstring& url, const void* body = nullptr, DWORD bodyLength = 0);
    // The time-out (ms, non-zero) bounds each step and the whole request.
    bool Download2Mem(const std::wstring& url, CMemBuffer* target, DWORD timeoutMs,
                      const void* body = nullptr, DWORD bodyLength = 0);

    // The HTTP status and announced length of the last answer, and the last error code.
    int32_t GetHttpStatus() const { return m_httpStatus; }
    int32_t GetContentLength() const { return m_contentLength; }
    int32_t GetLastErrorCode() const { return m_lastError; }

    // IHttpSink
    bool OnResponse(int32_t contentLength, int32_t httpStatus) override;
    bool OnData(const void* bytes, int32_t count) override;
    void OnComplete(bool result) override;
    void OnError(int32_t stage, int32_t code) override;

private:
    CHttpEngine m_engine;
    CFileStream* m_file;
    CMemBuffer* m_memory;
    int32_t m_lastError;
    int32_t m_contentLength;
    bool m_result;
    bool m_toFile;
    int32_t m_httpStatus;
    DWORD m_sendDeadlineMs;
    uint32_t m_maxAnswerBytes;
};
