// The safe-mode response filter hands every byte on unchanged and keeps a whole copy, whatever chunks the
// network cuts a response into; a response beyond the copy's bound still passes whole while the copy stops
// growing; the handler installs filters only in safe mode and only for scripts and HTML pages.
#include "customfilter.h"
#include "hostglobals.h"
#include "cefsingleprocessenv.h"
#include "include/cef_app.h"
#include "include/cef_testing.h"
#include "talvo_handler.h"
#include "talvotest/scratch.h"
#include "talvotest/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace
{
// Passes the road's calls on to a CustomFilter and records what it handed on.
class RecordingFilter : public CefResponseFilter
{
public:
    explicit RecordingFilter(CefRefPtr<CustomFilter> inner) : inner(inner) {}
    bool InitFilter() override { return inner->InitFilter(); }
    FilterStatus Filter(void* in, size_t inSize, size_t& read, void* out, size_t outSize, size_t& written) override
    {
        FilterStatus s = inner->Filter(in, inSize, read, out, outSize, written);
        passed.append(static_cast<const char*>(out), written);
        return s;
    }
    CefRefPtr<CustomFilter> inner;
    std::string passed;
    IMPLEMENT_REFCOUNTING(RecordingFilter);
};

class Client : public CefClient, public CefLoadHandler, public CefRenderHandler, public CefRequestHandler,
               public CefDisplayHandler
{
public:
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
    CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
    CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
    bool GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) override
    {
        rect = CefRect(0, 0, 32, 32);
        return true;
    }
    void OnPaint(CefRefPtr<CefBrowser>, PaintElementType, const RectList&, const void*, int, int) override {}
    void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& t) override { title = t.ToString(); }
    void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int) override { done = true; }
    void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode, const CefString&,
                     const CefString&) override
    {
        done = failed = true;
    }
    CefRefPtr<CefResponseFilter> GetResourceResponseFilter(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                                           CefRefPtr<CefRequest> request,
                                                           CefRefPtr<CefResponse> response) override
    {
        CefRefPtr<RecordingFilter> f = new RecordingFilter(new CustomFilter(request->GetURL()));
        f->inner->setMimeType(response->GetMimeType());
        std::lock_guard<std::mutex> lock(m);
        filters[request->GetURL().ToString()] = f;
        return f.get();
    }
    void OnResourceLoadComplete(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest> request,
                                CefRefPtr<CefResponse>, URLRequestStatus status, int64_t length) override
    {
        std::lock_guard<std::mutex> lock(m);
        completed[request->GetURL().ToString()] = {status, length};
    }
    std::mutex m;
    std::map<std::string, CefRefPtr<RecordingFilter>> filters;
    std::map<std::string, std::pair<int, int64_t>> completed;
    std::string title;
    bool done = false, failed = false;
    IMPLEMENT_REFCOUNTING(Client);
};

std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

std::string fileUrl(const std::wstring& path)
{
    std::string url = "file:///" + narrow(path);
    for (char& c : url)
        if (c == '\\')
            c = '/';
    return url;
}

} // namespace

TEST(CustomFilter, ScriptsAndPagesPassWholeInEveryChunkSize)
{
    talvotest::ScratchFolder dir(L"customfilter");
    // Bytes that a broken road would show: multi-byte UTF-8 cut anywhere, CR LF, NUL-free binary-ish runs.
    std::string padding;
    for (int i = 0; i < 700; ++i)
        padding += "// line " + std::to_string(i) + " \xE4\xB8\xAD\xE6\x96\x87 \r\n";
    std::string script = padding + "document.title = 'script ran ' + (1 + 2);\n";
    std::string page = "<html><head><title>before</title><script src=\"s.js\"></script></head><body>" +
                       std::string(5000, 'x') + "\xE2\x82\xAC</body></html>";
    std::ofstream(narrow(dir.path()) + "\\s.js", std::ios::binary) << script;
    std::ofstream(narrow(dir.path()) + "\\p.html", std::ios::binary) << page;
    std::string pageUrl = fileUrl(dir.path() + L"\\p.html");
    std::string scriptUrl = fileUrl(dir.path() + L"\\s.js");
    ASSERT_GT(script.size(), 3u * 4096);

    for (size_t chunk : {1u, 7u, 4096u, 0u})
        for (size_t out : {65536u, 5u})
        {
            SCOPED_TRACE("chunk " + std::to_string(chunk) + " out " + std::to_string(out));
            CefTestSetFilterChunks(chunk, out);
            CefRefPtr<Client> client = new Client;
            CefWindowInfo info;
            info.SetAsWindowless(nullptr, false);
            CefRefPtr<CefBrowser> browser =
                CefBrowserHost::CreateBrowserSync(info, client.get(), pageUrl, CefBrowserSettings(), nullptr);
            ASSERT_TRUE(browser);
            ASSERT_TRUE(talvotest::pumpUntil([&] { return client->done && client->title == "script ran 3"; },
                                             "the page loaded and its script ran"));
            EXPECT_FALSE(client->failed);
            for (const auto& [url, original] : {std::pair{pageUrl, page}, std::pair{scriptUrl, script}})
            {
                SCOPED_TRACE(url);
                ASSERT_TRUE(client->filters.count(url));
                CefRefPtr<RecordingFilter> f = client->filters[url];
                EXPECT_TRUE(f->passed == original) << "handed on " << f->passed.size() << " of " << original.size();
                EXPECT_TRUE(f->inner->copy() == original);
                EXPECT_TRUE(f->inner->copyComplete());
                EXPECT_EQ(f->inner->offset(), original.size());
                EXPECT_TRUE(f->inner->ok());
                EXPECT_EQ(client->completed[url], (std::pair<int, int64_t>{UR_SUCCESS, (int64_t)original.size()}));
            }
            browser->GetHost()->CloseBrowser(true);
            CefTestFlushThread(TID_UI);
        }
    CefTestSetFilterChunks(0, 0);
}

TEST(CustomFilter, CopyGrowsByTheRuleAndStopsAtItsBound)
{
    CefRefPtr<CustomFilter> f = new CustomFilter(CefString(L"http://h/a/big.js?ticket=1"));
    const size_t chunk = 64 * 1024;
    std::string in(chunk, 0), out(chunk, 0);
    std::string expected;
    size_t sizeAt3MiB = 0;
    uint32_t seed = 7;
    const size_t bound = 8u << 20; // the copy is kept up to 8 MiB (README)
    const size_t total = bound + 3 * chunk + 17;
    for (size_t done = 0; done < total;)
    {
        size_t n = std::min(chunk, total - done);
        for (size_t i = 0; i < n; ++i)
            in[i] = (char)((seed = seed * 1103515245u + 12345u) >> 24);
        size_t read = 0, written = 0;
        ASSERT_EQ(f->Filter(&in[0], n, read, &out[0], out.size(), written), RESPONSE_FILTER_DONE);
        ASSERT_EQ(read, n);
        ASSERT_EQ(written, n);
        ASSERT_EQ(memcmp(in.data(), out.data(), n), 0);
        if (expected.size() < bound)
            expected.append(in, 0, std::min(n, bound - expected.size()));
        done += n;
        if (done == 3u << 20)
            sizeAt3MiB = f->bufferSize();
        ASSERT_LE(f->bufferSize(), bound);
    }
    // 1 MiB until it fills, then (1 MiB + 1 MiB - 64 KiB + 64 KiB) x 2 = 4 MiB.
    EXPECT_EQ(sizeAt3MiB, 4u << 20);
    EXPECT_EQ(f->offset(), total);
    EXPECT_FALSE(f->copyComplete());
    EXPECT_TRUE(f->copy() == expected);
    EXPECT_EQ(f->bufferSize(), bound);
}

TEST(CustomFilter, AnOutputSmallerThanTheChunkTakesWhatFits)
{
    CefRefPtr<CustomFilter> f = new CustomFilter(CefString(L"file:///x.html"));
    char in[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}, out[4] = {};
    size_t read = 0, written = 0;
    EXPECT_EQ(f->Filter(in, 10, read, out, 4, written), RESPONSE_FILTER_NEED_MORE_DATA);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(std::string(out, 4), "0123");
    EXPECT_TRUE(f->ok());
    EXPECT_EQ(f->copy(), "0123");
}

TEST(CustomFilter, TheHandlerFiltersScriptsAndPagesInSafeModeOnly)
{
    CefRefPtr<CefTalvoHandler> handler = new CefTalvoHandler(100001);
    struct Case
    {
        int safeMode;
        const wchar_t* mime;
        bool filtered;
    } cases[] = {{1, L"text/html", true},        {1, L"application/javascript", true}, {0, L"text/html", false},
                 {1, L"text/javascript", false}, {1, L"application/json", false},       {1, L"text/html; x", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.mime) + " safemode " + std::to_string(c.safeMode));
        g_safeMode = c.safeMode;
        CefRefPtr<CefRequest> request = CefRequest::Create();
        request->SetURL(L"http://127.0.0.1/x");
        CefRefPtr<CefResponse> response = CefResponse::Create();
        response->SetMimeType(c.mime);
        CefRefPtr<CefResponseFilter> filter = handler->GetResourceResponseFilter(nullptr, nullptr, request, response);
        EXPECT_EQ(filter != nullptr, c.filtered);
        EXPECT_EQ(handler->filtersInProgress(), c.filtered ? 1u : 0u);
        // A failed load lets go of its filter as a successful one does.
        handler->OnResourceLoadComplete(nullptr, nullptr, request, response, c.filtered ? UR_FAILED : UR_SUCCESS, 0);
        EXPECT_EQ(handler->filtersInProgress(), 0u);
    }
    g_safeMode = 0;
}
