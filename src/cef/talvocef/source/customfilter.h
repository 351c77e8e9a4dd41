// The safe-mode response filter: hands every byte of a script or HTML response on unchanged and keeps a copy
// of the response, logging its progress (category "CefFilter").
//
// The copy starts at 1 MiB and grows to twice what it needs when it fills, but never beyond kCopyLimit: the
// bytes of a larger response still pass through, only the copy stops there. An output buffer smaller than the
// chunk takes what fits and the rest is reported unread, so nothing of the response is lost.
// Called by CEF on its IO thread only.
#pragma once

#include "include/cef_request.h"

#include <cstdint>
#include <string>

class CustomFilter : public CefResponseFilter
{
public:
    static constexpr size_t kInitialCopySize = 1u << 20;
    static constexpr size_t kCopyLimit = 8u << 20;

    explicit CustomFilter(const CefString& url);

    void setMimeType(const CefString& mime) { m_mimeType = mime; }
    const CefString& mimeType() const { return m_mimeType; }
    const CefString& url() const { return m_url; }

    bool InitFilter() override { return true; }
    FilterStatus Filter(void* dataIn, size_t dataInSize, size_t& dataInRead, void* dataOut, size_t dataOutSize,
                        size_t& dataOutWritten) override;

    bool ok() const { return m_ok; }
    // Bytes filtered so far, whether or not the copy holds them all.
    uint64_t offset() const { return m_offSet; }
    // What the copy takes in memory now.
    size_t bufferSize() const { return m_buffer.size(); }
    // The kept copy: the whole response, or its first kCopyLimit bytes when it was larger.
    std::string copy() const { return m_buffer.substr(0, keptBytes()); }
    bool copyComplete() const { return m_offSet <= kCopyLimit; }

    IMPLEMENT_REFCOUNTING(CustomFilter);

private:
    ~CustomFilter() override = default;
    size_t keptBytes() const { return (size_t)(m_offSet < kCopyLimit ? m_offSet : kCopyLimit); }
    void keep(const char* data, size_t size);

    CefString m_url;
    CefString m_mimeType;
    std::string m_buffer; // taken at the first chunk
    uint64_t m_offSet = 0;
    bool m_ok = true;
    std::wstring m_fileName; // the URL's last segment, for log lines
};
