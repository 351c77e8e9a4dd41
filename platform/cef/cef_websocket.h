// Pages' own websockets (the page object `WebSocket`): a client of RFC 6455 over WinSock, one reading thread a
// socket. ws:// only. Events go to the sink from the socket's thread, in order: "open", "message" (text),
// "error", and last "close" with the code, the reason and whether the closing handshake was made.
#pragma once

#include <functional>
#include <string>

namespace cefstandin
{
namespace websocket
{
using Sink = std::function<void(int socket, const std::string& type, const std::string& data, int code, bool clean)>;

// Starts connecting; the socket's number (events follow through the sink, even for a bad address).
int open(const std::string& url, int owner, Sink sink);
// A text message; false when the socket is not open.
bool send(int id, const std::string& text);
// Starts the closing handshake (the "close" event follows when the server answered or went away). A negative
// code, or a socket still connecting, abandons the connection without a handshake ("error", then "close" 1006).
void close(int id, int code, const std::string& reason);
// Drops every socket of the owner without events (its document went away).
void dropOwner(int owner);
} // namespace websocket
} // namespace cefstandin
