/*
 * Each call passes on the bytes that fit, appends them to the in-memory copy, then advances the
 * running offset. That offset is also the copy's write position, so appending must come before
 * advancing.
 */
#include "customfilter.h"

#include "logline.h"
#include "logredact.h"

#include <algorithm>
#include <cstring>
#include <string>

CustomFilter::CustomFilter(const CefString& url) : m_url(url)
{
    // Log lines name the file without its query or other secrets.
    std::wstring safe = redactUrl(url.ToWString());
    size_t slash = safe.rfind(L'/');
    m_fileName = slash == std::wstring::npos ? safe : safe.substr(slash + 1);
}

void CustomFilter::keep(const char* data, size_t size)
{
    if (m_buffer.empty())
        m_buffer.assign(kInitialCopySize, '\0');
    size_t kept = keptBytes();
    size_t room = kCopyLimit - kept;
    size_t take = std::min(size, room);
    if (take == 0)
        return;
    // The buffer's size is its allocated length, zero-filled past the kept bytes, so it says
    // nothing about how much was received.
    if (kept + size >= m_buffer.size() && m_buffer.size() < kCopyLimit)
    {
        // With a 1048576-byte buffer, 1000000 kept and 65536 arriving, this gives 4228224, still
        // under the limit.
        uint64_t wanted = ((uint64_t)m_buffer.size() + kept + size) * 2;
        m_buffer.resize((size_t)std::min<uint64_t>(wanted, kCopyLimit));
    }
    memcpy(&m_buffer[kept], data, take);
}

CefResponseFilter::FilterStatus CustomFilter::Filter(void* dataIn, size_t dataInSize, size_t& dataInRead,
                                                     void* dataOut, size_t dataOutSize, size_t& dataOutWritten)
{
    // What does not fit the output now is left unread; CEF hands it in again with the next call.
    size_t n = std::min(dataInSize, dataOutSize);
    if (n > 0)
    {
        memcpy(dataOut, dataIn, n);
        keep(static_cast<const char*>(dataIn), n);
        // Read before the offset moves, so only the chunk that crosses the limit logs the stop;
        // exactly 8388608 bytes still count as complete.
        bool wasComplete = copyComplete();
        m_offSet += n;
        if (wasComplete && !copyComplete())
            TALVO_PAGE_LOG("CefFilter") << "urlfile:" << m_fileName << " copy stops at " << std::to_string(kCopyLimit)
                                   << " bytes, the rest passes through";
    }
    dataInRead = n;
    dataOutWritten = n;
    if (dataInSize > 0)
        TALVO_PAGE_LOG("CefFilter") << "urlfile:" << m_fileName << " m_offSet:" << std::to_string(m_offSet)
                               << " buffersize:" << std::to_string(m_buffer.size());
    // Empty input gives 0 < 0, hence done.
    return n < dataInSize ? RESPONSE_FILTER_NEED_MORE_DATA : RESPONSE_FILTER_DONE;
}
