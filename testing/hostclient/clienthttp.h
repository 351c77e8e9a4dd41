// What the installed client does with the HTTP requests pages hand it through the host: a download
// ("talvo.http.startrequest", answered by the event "talvo.event.http.onhttpdownloadresult") and a POST signed
// with the client's ticket ("talvo.security.sendhttprequestwithnimboticket", answered by
// "talvo.event.security.onhttprequestres"). Only http:// addresses (the loopback server) are served.
#pragma once

#include <string>

namespace ClientHttp
{
struct Options
{
    unsigned timeoutMs = 5000; // connect, send and receive
    std::string ticket;        // sent in the header "X-Talvo-Ticket" of the signed POST only
};

// `message` is the host's JSON command {"Cmd": NAME, "Args": [ARGUMENT]} of one of the two commands, ARGUMENT
// the page's call {"id": ID, "parameters": {...}}. Makes the request and leaves in `reply` the client's JSON
// command "fireEvent" that answers the page. False (with `error`) when the message is not such a request.
bool serve(const std::string& message, const Options& options, std::string& reply, std::string& error);
} // namespace ClientHttp
