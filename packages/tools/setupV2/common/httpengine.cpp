#include "httpengine.h"

#include "setuplog.h"

#include <memory>
#include <mutex>

namespace
{
constexpr DWORD kStepSlackMs = 200;

// Why a request failed, beyond what the sink already heard of.
enum class Overrun
{
    None,
    Deadline,
    TooLarge
};

// One request: what its worker and its caller share. The worker makes every blocking WinINet call; the
// caller waits for it until the deadline and then abandons it. Sink calls and the hand-over of the root
// handle happen under `gate`, so an abandoned worker never reaches a sink (or a log line) whose caller has
// moved on, and closes the root itself once its own handles are closed.
class CHttpRequestRun
{
public:
    CHttpRequestRun(HINTERNET root, IHttpSink* sink, const std::wstring& url, const std::wstring& headers,
                    const void* body, DWORD bodyLength, DWORD stepTimeoutMs, DWORD deadlineMs,
                    uint32_t maxAnswerBytes)
        : m_root(root), m_sink(sink), m_url(url), m_headers(headers), m_hasBody(body != nullptr),
          m_stepTimeoutMs(stepTimeoutMs), m_deadline(GetTickCount64() + deadlineMs), m_maxAnswerBytes(maxAnswerBytes)
    {
        if (body && bodyLength)
            m_body.assign(static_cast<const char*>(body), bodyLength);
        m_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }

    // Whether the thread that asked for the request was in an optional step of the log.
    bool optional() const { return m_optional; }
    ~CHttpRequestRun()
    {
        if (m_done)
            CloseHandle(m_done);
    }

    // On the worker: the whole request, then its handles are closed and the caller is woken. A refused answer
    // wakes the caller first: closing its request makes WinINet read away the rest of it (seconds for tens of
    // megabytes), and the refusal is already known. An answer taken whole is closed first, so no worker is left
    // inside WinINet when the caller goes on to end the program.
    void run()
    {
        bool result = _send() && _read();
        if (m_overrun == Overrun::TooLarge)
            _finish(result);
        if (m_request)
            InternetCloseHandle(m_request);
        if (m_connection)
            InternetCloseHandle(m_connection);
        std::lock_guard<std::mutex> lock(m_gate);
        m_handlesClosed = true;
        if (m_ownsRoot)
            InternetCloseHandle(m_root);
        if (!m_finished)
            _finishLocked(result);
    }

    // On the caller: waits for the worker until the deadline. True when the worker finished (the result is
    // then result()); false when it was abandoned. A worker that has not closed its handles yet (abandoned, or
    // still closing after a refused answer) is handed the root handle too (rootHandedOver): closing the root
    // under them would free their handle values for the caller's next request to take, and the worker's late
    // close would then end that request's handle instead.
    bool wait()
    {
        ULONGLONG now = GetTickCount64();
        DWORD left = now < m_deadline ? DWORD(m_deadline - now) : 0;
        const bool woken = m_done && WaitForSingleObject(m_done, left) == WAIT_OBJECT_0;
        std::lock_guard<std::mutex> lock(m_gate);
        if (!m_handlesClosed)
            m_ownsRoot = true;
        if (woken || m_finished)
            return true;
        m_abandoned = true;
        return false;
    }
    // After wait: the worker closes the root handle itself once its own handles are closed.
    bool rootHandedOver() const { return m_ownsRoot; }
    bool result() const { return m_result; }
    Overrun overrun() const { return m_overrun; }

private:
    void _finish(bool result)
    {
        std::lock_guard<std::mutex> lock(m_gate);
        _finishLocked(result);
    }
    void _finishLocked(bool result)
    {
        m_result = result;
        m_finished = true;
        SetEvent(m_done);
    }
    // Calls the sink unless the caller has moved on; false then, which ends the request.
    template <typename Call> bool _report(Call call)
    {
        std::lock_guard<std::mutex> lock(m_gate);
        if (m_abandoned)
            return false;
        return call();
    }
    bool _error(int32_t stage, int32_t code)
    {
        _report([&] {
            if (m_sink)
                m_sink->OnError(stage, code);
            return true;
        });
        return false;
    }
    bool _fail(Overrun overrun)
    {
        m_overrun = overrun;
        return overrun == Overrun::Deadline ? _error(HttpStageDeadline, ERROR_INTERNET_TIMEOUT)
                                            : _error(HttpStageTooLarge, ERROR_FILE_TOO_LARGE);
    }

    // The time left before the deadline, 0 when it has passed.
    DWORD _left() const
    {
        ULONGLONG now = GetTickCount64();
        return now < m_deadline ? DWORD(m_deadline - now) : 0;
    }
    // A handle's connect, send and receive time-outs: the step time-out, never much past the deadline. They
    // end a blocked call a little after the deadline, so the caller's wait, not a step, decides that the
    // deadline passed. Windows hands a root handle's time-outs down; Wine's WinINet only honours them on the
    // handles that do the work.
    void _limitSteps(HINTERNET handle) const
    {
        DWORD timeout = _left();
        if (m_stepTimeoutMs && m_stepTimeoutMs < timeout)
            timeout = m_stepTimeoutMs;
        timeout += kStepSlackMs;
        InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
        InternetSetOptionW(handle, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout);
        InternetSetOptionW(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
    }

    bool _send()
    {
        wchar_t host[256] = {0};
        URL_COMPONENTSW parts;
        ZeroMemory(&parts, sizeof parts);
        parts.dwStructSize = sizeof parts;
        parts.lpszHostName = host;
        parts.dwHostNameLength = 255;
        parts.dwUrlPathLength = 1; // point into the URL
        parts.dwExtraInfoLength = 1;
        if (!InternetCrackUrlW(m_url.c_str(), (DWORD)m_url.size(), 0, &parts))
            return _error(HttpStageCrackUrl, (int32_t)GetLastError());
        // The path with the query and whatever follows it.
        std::wstring path = parts.lpszUrlPath ? std::wstring(parts.lpszUrlPath) : std::wstring();

        m_connection = InternetConnectW(m_root, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 1);
        if (!m_connection)
            return _error(HttpStageConnect, (int32_t)GetLastError());
        _limitSteps(m_connection);

        const wchar_t* acceptTypes[] = {L"*/*", nullptr};
        DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_TRANSFER_ASCII;
        if (parts.nScheme == INTERNET_SCHEME_HTTPS)
            flags |= INTERNET_FLAG_SECURE;
        m_request = HttpOpenRequestW(m_connection, m_hasBody ? L"POST" : L"GET", path.c_str(), L"HTTP/1.1",
                                     nullptr, acceptTypes, flags, 1);
        if (!m_request)
            return _error(HttpStageOpenRequest, (int32_t)GetLastError());
        _limitSteps(m_request);
        // Each request is the last on its connection. A connection kept for reuse keeps a pool thread of WinINet
        // alive well past the setup program's end, and Wine, ending that thread as the process exits, sometimes
        // crashes: a finished install would then report a crash as its exit status.
        HttpAddRequestHeadersW(m_request, L"Connection: close", (DWORD)-1,
                               HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);

        if (m_hasBody)
        {
            INTERNET_BUFFERSW buffers;
            ZeroMemory(&buffers, sizeof buffers);
            buffers.dwStructSize = sizeof buffers;
            buffers.lpcszHeader = m_headers.c_str();
            buffers.dwHeadersLength = (DWORD)m_headers.size();
            buffers.dwHeadersTotal = (DWORD)m_headers.size();
            buffers.lpvBuffer = m_body.empty() ? nullptr : &m_body[0];
            buffers.dwBufferLength = (DWORD)m_body.size();
            buffers.dwBufferTotal = (DWORD)m_body.size();
            if (!HttpSendRequestExW(m_request, &buffers, nullptr, 0, 1))
                return _sendFailed(HttpStageSendEx);
            if (!HttpEndRequestW(m_request, nullptr, 0, 1))
                return _sendFailed(HttpStageEndRequest);
            return true;
        }
        if (!HttpSendRequestW(m_request, m_headers.c_str(), (DWORD)m_headers.size(), nullptr, 0))
            return _sendFailed(HttpStageSend);
        return true;
    }
    // A step that failed because the deadline cut its time-out short is the deadline's failure.
    bool _sendFailed(int32_t stage)
    {
        DWORD code = GetLastError();
        if (!_left())
            return _fail(Overrun::Deadline);
        return _error(stage, (int32_t)code);
    }

    bool _read()
    {
        DWORD status = 0;
        DWORD size = sizeof status;
        if (!HttpQueryInfoW(m_request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
            return _error(HttpStageQueryStatus, (int32_t)GetLastError());
        if (status != 200 && status != 204 && status != 206 && status != 214)
        {
            _report([&] {
                setupLog(L"Http download failed. error status:%d", (int)status);
                return true;
            });
            return _error(HttpStageStatus, (int32_t)status);
        }

        char chunk[kHttpReadChunk];
        bool announced = false;
        uint64_t total = 0;
        for (;;)
        {
            if (!_left())
                return _fail(Overrun::Deadline);
            _limitSteps(m_request);
            DWORD read = 0;
            if (!InternetReadFile(m_request, chunk, sizeof chunk, &read))
                return !_left() ? _fail(Overrun::Deadline) : false;
            if (!announced)
            {
                announced = true;
                DWORD length = 0;
                size = sizeof length;
                if (!HttpQueryInfoW(m_request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size,
                                    nullptr))
                    length = 0;
                if (length > m_maxAnswerBytes)
                    return _fail(Overrun::TooLarge);
                if (!_report([&] { return !m_sink || m_sink->OnResponse((int32_t)length, (int32_t)status); }))
                    return false;
            }
            if (read == 0)
                return true;
            total += read;
            if (total > m_maxAnswerBytes)
                return _fail(Overrun::TooLarge);
            if (!_report([&] { return !m_sink || m_sink->OnData(chunk, (int32_t)read); }))
                return false;
        }
    }

    HINTERNET m_root;
    HINTERNET m_connection = nullptr;
    HINTERNET m_request = nullptr;
    IHttpSink* m_sink;
    std::wstring m_url, m_headers;
    std::string m_body; // a copy: an abandoned worker outlives the caller's bytes
    bool m_hasBody;
    DWORD m_stepTimeoutMs;
    ULONGLONG m_deadline;
    uint32_t m_maxAnswerBytes;
    const bool m_optional = SetupLogOptionalStep::active();
    Overrun m_overrun = Overrun::None; // written by the worker, read by the caller after it finished
    HANDLE m_done = nullptr;

    std::mutex m_gate;
    bool m_abandoned = false; // the caller moved on: no sink call from here on
    bool m_ownsRoot = false;  // the worker closes the root handle when it ends
    bool m_handlesClosed = false; // the worker has closed its request and connection handles
    bool m_finished = false;
    bool m_result = false;
};
// The worker's start: it owns one reference of the run.
DWORD WINAPI runRequest(void* handOver)
{
    std::unique_ptr<std::shared_ptr<CHttpRequestRun>> run(static_cast<std::shared_ptr<CHttpRequestRun>*>(handOver));
    // The request's lines count as its starter's would (an optional step's failures keep no log).
    if ((*run)->optional())
    {
        SetupLogOptionalStep optional;
        (*run)->run();
    }
    else
        (*run)->run();
    return 0;
}
} // namespace

CHttpEngine::CHttpEngine(IHttpSink* sink)
    : m_root(nullptr), m_sink(sink), m_timeoutMs(0), m_deadlineMs(kHttpDefaultDeadlineMs),
      m_maxAnswerBytes(kHttpDefaultMaxAnswerBytes)
{
}

CHttpEngine::~CHttpEngine()
{
    Close();
}

void CHttpEngine::_error(int32_t stage, int32_t code)
{
    if (m_sink)
        m_sink->OnError(stage, code);
}

bool CHttpEngine::Open(DWORD timeoutMs)
{
    // One root handle at a time: an earlier one is not left behind.
    Close();
    m_root = InternetOpenW(L"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!m_root)
    {
        _error(HttpStageOpen, (int32_t)GetLastError());
        return false;
    }
    m_timeoutMs = timeoutMs;
    if (timeoutMs)
    {
        InternetSetOptionW(m_root, INTERNET_OPTION_CONNECT_TIMEOUT, &timeoutMs, sizeof timeoutMs);
        InternetSetOptionW(m_root, INTERNET_OPTION_SEND_TIMEOUT, &timeoutMs, sizeof timeoutMs);
        InternetSetOptionW(m_root, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    }
    return true;
}

void CHttpEngine::SetLimits(DWORD deadlineMs, uint32_t maxAnswerBytes)
{
    m_deadlineMs = deadlineMs ? deadlineMs : 1;
    m_maxAnswerBytes = maxAnswerBytes;
}

void CHttpEngine::Close()
{
    if (m_root)
    {
        InternetCloseHandle(m_root);
        m_root = nullptr;
    }
    m_timeoutMs = 0;
}

bool CHttpEngine::Request(const std::wstring& url, const std::wstring& headers, const void* body,
                          DWORD bodyLength)
{
    bool result = false;
    if (!m_root)
        _error(HttpStageOpen, ERROR_INVALID_HANDLE);
    else
    {
        auto run = std::make_shared<CHttpRequestRun>(m_root, m_sink, url, headers, body, bodyLength, m_timeoutMs,
                                                     m_deadlineMs, m_maxAnswerBytes);
        auto* handOver = new std::shared_ptr<CHttpRequestRun>(run);
        HANDLE worker = CreateThread(nullptr, 0, &runRequest, handOver, 0, nullptr);
        if (!worker)
        {
            delete handOver;
            _error(HttpStageOpen, (int32_t)GetLastError());
        }
        else
        {
            // A finished worker only returns; it is not waited for.
            CloseHandle(worker);
            Overrun overrun = Overrun::Deadline;
            if (run->wait())
            {
                result = run->result();
                overrun = run->overrun();
            }
            else
                _error(HttpStageDeadline, ERROR_INTERNET_TIMEOUT);
            if (run->rootHandedOver())
            {
                // The worker ends by itself once its last call returns, and closes the root then; the next
                // request opens a new one.
                m_root = nullptr;
                m_timeoutMs = 0;
            }
            if (overrun == Overrun::Deadline)
                setupLog(L"CHttpEngine::Request, no complete answer within %u ms.", (unsigned)m_deadlineMs);
            else if (overrun == Overrun::TooLarge)
                setupLog(L"CHttpEngine::Request, answer larger than %u bytes refused.", (unsigned)m_maxAnswerBytes);
        }
    }
    if (m_sink)
        m_sink->OnComplete(result);
    return result;
}
