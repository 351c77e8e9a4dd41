#include "synchttpsock.h"

#include "membuffer.h"
#include "setuplog.h"

namespace
{
const wchar_t kFormHeader[] = L"Content-Type: application/x-www-form-urlencoded";
} // namespace

CSyncHttpSock::CSyncHttpSock()
    : m_engine(this), m_file(nullptr), m_memory(nullptr), m_lastError(0), m_contentLength(0), m_result(false),
      m_toFile(false), m_httpStatus(0), m_sendDeadlineMs(kHttpDefaultDeadlineMs),
      m_maxAnswerBytes(kHttpDefaultMaxAnswerBytes)
{
}

CSyncHttpSock::~CSyncHttpSock()
{
    m_engine.Close();
}

void CSyncHttpSock::SetLimits(DWORD sendDeadlineMs, uint32_t maxAnswerBytes)
{
    m_sendDeadlineMs = sendDeadlineMs;
    m_maxAnswerBytes = maxAnswerBytes;
}

bool CSyncHttpSock::Send(const std::wstring& url, const void* body, DWORD bodyLength)
{
    m_file = nullptr;
    m_memory = nullptr;
    m_toFile = false;
    m_contentLength = 0;
    m_httpStatus = 0;
    if (!m_engine.Open(0))
    {
        m_result = false;
        return false;
    }
    m_engine.SetLimits(m_sendDeadlineMs, m_maxAnswerBytes);
    m_engine.Request(url, kFormHeader, body, bodyLength);
    if (!m_result)
        setupLog(L"Send request to WebAddress: %s fail.\n", url.c_str());
    return m_result;
}

bool CSyncHttpSock::Download2Mem(const std::wstring& url, CMemBuffer* target, DWORD timeoutMs,
                                 const void* body, DWORD bodyLength)
{
    if (!target || url.empty())
        return false;
    m_file = nullptr;
    m_memory = target;
    m_toFile = false;
    m_contentLength = 0;
    m_httpStatus = 0;
    if (!m_engine.Open(timeoutMs))
    {
        m_result = false;
        m_memory = nullptr;
        return false;
    }
    m_engine.SetLimits(timeoutMs ? timeoutMs : m_sendDeadlineMs, m_maxAnswerBytes);
    m_engine.Request(url, kFormHeader, body, bodyLength);
    m_memory = nullptr;
    if (!m_result)
    {
        setupLog(L"CSyncHttpSock::Download2Mem, Send request to WebAddress: %s fail.\n", url.c_str());
        return false;
    }
    if (target->GetSize() != (size_t)(uint32_t)m_contentLength)
    {
        setupLog(L"CSyncHttpSock::Download2Mem, pStreamSize=%d, dataSize=%d.\n", (int)target->GetSize(),
                 (int)m_contentLength);
        return false;
    }
    return true;
}

bool CSyncHttpSock::OnResponse(int32_t contentLength, int32_t httpStatus)
{
    m_contentLength = contentLength;
    m_httpStatus = httpStatus;
    return true;
}

bool CSyncHttpSock::OnData(const void* bytes, int32_t count)
{
    if (!m_memory)
        return true;
    if (m_memory->Append(bytes, count) != count)
    {
        m_result = false;
        m_lastError = (int32_t)GetLastError();
        return false;
    }
    return true;
}

void CSyncHttpSock::OnComplete(bool result)
{
    m_result = result;
    if (result)
        m_lastError = 0;
}

void CSyncHttpSock::OnError(int32_t /*stage*/, int32_t code)
{
    m_result = false;
    m_lastError = code;
}
