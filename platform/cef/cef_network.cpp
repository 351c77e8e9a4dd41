// The response filter road: a response's bytes pass through the client's CefResponseFilter in chunks, as the
// network delivers them, before the browser sees them. The chunk size and the size of the filter's output
// buffer are the test's to choose (TALVO_CEF_FILTER_CHUNK and TALVO_CEF_FILTER_OUT, bytes; 0 or unset: the
// whole response in one chunk, and a 64 KiB output buffer), so a filter meets the boundaries a real network
// gives it.
#include "network.h"

#include "include/cef_client.h"
#include "standin.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

namespace
{
std::atomic<size_t> g_chunkOverride{(size_t)-1};
std::atomic<size_t> g_outOverride{(size_t)-1};

size_t fromEnvironment(const char* name, size_t fallback)
{
    const char* text = getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    unsigned long long v = strtoull(text, &end, 10);
    return (end && *end == 0) ? (size_t)v : fallback;
}

size_t chunkSize()
{
    size_t v = g_chunkOverride.load();
    return v != (size_t)-1 ? v : fromEnvironment("TALVO_CEF_FILTER_CHUNK", 0);
}

size_t outSize()
{
    size_t v = g_outOverride.load();
    v = v != (size_t)-1 ? v : fromEnvironment("TALVO_CEF_FILTER_OUT", 65536);
    return v ? v : 65536;
}
} // namespace

void CefTestSetFilterChunks(size_t chunk, size_t out)
{
    g_chunkOverride = chunk;
    g_outOverride = out;
}

namespace cefstandin
{
bool filterResponse(CefRefPtr<CefResponseFilter> filter, std::string& body)
{
    if (!filter || !filter->InitFilter())
        return true;
    size_t chunk = chunkSize();
    if (chunk == 0)
        chunk = std::max<size_t>(body.size(), 1);
    std::vector<char> out(outSize());
    std::string result;
    result.reserve(body.size());
    // A filter that neither reads nor writes while input is waiting would hold the load for good.
    auto step = [&](char* in, size_t inSize, CefResponseFilter::FilterStatus& status) {
        size_t read = 0, written = 0;
        status = filter->Filter(in, inSize, read, out.data(), out.size(), written);
        if (status == RESPONSE_FILTER_ERROR || read > inSize || written > out.size())
            return -1;
        result.append(out.data(), written);
        return (int)(read > 0 || written > 0);
    };
    CefResponseFilter::FilterStatus status = RESPONSE_FILTER_DONE;
    for (size_t pos = 0; pos < body.size();)
    {
        size_t end = std::min(body.size(), pos + chunk);
        std::string piece = body.substr(pos, end - pos); // the network's buffer of this chunk
        size_t used = 0;
        while (used < piece.size())
        {
            size_t before = result.size();
            size_t read = 0;
            {
                size_t written = 0;
                status = filter->Filter(&piece[used], piece.size() - used, read, out.data(), out.size(), written);
                if (status == RESPONSE_FILTER_ERROR || read > piece.size() - used || written > out.size())
                    return false;
                result.append(out.data(), written);
            }
            if (read == 0 && result.size() == before)
                return false;
            used += read;
        }
        pos = end;
    }
    // Input is over: the filter is asked for what it still holds until it says it is done.
    for (int i = 0; status == RESPONSE_FILTER_NEED_MORE_DATA && i < 1024; ++i)
    {
        int r = step(nullptr, 0, status);
        if (r < 0)
            return false;
        if (r == 0 && status == RESPONSE_FILTER_NEED_MORE_DATA)
            return false;
    }
    if (status != RESPONSE_FILTER_DONE)
        return false;
    body.swap(result);
    return true;
}
} // namespace cefstandin
