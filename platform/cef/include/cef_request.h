// Requests, responses and the response filter of the network road.
#pragma once

#include "include/cef_base.h"
#include "include/cef_string.h"
#include "include/cef_types.h"

#include <map>

class CefRequest : public CefBaseRefCounted
{
public:
    static CefRefPtr<CefRequest> Create();
    bool IsReadOnly() const { return false; }
    CefString GetURL() const { return m_url; }
    void SetURL(const CefString& url) { m_url = url; }
    CefString GetMethod() const { return m_method; }
    void SetMethod(const CefString& method) { m_method = method; }

    IMPLEMENT_REFCOUNTING(CefRequest);

private:
    CefRequest() = default;
    ~CefRequest() override = default;
    CefString m_url;
    CefString m_method = CefString(L"GET");
};

class CefResponse : public CefBaseRefCounted
{
public:
    static CefRefPtr<CefResponse> Create();
    int GetStatus() const { return m_status; }
    void SetStatus(int status) { m_status = status; }
    CefString GetStatusText() const { return m_statusText; }
    void SetStatusText(const CefString& text) { m_statusText = text; }
    CefString GetMimeType() const { return m_mime; }
    void SetMimeType(const CefString& mime) { m_mime = mime; }
    // Header names are matched without regard to letter case.
    CefString GetHeader(const CefString& name) const;
    void SetHeader(const CefString& name, const CefString& value);

    IMPLEMENT_REFCOUNTING(CefResponse);

private:
    CefResponse() = default;
    ~CefResponse() override = default;
    int m_status = 0;
    CefString m_statusText;
    CefString m_mime;
    std::map<std::wstring, std::wstring> m_headers; // lower-case name -> value
};

class CefResponseFilter : public virtual CefBaseRefCounted
{
public:
    typedef cef_response_filter_status_t FilterStatus;
    virtual bool InitFilter() = 0;
    virtual FilterStatus Filter(void* data_in, size_t data_in_size, size_t& data_in_read, void* data_out,
                                size_t data_out_size, size_t& data_out_written) = 0;
};
