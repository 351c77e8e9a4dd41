// CHttpEngine and CSyncHttpSock against the loopback server (run by testing/httpserver/with_server.py,
// which hands over its port and the file of recorded requests).
#include "synchttpsock.h"

#include "jsonreader.h"
#include "membuffer.h"
#include "testsupport.h"

#include <cstdlib>

#include <tlhelp32.h>

using namespace testsupport;

namespace
{
ProcessLog& processLog()
{
    static ProcessLog log(L"synchttpsock_loopback.log");
    return log;
}

// Records what the engine reports.
struct RecordingSink : IHttpSink
{
    std::vector<std::pair<int32_t, int32_t>> errors;
    std::string body;
    int32_t contentLength = -1, status = -1;
    int completions = 0;
    bool result = false;

    bool OnResponse(int32_t length, int32_t httpStatus) override
    {
        contentLength = length;
        status = httpStatus;
        return true;
    }
    bool OnData(const void* bytes, int32_t count) override
    {
        body.append(static_cast<const char*>(bytes), (size_t)count);
        return true;
    }
    void OnComplete(bool ok) override
    {
        ++completions;
        result = ok;
    }
    void OnError(int32_t stage, int32_t code) override { errors.push_back({stage, code}); }
};

class Loopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* port = std::getenv("TALVO_HTTP_PORT");
        if (!port)
            GTEST_SKIP() << "run through testing/httpserver/with_server.py";
        m_base = L"http://127.0.0.1:" + widen(port);
        m_mark = processLog().count();
    }
    std::wstring url(const wchar_t* path) const { return m_base + path; }
    std::vector<std::wstring> newMessages() const { return processLog().messagesSince(m_mark); }

    // The recorded requests for `path`, each as its JSON line.
    static std::vector<std::string> requestsFor(const std::string& path)
    {
        std::vector<std::string> lines;
        std::string bytes = readBytes(hostPathFromEnv("TALVO_HTTP_REQUESTS"));
        size_t begin = 0;
        for (size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', begin))
        {
            std::string line = bytes.substr(begin, end - begin);
            begin = end + 1;
            CJsonReader reader;
            if (reader.Parse(line.c_str()) && reader.Root().GetString("path") == widen(path))
                lines.push_back(line);
        }
        return lines;
    }
    static std::wstring field(const std::string& line, const char* name)
    {
        CJsonReader reader;
        EXPECT_TRUE(reader.Parse(line.c_str()));
        return reader.Root().GetString(name);
    }

    std::wstring m_base;
    size_t m_mark = 0;
};

// The threads of this process that started outside this program's own code (the test framework starts one of
// its own), each named by the module its start address lies in.
std::vector<std::wstring> threads()
{
    using QueryThread = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<QueryThread>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    std::vector<std::wstring> names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return names;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    {
        if (entry.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        std::wstring name = L"?";
        HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        // A thread of an earlier request that ended between the snapshot and now is no thread left behind.
        DWORD code = STILL_ACTIVE;
        if (!thread || (GetExitCodeThread(thread, &code) && code != STILL_ACTIVE))
        {
            if (thread)
                CloseHandle(thread);
            continue;
        }
        void* start = nullptr;
        HMODULE module = nullptr;
        wchar_t path[MAX_PATH] = {};
        if (thread && query && query(thread, 9 /* its start address */, &start, sizeof start, nullptr) == 0 &&
            GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCWSTR>(start), &module) &&
            GetModuleFileNameW(module, path, MAX_PATH))
            name = path;
        CloseHandle(thread);
        if (module != GetModuleHandleW(nullptr))
            names.push_back(name);
    }
    CloseHandle(snapshot);
    return names;
}
// Before any request of this program.
const std::vector<std::wstring> g_threadsAtStart = threads();

std::string text(const CMemBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize());
}
} // namespace

TEST_F(Loopback, DownloadOf200BodiesAcrossReadChunks)
{
    CSyncHttpSock sock;
    CMemBuffer small, big;
    EXPECT_TRUE(sock.Download2Mem(url(L"/ok.txt"), &small, 3000));
    EXPECT_EQ(text(small), "hello from the loopback server\n");
    EXPECT_EQ(sock.GetHttpStatus(), 200);
    EXPECT_EQ(sock.GetContentLength(), 31);
    EXPECT_TRUE(sock.Download2Mem(url(L"/big"), &big, 3000)); // 3000 bytes: three reads and a bit
    std::string expected;
    for (int i = 0; i < 300; ++i)
        expected += "0123456789";
    EXPECT_EQ(text(big), expected);
    EXPECT_TRUE(newMessages().empty());
}

TEST_F(Loopback, NoContentAnswer)
{
    CSyncHttpSock sock;
    EXPECT_TRUE(sock.Send(url(L"/empty")));
    CMemBuffer buffer;
    EXPECT_TRUE(sock.Download2Mem(url(L"/empty"), &buffer, 3000)); // empty body, no length announced
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(sock.GetHttpStatus(), 204);
    EXPECT_TRUE(newMessages().empty());
}

TEST_F(Loopback, NotFoundFailsAtTheStatusStage)
{
    std::wstring missing = url(L"/missing?x=1");
    CSyncHttpSock sock;
    EXPECT_FALSE(sock.Send(missing));
    CMemBuffer buffer;
    EXPECT_FALSE(sock.Download2Mem(missing, &buffer, 3000));
    EXPECT_EQ(sock.GetLastErrorCode(), 404);
    std::vector<std::wstring> expected = {
        L"Http download failed. error status:404",
        L"Send request to WebAddress: " + missing + L" fail.",
        L"Http download failed. error status:404",
        L"CSyncHttpSock::Download2Mem, Send request to WebAddress: " + missing + L" fail.",
    };
    EXPECT_EQ(newMessages(), expected);

    RecordingSink sink;
    CHttpEngine engine(&sink);
    ASSERT_TRUE(engine.Open(3000));
    EXPECT_FALSE(engine.Request(missing, L"", nullptr, 0));
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0], std::make_pair((int32_t)HttpStageStatus, (int32_t)404));
    EXPECT_EQ(sink.completions, 1);
    EXPECT_FALSE(sink.result);
    EXPECT_TRUE(sink.body.empty()); // the error page is not read
}

TEST_F(Loopback, ChunkedAnswerWithoutLengthFailsTheDownload)
{
    CSyncHttpSock sock;
    EXPECT_TRUE(sock.Send(url(L"/chunked")));
    CMemBuffer buffer;
    EXPECT_FALSE(sock.Download2Mem(url(L"/chunked"), &buffer, 3000));
    EXPECT_EQ(text(buffer), "hello world"); // every byte arrived, and stays
    std::vector<std::wstring> expected = {L"CSyncHttpSock::Download2Mem, pStreamSize=11, dataSize=0."};
    EXPECT_EQ(newMessages(), expected);
}

TEST_F(Loopback, WrongOrMissingLengthFailsTheDownload)
{
    CSyncHttpSock sock;
    CMemBuffer shortBody, noLength;
    EXPECT_FALSE(sock.Download2Mem(url(L"/short"), &shortBody, 3000)); // 5 bytes of 10 announced
    EXPECT_EQ(text(shortBody), "12345");
    EXPECT_FALSE(sock.Download2Mem(url(L"/nolength"), &noLength, 3000));
    EXPECT_EQ(text(noLength), "abc");
    std::vector<std::wstring> expected = {L"CSyncHttpSock::Download2Mem, pStreamSize=5, dataSize=10.",
                                          L"CSyncHttpSock::Download2Mem, pStreamSize=3, dataSize=0."};
    EXPECT_EQ(newMessages(), expected);
}

// Whatever a server does, a request ends by its deadline, logs why, and keeps at most what arrived. The
// deadline is proven by the request ending and what it logged: these servers would hold it for a long time
// (an answer 8 s late, one that never comes, one trickled 5 bytes a second).
TEST_F(Loopback, EveryRequestEndsByItsDeadline)
{
    const std::wstring deadline = L"CHttpEngine::Request, no complete answer within 1000 ms.";
    for (const wchar_t* path : {L"/stall", L"/stallbody", L"/never", L"/trickle", L"/tricklebody"})
    {
        SCOPED_TRACE(path);
        size_t mark = processLog().count();
        CSyncHttpSock sock;
        CMemBuffer buffer;
        EXPECT_FALSE(sock.Download2Mem(url(path), &buffer, 1000));
        EXPECT_EQ(sock.GetLastErrorCode(), ERROR_INTERNET_TIMEOUT);
        EXPECT_LT(buffer.GetSize(), 100u);
        sock.SetLimits(1000, kHttpDefaultMaxAnswerBytes);
        EXPECT_FALSE(sock.Send(url(path)));
        std::vector<std::wstring> expected = {
            deadline, L"CSyncHttpSock::Download2Mem, Send request to WebAddress: " + url(path) + L" fail.",
            deadline, L"Send request to WebAddress: " + url(path) + L" fail."};
        EXPECT_EQ(processLog().messagesSince(mark), expected);
    }
    RecordingSink sink;
    CHttpEngine engine(&sink);
    ASSERT_TRUE(engine.Open(0));
    engine.SetLimits(500, kHttpDefaultMaxAnswerBytes);
    EXPECT_FALSE(engine.Request(url(L"/never"), L"", nullptr, 0));
    std::vector<std::pair<int32_t, int32_t>> errors = {{HttpStageDeadline, ERROR_INTERNET_TIMEOUT}};
    EXPECT_EQ(sink.errors, errors);
    EXPECT_EQ(sink.completions, 1);
    EXPECT_FALSE(engine.IsOpen()); // the root went with the abandoned request; the engine opens a new one
    ASSERT_TRUE(engine.Open(0));
    engine.SetLimits(120000, kHttpDefaultMaxAnswerBytes);
    EXPECT_TRUE(engine.Request(url(L"/ok.txt"), L"", nullptr, 0));
}

// An answer over the cap is refused, announced or not, and no more of it is kept than the cap.
TEST_F(Loopback, AnswersOverTheCapAreRefused)
{
    const struct
    {
        const wchar_t* path;
        uint32_t cap;
        bool ok;
    } cases[] = {
        {L"/huge", kHttpDefaultMaxAnswerBytes, false},        // 50 MB announced
        {L"/hugechunked", kHttpDefaultMaxAnswerBytes, false}, // 50 MB, no length
        {L"/ok.txt", 30, false},
        {L"/ok.txt", 31, true}, // exactly the cap
        {L"/big", 2046, false}, // a cap met in the third read
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.path << " cap " << c.cap);
        size_t mark = processLog().count();
        // Deadlines far off: the cap ends these requests, however slowly a busy machine serves them.
        CSyncHttpSock sock;
        sock.SetLimits(120000, c.cap);
        CMemBuffer buffer;
        // What the client saw, for a request that ends otherwise than expected.
        auto seen = [&sock, &buffer] {
            return testing::Message() << "error " << sock.GetLastErrorCode() << ", status " << sock.GetHttpStatus()
                                      << ", length " << sock.GetContentLength() << ", " << buffer.GetSize()
                                      << " bytes kept";
        };
        EXPECT_EQ(sock.Download2Mem(url(c.path), &buffer, 120000), c.ok) << seen();
        EXPECT_LE(buffer.GetSize(), c.cap);
        EXPECT_EQ(sock.Send(url(c.path)), c.ok) << seen();
        std::vector<std::wstring> expected;
        if (!c.ok)
        {
            const std::wstring refused =
                L"CHttpEngine::Request, answer larger than " + std::to_wstring(c.cap) + L" bytes refused.";
            expected = {refused, L"CSyncHttpSock::Download2Mem, Send request to WebAddress: " + url(c.path) + L" fail.",
                        refused, L"Send request to WebAddress: " + url(c.path) + L" fail."};
            EXPECT_EQ(sock.GetLastErrorCode(), ERROR_FILE_TOO_LARGE);
        }
        EXPECT_EQ(processLog().messagesSince(mark), expected);
    }
}

// A refused connection, or one dropped without an answer, fails at once with what the client saw (a dropped
// one reads as status 0 under Wine), never as an overrun of its deadline or cap.
TEST_F(Loopback, RefusedAndDroppedConnectionsFail)
{
    for (const std::wstring& target : {std::wstring(L"http://127.0.0.1:9/x"), url(L"/drop")})
    {
        SCOPED_TRACE(target);
        size_t mark = processLog().count();
        CSyncHttpSock sock;
        CMemBuffer buffer;
        EXPECT_FALSE(sock.Download2Mem(target, &buffer, 3000));
        EXPECT_NE(sock.GetLastErrorCode(), ERROR_INTERNET_TIMEOUT);
        EXPECT_FALSE(sock.Send(target));
        std::vector<std::wstring> failed;
        for (const std::wstring& line : processLog().messagesSince(mark))
        {
            EXPECT_EQ(line.find(L"CHttpEngine::Request"), std::wstring::npos) << line;
            if (line.find(L" fail.") != std::wstring::npos)
                failed.push_back(line);
        }
        std::vector<std::wstring> expected = {
            L"CSyncHttpSock::Download2Mem, Send request to WebAddress: " + target + L" fail.",
            L"Send request to WebAddress: " + target + L" fail."};
        EXPECT_EQ(failed, expected);
    }
}

TEST_F(Loopback, RequestsCarryTheFormHeaderQueryAndBody)
{
    CSyncHttpSock sock;
    const wchar_t* query =
        L"/c.gif?act=pcsdkprotocol&eventid=20032529&sdkver=&moreinfo=%7B%22from%22%3A%22x%22%7D";
    EXPECT_TRUE(sock.Send(url(query)));
    const char body[] = "a=1&b=2";
    EXPECT_TRUE(sock.Send(url(L"/c.gif"), body, (DWORD)strlen(body))); // a second request on one object
    CMemBuffer options;
    EXPECT_TRUE(sock.Download2Mem(url(L"/talvo8/pgs.txt"), &options, 3000));
    EXPECT_EQ(text(options), "[{\"id\":\"1\"}]");

    std::vector<std::string> gif = requestsFor("/c.gif");
    ASSERT_EQ(gif.size(), 2u);
    EXPECT_EQ(field(gif[0], "method"), L"GET");
    EXPECT_EQ(field(gif[0], "query"),
              L"act=pcsdkprotocol&eventid=20032529&sdkver=&moreinfo=%7B%22from%22%3A%22x%22%7D");
    EXPECT_EQ(field(gif[1], "method"), L"POST");
    EXPECT_EQ(field(gif[1], "body"), L"a=1&b=2");
    std::vector<std::string> all = gif;
    for (const std::string& line : requestsFor("/talvo8/pgs.txt"))
        all.push_back(line);
    ASSERT_EQ(all.size(), 3u);
    for (const std::string& line : all)
        EXPECT_NE(line.find("[\"Content-Type\", \"application/x-www-form-urlencoded\"]"), std::string::npos)
            << line;
}

// The setup programs end soon after their requests. A connection kept for reuse would keep a pool thread of
// WinINet running into the process's end, where Wine sometimes crashes while ending it (a successful setup
// then reports a signal as its exit status): each request asks for its connection to be closed.
TEST_F(Loopback, RequestsAskToCloseAndLeaveNoThreadBehind)
{
    CSyncHttpSock sock;
    EXPECT_TRUE(sock.Send(url(L"/c.gif?close=1")));
    const char body[] = "a=1";
    EXPECT_TRUE(sock.Send(url(L"/c.gif?close=2"), body, (DWORD)strlen(body)));
    CMemBuffer options;
    EXPECT_TRUE(sock.Download2Mem(url(L"/talvo8/pgs.txt"), &options, 3000));
    std::vector<std::string> all = requestsFor("/c.gif");
    for (const std::string& line : requestsFor("/talvo8/pgs.txt"))
        all.push_back(line);
    ASSERT_GE(all.size(), 3u);
    for (const std::string& line : all)
        EXPECT_NE(line.find("[\"Connection\", \"close\"]"), std::string::npos) << line;
    EXPECT_EQ(threads(), g_threadsAtStart);
}

TEST_F(Loopback, BadUrlsAndArguments)
{
    RecordingSink sink;
    CHttpEngine engine(&sink);
    ASSERT_TRUE(engine.Open(1000));
    EXPECT_FALSE(engine.Request(L"localhost/path", L"", nullptr, 0)); // no scheme
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].first, (int32_t)HttpStageCrackUrl);

    // Nothing listens on port 9 of the loopback: the connection is made by the send.
    sink.errors.clear();
    EXPECT_FALSE(engine.Request(L"http://127.0.0.1:9/x", L"", nullptr, 0));
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].first, (int32_t)HttpStageSend);
    EXPECT_EQ(sink.completions, 2);

    CSyncHttpSock sock;
    CMemBuffer buffer;
    EXPECT_FALSE(sock.Download2Mem(url(L"/ok.txt"), nullptr, 3000));
    EXPECT_FALSE(sock.Download2Mem(L"", &buffer, 3000));
    EXPECT_TRUE(newMessages().empty());
}
