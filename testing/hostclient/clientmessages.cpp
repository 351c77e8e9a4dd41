/*
 * Writer appends fields to a growing byte string, and Reader walks over such bytes with a position
 * that moves past each field it takes. Reader keeps a reference, so the string must outlive it. A
 * read that fails returns false without going back over a count already read, so a caller should
 * stop there.
 */
#include "clientmessages.h"

#include <windows.h>

namespace ClientMsg
{
Writer& Writer::u32(uint32_t v)
{
    // The lowest byte goes first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        m_out += (char)((v >> (8 * i)) & 0xFF);
    return *this;
}

Writer& Writer::text(const std::string& bytes)
{
    u32((uint32_t)bytes.size());
    m_out += bytes;
    return *this;
}

Writer& Writer::wtext(const std::wstring& chars)
{
    // The count is in bytes, not characters: "ab" is announced as 4.
    u32((uint32_t)(chars.size() * 2));
    for (wchar_t c : chars)
    {
        m_out += (char)(c & 0xFF);
        m_out += (char)((c >> 8) & 0xFF);
    }
    return *this;
}

bool Reader::u32(uint32_t& v)
{
    if (left() < 4)
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(m_bytes.data()) + m_pos;
    // The bytes are read as unsigned so that values from 0x80 up do not extend their sign, and the
    // top one is widened before it is shifted into bit 31.
    v = p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
    m_pos += 4;
    return true;
}

bool Reader::i32(int32_t& v)
{
    uint32_t u;
    if (!u32(u))
        return false;
    v = (int32_t)u;
    return true;
}

bool Reader::text(std::string& bytes)
{
    uint32_t n;
    if (!u32(n) || left() < n)
        return false;
    bytes.assign(m_bytes, m_pos, n);
    m_pos += n;
    return true;
}

bool Reader::wtext(std::wstring& chars)
{
    std::string bytes;
    if (!text(bytes))
        return false;
    chars.clear();
    // A trailing odd byte is dropped: 5 bytes give two characters.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        chars += (wchar_t)((unsigned char)bytes[i] | ((unsigned char)bytes[i + 1] << 8));
    return true;
}

bool Reader::rects(std::vector<Rect>& out)
{
    uint32_t n;
    // The count is in bytes at 16 per rectangle, so 32 gives two and 40 is refused. This check
    // covers the unchecked i32 reads below.
    if (!u32(n) || n % 16 != 0 || left() < n)
        return false;
    out.clear();
    for (uint32_t i = 0; i < n / 16; ++i)
    {
        Rect r;
        i32(r.left);
        i32(r.top);
        i32(r.right);
        i32(r.bottom);
        out.push_back(r);
    }
    return true;
}

std::string frame(int32_t clientId, uint32_t messageId, const std::string& fields)
{
    Writer w;
    w.i32(clientId).u32(messageId);
    return w.bytes() + fields;
}

std::wstring fromUtf8(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // The first call only measures and the second fills the string.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), out.data(), n);
    return out;
}

std::string toUtf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), out.data(), n, nullptr, nullptr);
    return out;
}
} // namespace ClientMsg
