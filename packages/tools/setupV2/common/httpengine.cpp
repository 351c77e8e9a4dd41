#include "httpengine.h"

#include "setuplog.h"

CHttpEngine::CHttpEngine(IHttpSink* sink) : m_root(nullptr), m_sink(sink), m_timeoutMs(0) {}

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
    _applyTimeouts(m_root);
    return true;
}

void CHttpEngine::_applyTimeouts(HINTERNET handle)
{
    if (!m_timeoutMs)
        return;
    DWORD timeout = m_timeoutMs;
    InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    InternetSetOptionW(handle, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout);
    InternetSetOptionW(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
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

bool CHttpEngine::_SendRequest(const std::wstring& url, const std::wstring& headers, const void* body,
                               DWORD bodyLength, HINTERNET& connection, HINTERNET& request)
{
    wchar_t host[256] = {0};
    URL_COMPONENTSW parts;
    ZeroMemory(&parts, sizeof parts);
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 255;
    parts.dwUrlPathLength = 1; // point into the URL
    parts.dwExtraInfoLength = 1;
    if (!InternetCrackUrlW(url.c_str(), (DWORD)url.size(), 0, &parts))
    {
        _error(HttpStageCrackUrl, (int32_t)GetLastError());
        return false;
    }
    // The path with the query and whatever follows it.
    std::wstring path = parts.lpszUrlPath ? std::wstring(parts.lpszUrlPath) : std::wstring();

    connection = InternetConnectW(m_root, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 1);
    if (!connection)
    {
        _error(HttpStageConnect, (int32_t)GetLastError());
        return false;
    }
    // Windows hands the root handle's time-outs down; some WinINet implementations (Wine's) only honour
    // them on the handles that do the work, so they are set there too.
    _applyTimeouts(connection);

    const wchar_t* acceptTypes[] = {L"*/*", nullptr};
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_TRANSFER_ASCII;
    if (parts.nScheme == INTERNET_SCHEME_HTTPS)
        flags |= INTERNET_FLAG_SECURE;
    request = HttpOpenRequestW(connection, body ? L"POST" : L"GET", path.c_str(), L"HTTP/1.1", nullptr,
                               acceptTypes, flags, 1);
    if (!request)
    {
        _error(HttpStageOpenRequest, (int32_t)GetLastError());
        return false;
    }
    _applyTimeouts(request);
    // Each request is the last on its connection. A connection kept for reuse keeps a pool thread of WinINet
    // alive well past the setup program's end, and Wine, ending that thread as the process exits, sometimes
    // crashes: a finished install would then report a crash as its exit status.
    HttpAddRequestHeadersW(request, L"Connection: close", (DWORD)-1, HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);

    if (body)
    {
        INTERNET_BUFFERSW buffers;
        ZeroMemory(&buffers, sizeof buffers);
        buffers.dwStructSize = sizeof buffers;
        buffers.lpcszHeader = headers.c_str();
        buffers.dwHeadersLength = (DWORD)headers.size();
        buffers.dwHeadersTotal = (DWORD)headers.size();
        buffers.lpvBuffer = const_cast<void*>(body);
        buffers.dwBufferLength = bodyLength;
        buffers.dwBufferTotal = bodyLength;
        if (!HttpSendRequestExW(request, &buffers, nullptr, 0, 1))
        {
            _error(HttpStageSendEx, (int32_t)GetLastError());
            return false;
        }
        if (!HttpEndRequestW(request, nullptr, 0, 1))
        {
            _error(HttpStageEndRequest, (int32_t)GetLastError());
            return false;
        }
        return true;
    }
    if (!HttpSendRequestW(request, headers.c_str(), (DWORD)headers.size(), nullptr, 0))
    {
        _error(HttpStageSend, (int32_t)GetLastError());
        return false;
    }
    return true;
}

bool CHttpEngine::_ReadResponse(HINTERNET request)
{
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    {
        _error(HttpStageQueryStatus, (int32_t)GetLastError());
        return false;
    }
    if (status != 200 && status != 204 && status != 206 && status != 214)
    {
        setupLog(L"Http download failed. error status:%d", (int)status);
        _error(HttpStageStatus, (int32_t)status);
        return false;
    }

    char chunk[kHttpReadChunk];
    bool announced = false;
    for (;;)
    {
        DWORD read = 0;
        if (!InternetReadFile(request, chunk, sizeof chunk, &read))
            return false;
        if (!announced)
        {
            announced = true;
            DWORD length = 0;
            size = sizeof length;
            if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size,
                                nullptr))
                length = 0;
            if (m_sink && !m_sink->OnResponse((int32_t)length, (int32_t)status))
                return false;
        }
        if (read == 0)
            return true;
        if (m_sink && !m_sink->OnData(chunk, (int32_t)read))
            return false;
    }
}

bool CHttpEngine::Request(const std::wstring& url, const std::wstring& headers, const void* body,
                          DWORD bodyLength)
{
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    bool result = false;
    if (!m_root)
        _error(HttpStageOpen, ERROR_INVALID_HANDLE);
    else if (_SendRequest(url, headers, body, bodyLength, connection, request))
        result = _ReadResponse(request);
    if (request)
        InternetCloseHandle(request);
    if (connection)
        InternetCloseHandle(connection);
    if (m_sink)
        m_sink->OnComplete(result);
    return result;
}
