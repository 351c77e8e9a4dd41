// The host-client message set as the client writes and reads it: little-endian fields, texts with a byte
// count, wide texts as UTF-16LE. Written apart from the host's own codec, so each checks the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ClientMsg
{
struct Rect
{
    int32_t left, top, right, bottom;
};

class Writer
{
public:
    Writer& u32(uint32_t v);
    Writer& i32(int32_t v) { return u32((uint32_t)v); }
    Writer& text(const std::string& bytes);
    Writer& wtext(const std::wstring& chars);
    const std::string& bytes() const { return m_out; }

private:
    std::string m_out;
};

class Reader
{
public:
    Reader(const std::string& bytes, size_t offset = 0) : m_bytes(bytes), m_pos(offset) {}
    bool u32(uint32_t& v);
    bool i32(int32_t& v);
    bool text(std::string& bytes);
    bool wtext(std::wstring& chars);
    bool rects(std::vector<Rect>& out);
    size_t left() const { return m_bytes.size() - m_pos; }

private:
    const std::string& m_bytes;
    size_t m_pos;
};

// A link frame: [client id][message id][fields].
std::string frame(int32_t clientId, uint32_t messageId, const std::string& fields = std::string());

std::wstring fromUtf8(const std::string& text);
std::string toUtf8(const std::wstring& text);
} // namespace ClientMsg
