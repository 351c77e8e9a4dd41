/*
 * Plays the client's part in a page's HTTP call: serve() parses the host's command, makes the
 * request over WinINet and wraps the outcome in a "fireEvent" command. A download goes through
 * keep(), so the page gets a file path, while the POST hands the body back directly. Everything
 * runs synchronously on the calling thread. A request that fails still produces an event, with
 * false as its last value; serve() itself returns false only for a message it cannot recognise.
 */
#include "clienthttp.h"

#include <nlohmann/json.hpp>

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <memory>
#include <vector>

using json = nlohmann::json;

namespace ClientHttp
{
namespace
{
// UTF-16 never needs more units than UTF-8 needs bytes, so the input size is enough room. "é"
// takes two bytes but one unit, and the resize trims the rest. Empty or unconvertible input gives
// an empty string.
std::wstring wide(const std::string& utf8)
{
    std::wstring out(utf8.size(), L'\0');
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), &out[0], (int)out.size());
    out.resize(n > 0 ? n : 0);
    return out;
}

// Closes its WinINet handle on every way out of request(). Locals are destroyed in reverse order,
// so the request closes before its connection, and that before the session.
struct Handle
{
    explicit Handle(HINTERNET h) : h(h) {}
    ~Handle()
    {
        if (h)
            InternetCloseHandle(h);
    }
    HINTERNET h;
};

struct Response
{
    bool ok = false; // status 200, and the whole body as long as announced
    DWORD status = 0;
    std::string body;
};

Response request(const std::string& url, const wchar_t* method, const std::string& headers, const std::string& body,
                 unsigned timeoutMs)
{
    // The flag ok starts false, so each early return below reports a failure without further work.
    Response r;
    const std::wstring wurl = wide(url);
    wchar_t host[256] = {}, path[2048] = {}, extra[2048] = {};
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2048;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = 2048;
    if (!InternetCrackUrlW(wurl.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTP)
        return r;
    Handle net(InternetOpenW(L"talvo-client", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!net.h)
        return r;
    DWORD t = timeoutMs;
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        InternetSetOptionW(net.h, option, &t, sizeof t);
    Handle conn(InternetConnectW(net.h, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    // Cracking the URL splits off the query, so it is joined on again: "/get" and "?a=1" become
    // "/get?a=1".
    const std::wstring target = std::wstring(path) + extra;
    Handle req(conn.h ? HttpOpenRequestW(conn.h, method, target.c_str(), nullptr, nullptr, nullptr,
                                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES,
                                         0)
                      : nullptr);
    if (!req.h)
        return r;
    for (DWORD option : {INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        InternetSetOptionW(req.h, option, &t, sizeof t);
    // No connection kept for reuse: its WinINet pool thread would outlive the program, and Wine sometimes
    // crashes ending it as the process exits.
    HttpAddRequestHeadersW(req.h, L"Connection: close", (DWORD)-1, HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
    const std::wstring wheaders = wide(headers);
    if (!HttpSendRequestW(req.h, wheaders.empty() ? nullptr : wheaders.c_str(), (DWORD)wheaders.size(),
                          body.empty() ? nullptr : (void*)body.data(), (DWORD)body.size()))
        return r;
    DWORD size = sizeof r.status;
    HttpQueryInfoW(req.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &r.status, &size, nullptr);
    DWORD announced = 0;
    size = sizeof announced;
    // A response may come without a Content-Length, for instance a chunked one. Its body is then
    // accepted at whatever length it ends.
    const bool hasLength =
        HttpQueryInfoW(req.h, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &announced, &size, nullptr);
    char buf[8192];
    for (;;)
    {
        DWORD got = 0;
        // The part read so far stays in r.body while ok remains false, so the POST event can carry
        // a partial body marked as failed.
        if (!InternetReadFile(req.h, buf, sizeof buf, &got))
            return r; // a time-out or a broken connection in the body
        if (got == 0)
            break;
        r.body.append(buf, got);
    }
    // With 100 bytes announced and 60 received, the result is a failure even though the status is
    // 200.
    r.ok = r.status == 200 && (!hasLength || r.body.size() == announced);
    return r;
}

// The downloaded body in a file of the client's cache folder; its Windows path, or "" when it cannot be kept.
std::string keep(const std::string& body)
{
    static std::atomic<int> counter{0};
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"talvo-client-cache";
    // The result is not checked, because the call also fails when the folder is already there. A
    // folder that is really absent shows up as a failed CreateFileW.
    CreateDirectoryW(folder.c_str(), nullptr);
    // The process id keeps programs running side by side apart, and the atomic counter keeps
    // downloads within one apart: process 1234 writes download-1234-1.bin, then
    // download-1234-2.bin.
    std::wstring file = folder + L"\\download-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(++counter) + L".bin";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "";
    DWORD written = 0;
    const bool ok = WriteFile(h, body.data(), (DWORD)body.size(), &written, nullptr) && written == body.size();
    CloseHandle(h);
    if (!ok)
        return "";
    // One UTF-16 unit takes at most three bytes in UTF-8, which gives the factor. The length -1
    // converts the terminating zero as well.
    char out[MAX_PATH * 3] = {};
    WideCharToMultiByte(CP_UTF8, 0, file.c_str(), -1, out, sizeof out, nullptr, nullptr);
    return out;
}

// The list is dumped to text first, so the second argument is a string holding JSON, nested the
// same way as the argument of an incoming call.
std::string fire(const char* event, const json& list)
{
    return json{{"Cmd", "fireEvent"}, {"Args", {event, list.dump()}}}.dump();
}
} // namespace

bool serve(const std::string& message, const Options& options, std::string& reply, std::string& error)
{
    json command = json::parse(message, nullptr, false);
    // Indexing a missing key of this non-const object adds a null, which then fails the type test,
    // so absent keys are refused along with wrong types.
    if (!command.is_object() || !command["Args"].is_array() || command["Args"].size() != 1 ||
        !command["Args"][0].is_string() || !command["Cmd"].is_string())
    {
        error = "not a JSON command: " + message.substr(0, 200);
        return false;
    }
    json call = json::parse(command["Args"][0].get<std::string>(), nullptr, false);
    // An argument that does not parse leaves the parameters empty. The URL is then empty too, the
    // request fails, and the page still gets its event.
    const json parameters = call.is_object() ? call.value("parameters", json::object()) : json::object();
    auto text = [&](const char* name) {
        auto it = parameters.find(name);
        return it != parameters.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string name = command["Cmd"];
    if (name == "talvo.http.startrequest")
    {
        const std::string url = text("url");
        Response r = request(url, L"GET", "", "", options.timeoutMs);
        const std::string file = r.ok ? keep(r.body) : "";
        // Success needs both the complete download and the saved file; a body that could not be
        // written is reported as false with an empty path.
        reply = fire("talvo.event.http.onhttpdownloadresult", json::array({text("type"), url, file, r.ok && !file.empty()}));
        return true;
    }
    if (name == "talvo.security.sendhttprequestwithnimboticket")
    {
        std::string headers = "Content-Type: application/x-www-form-urlencoded\r\n";
        if (!options.ticket.empty())
            headers += "X-Talvo-Ticket: " + options.ticket + "\r\n";
        Response r = request(text("url"), L"POST", headers, text("body"), options.timeoutMs);
        // The cookie goes back as it came, whatever its JSON type, or as 0 when the page gave
        // none.
        const json cookie = parameters.contains("cookie") ? parameters["cookie"] : json(0);
        reply = fire("talvo.event.security.onhttprequestres", json::array({cookie, r.body, r.ok}));
        return true;
    }
    error = "not an HTTP request of a page: " + name;
    return false;
}
} // namespace ClientHttp
