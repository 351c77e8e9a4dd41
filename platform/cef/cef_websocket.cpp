#include "cef_websocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace cefstandin
{
namespace websocket
{
namespace
{
// SHA-1 of the handshake's accept value.
std::string sha1(const std::string& text)
{
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string m = text;
    const uint64_t bits = (uint64_t)text.size() * 8;
    m += (char)0x80;
    while (m.size() % 64 != 56)
        m += (char)0;
    for (int i = 7; i >= 0; --i)
        m += (char)(bits >> (i * 8));
    auto rol = [](uint32_t v, int n) { return (v << n) | (v >> (32 - n)); };
    for (size_t off = 0; off < m.size(); off += 64)
    {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i)
            w[i] = (uint32_t)(uint8_t)m[off + i * 4] << 24 | (uint32_t)(uint8_t)m[off + i * 4 + 1] << 16 |
                   (uint32_t)(uint8_t)m[off + i * 4 + 2] << 8 | (uint32_t)(uint8_t)m[off + i * 4 + 3];
        for (int i = 16; i < 80; ++i)
            w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i)
        {
            uint32_t f, k;
            if (i < 20)
                f = (b & c) | (~b & d), k = 0x5A827999;
            else if (i < 40)
                f = b ^ c ^ d, k = 0x6ED9EBA1;
            else if (i < 60)
                f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            else
                f = b ^ c ^ d, k = 0xCA62C1D6;
            uint32_t t = rol(a, 5) + f + e + k + w[i];
            e = d, d = c, c = rol(b, 30), b = a, a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    std::string out;
    for (uint32_t v : h)
        for (int i = 3; i >= 0; --i)
            out += (char)(v >> (i * 8));
    return out;
}

std::string base64(const std::string& bytes)
{
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        uint32_t v = (uint32_t)(uint8_t)bytes[i] << 16;
        if (i + 1 < bytes.size())
            v |= (uint32_t)(uint8_t)bytes[i + 1] << 8;
        if (i + 2 < bytes.size())
            v |= (uint8_t)bytes[i + 2];
        out += abc[v >> 18 & 63];
        out += abc[v >> 12 & 63];
        out += i + 1 < bytes.size() ? abc[v >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? abc[v & 63] : '=';
    }
    return out;
}

struct Socket
{
    int id = 0;
    int owner = 0;
    std::string url;
    Sink sink;
    SOCKET s = INVALID_SOCKET;
    std::mutex writeLock;
    bool open = false;       // the handshake was made and no close frame was sent
    bool closeSent = false;
    bool dropped = false;    // its document went: no more events
    std::mt19937 rng{std::random_device{}()};
};

std::mutex g_lock;
std::map<int, std::shared_ptr<Socket>>& sockets()
{
    static auto* map = new std::map<int, std::shared_ptr<Socket>>;
    return *map;
}
int g_next = 0;

bool sendAll(SOCKET s, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        int n = ::send(s, bytes.data() + done, (int)(bytes.size() - done), 0);
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

bool recvAll(SOCKET s, char* out, size_t n)
{
    size_t done = 0;
    while (done < n)
    {
        int got = ::recv(s, out + done, (int)(n - done), 0);
        if (got <= 0)
            return false;
        done += (size_t)got;
    }
    return true;
}

// One frame from the client: masked, as RFC 6455 requires of clients. Under the socket's write lock.
bool sendFrame(Socket& k, int opcode, const std::string& payload)
{
    std::string f;
    f += (char)(0x80 | opcode);
    const size_t n = payload.size();
    if (n < 126)
        f += (char)(0x80 | n);
    else if (n < 65536)
    {
        f += (char)(0x80 | 126);
        f += (char)(n >> 8);
        f += (char)n;
    }
    else
    {
        f += (char)(0x80 | 127);
        for (int i = 7; i >= 0; --i)
            f += (char)((uint64_t)n >> (i * 8));
    }
    const uint32_t key = k.rng();
    char mask[4] = {(char)(key >> 24), (char)(key >> 16), (char)(key >> 8), (char)key};
    f.append(mask, 4);
    for (size_t i = 0; i < n; ++i)
        f += (char)(payload[i] ^ mask[i % 4]);
    return sendAll(k.s, f);
}

void emit(Socket& k, const char* type, const std::string& data = "", int code = 0, bool clean = false)
{
    bool dropped;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        dropped = k.dropped;
    }
    if (!dropped && k.sink)
        k.sink(k.id, type, data, code, clean);
}

void finish(const std::shared_ptr<Socket>& k, int code, const std::string& reason, bool clean)
{
    if (!clean)
        emit(*k, "error");
    emit(*k, "close", reason, code, clean);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        sockets().erase(k->id);
    }
    std::lock_guard<std::mutex> hold(k->writeLock);
    if (k->s != INVALID_SOCKET)
        closesocket(k->s);
    k->s = INVALID_SOCKET;
}

bool handshake(Socket& k, const std::string& host, const std::string& port, const std::string& path)
{
    addrinfo hints = {}, *found = nullptr;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return false;
    SOCKET s = INVALID_SOCKET;
    for (addrinfo* a = found; a && s == INVALID_SOCKET; a = a->ai_next)
    {
        s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s != INVALID_SOCKET && connect(s, a->ai_addr, (int)a->ai_addrlen) != 0)
        {
            closesocket(s);
            s = INVALID_SOCKET;
        }
    }
    freeaddrinfo(found);
    if (s == INVALID_SOCKET)
        return false;
    {
        std::lock_guard<std::mutex> hold(k.writeLock);
        k.s = s;
    }
    std::string nonce;
    for (int i = 0; i < 16; ++i)
        nonce += (char)k.rng();
    const std::string key = base64(nonce);
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + ":" + port +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                                "\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (!sendAll(s, request))
        return false;
    std::string head;
    char c;
    while (head.size() < 16384 && head.find("\r\n\r\n") == std::string::npos)
    {
        if (!recvAll(s, &c, 1))
            return false;
        head += c;
    }
    std::string lower = head;
    for (char& ch : lower)
        ch = (char)tolower((unsigned char)ch);
    const std::string accept = base64(sha1(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"));
    size_t at = lower.find("\r\nsec-websocket-accept:");
    if (lower.compare(0, 12, "http/1.1 101") != 0 || at == std::string::npos)
        return false;
    size_t from = head.find_first_not_of(' ', at + 23), to = head.find("\r\n", at + 2);
    return from != std::string::npos && head.substr(from, to - from) == accept;
}

void run(std::shared_ptr<Socket> k)
{
    // ws://host[:port][/path]
    std::string rest = k->url.substr(5);
    size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash), path = slash == std::string::npos ? "/" : rest.substr(slash);
    size_t colon = authority.rfind(':');
    std::string host = colon == std::string::npos ? authority : authority.substr(0, colon);
    std::string port = colon == std::string::npos ? "80" : authority.substr(colon + 1);
    if (!handshake(*k, host, port, path))
    {
        finish(k, 1006, "", false);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(k->writeLock);
        k->open = !k->closeSent;
    }
    if (!k->open)
    {
        finish(k, 1006, "", false); // the page gave up before the connection was made
        return;
    }
    emit(*k, "open");
    std::string message;
    for (;;)
    {
        unsigned char head[2];
        if (!recvAll(k->s, (char*)head, 2))
            break;
        const bool fin = head[0] & 0x80;
        const int opcode = head[0] & 0x0F;
        uint64_t n = head[1] & 0x7F;
        if (n == 126 || n == 127)
        {
            unsigned char ext[8];
            const int size = n == 126 ? 2 : 8;
            if (!recvAll(k->s, (char*)ext, size))
                break;
            n = 0;
            for (int i = 0; i < size; ++i)
                n = n << 8 | ext[i];
        }
        if (head[1] & 0x80 || n > (64u << 20))
            break; // a server never masks, and no page message is this large
        std::string payload((size_t)n, '\0');
        if (n && !recvAll(k->s, &payload[0], (size_t)n))
            break;
        if (opcode == 8)
        {
            const int code = payload.size() >= 2 ? ((uint8_t)payload[0] << 8 | (uint8_t)payload[1]) : 1005;
            {
                std::lock_guard<std::mutex> hold(k->writeLock);
                if (!k->closeSent)
                    sendFrame(*k, 8, payload.substr(0, 2));
                k->closeSent = true;
                k->open = false;
            }
            finish(k, code, payload.size() > 2 ? payload.substr(2) : "", true);
            return;
        }
        if (opcode == 9)
        {
            std::lock_guard<std::mutex> hold(k->writeLock);
            sendFrame(*k, 10, payload);
            continue;
        }
        if (opcode == 10)
            continue;
        message += payload;
        if (fin)
        {
            emit(*k, "message", message);
            message.clear();
        }
    }
    {
        std::lock_guard<std::mutex> hold(k->writeLock);
        k->open = false;
    }
    finish(k, 1006, "", false); // the connection went without a closing handshake
}

// An address that is no ws:// address: "error" and "close" 1006 at once, from the socket's thread as ever.
void failAtOnce(std::shared_ptr<Socket> k)
{
    finish(k, 1006, "", false);
}

using Job = std::pair<void (*)(std::shared_ptr<Socket>), std::shared_ptr<Socket>>;

DWORD WINAPI socketThread(void* arg)
{
    std::unique_ptr<Job> job(static_cast<Job*>(arg));
    job->first(std::move(job->second));
    return 0;
}

// Each socket has a plain thread of its own that nobody joins (its handle is closed at once). Not a detached
// std::thread: the thread library under it hands the record of a thread that ended before it was detached on to
// the next new thread while the ended one is still on its way out, which then clears it; the new thread ran
// nothing (its socket never said a word, not even "close") or crashed on the cleared record. Seen under load,
// about one socket in several thousand.
bool startThread(void (*body)(std::shared_ptr<Socket>), const std::shared_ptr<Socket>& k)
{
    Job* job = new Job(body, k);
    HANDLE h = CreateThread(nullptr, 0, socketThread, job, 0, nullptr);
    if (!h)
    {
        delete job;
        return false;
    }
    CloseHandle(h);
    return true;
}
} // namespace

int open(const std::string& url, int owner, Sink sink)
{
    static std::once_flag started;
    std::call_once(started, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
    auto k = std::make_shared<Socket>();
    k->url = url;
    k->owner = owner;
    k->sink = std::move(sink);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        k->id = ++g_next;
        sockets()[k->id] = k;
    }
    const int id = k->id;
    if (!startThread(url.compare(0, 5, "ws://") == 0 ? run : failAtOnce, k))
        finish(k, 1006, "", false); // no thread for it: it ends as a connection that could not be made
    return id;
}

static std::shared_ptr<Socket> find(int id)
{
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = sockets().find(id);
    return it == sockets().end() ? nullptr : it->second;
}

bool send(int id, const std::string& text)
{
    std::shared_ptr<Socket> k = find(id);
    if (!k)
        return false;
    std::lock_guard<std::mutex> hold(k->writeLock);
    return k->open && !k->closeSent && sendFrame(*k, 1, text);
}

void close(int id, int code, const std::string& reason)
{
    std::shared_ptr<Socket> k = find(id);
    if (!k)
        return;
    std::lock_guard<std::mutex> hold(k->writeLock);
    if (k->closeSent)
        return;
    if (!k->open || code < 0)
    {
        // Still connecting: the connection is abandoned (the connecting thread reports the close).
        if (k->s != INVALID_SOCKET)
            shutdown(k->s, SD_BOTH);
        k->closeSent = true;
        return;
    }
    std::string payload;
    payload += (char)(code >> 8);
    payload += (char)code;
    payload += reason.substr(0, 123);
    sendFrame(*k, 8, payload);
    k->closeSent = true;
}

void dropOwner(int owner)
{
    std::vector<std::shared_ptr<Socket>> gone;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (auto& entry : sockets())
            if (entry.second->owner == owner)
            {
                entry.second->dropped = true;
                gone.push_back(entry.second);
            }
    }
    for (auto& k : gone)
    {
        std::lock_guard<std::mutex> hold(k->writeLock);
        if (k->s != INVALID_SOCKET)
            shutdown(k->s, SD_BOTH);
    }
}
} // namespace websocket
} // namespace cefstandin
