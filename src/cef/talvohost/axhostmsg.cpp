#include "axhostmsg.h"

#include <cstring>

void MsgWriter::writeU32(uint32_t value)
{
    char b[4] = {(char)(value & 0xFF), (char)((value >> 8) & 0xFF), (char)((value >> 16) & 0xFF),
                 (char)((value >> 24) & 0xFF)};
    m_out.append(b, 4);
}

void MsgWriter::writeString(const std::string& text)
{
    writeU32((uint32_t)text.size());
    m_out += text;
}

void MsgWriter::writeWString(const std::wstring& text)
{
    writeU32((uint32_t)(text.size() * 2));
    for (wchar_t c : text)
    {
        m_out += (char)(c & 0xFF);
        m_out += (char)((c >> 8) & 0xFF);
    }
}

void MsgWriter::writeRectList(const std::vector<AxRect>& rects)
{
    writeU32((uint32_t)(rects.size() * 16));
    for (const AxRect& r : rects)
    {
        writeI32(r.left);
        writeI32(r.top);
        writeI32(r.right);
        writeI32(r.bottom);
    }
}

bool MsgReader::readBytes(void* destination, uint32_t n)
{
    if (m_left == 0 || m_left < n)
        return false;
    memcpy(destination, m_pos, n);
    m_pos += n;
    m_left -= n;
    return true;
}

bool MsgReader::readU32(uint32_t& value)
{
    if (m_left < 4)
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(m_pos);
    value = p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
    m_pos += 4;
    m_left -= 4;
    return true;
}

bool MsgReader::readI32(int32_t& value)
{
    uint32_t v;
    if (!readU32(v))
        return false;
    value = (int32_t)v;
    return true;
}

bool MsgReader::readString(std::string& text)
{
    uint32_t n;
    if (!readU32(n))
        return false;
    if (n == 0)
    {
        text.clear();
        return true;
    }
    if (m_left < n)
        return false;
    text.assign(m_pos, n);
    m_pos += n;
    m_left -= n;
    return true;
}

bool MsgReader::readWString(std::wstring& text)
{
    uint32_t n;
    if (!readU32(n))
        return false;
    if (n == 0)
    {
        text.clear();
        return true;
    }
    if (m_left < n)
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(m_pos);
    std::wstring out(n / 2, L'\0');
    for (uint32_t i = 0; i < n / 2; ++i)
        out[i] = (wchar_t)(p[2 * i] | (p[2 * i + 1] << 8));
    text.swap(out);
    m_pos += n;
    m_left -= n;
    return true;
}

bool MsgReader::readRectList(std::vector<AxRect>& rects)
{
    uint32_t n;
    if (!readU32(n) || m_left < n || n % 16 != 0)
        return false;
    std::vector<AxRect> out(n / 16);
    for (AxRect& r : out)
    {
        readI32(r.left);
        readI32(r.top);
        readI32(r.right);
        readI32(r.bottom);
    }
    rects.swap(out);
    return true;
}

namespace
{
void writeId(std::string& out, const AxhostMsg& msg)
{
    MsgWriter(out).writeU32(msg.uri());
}
} // namespace

bool KAxhostShowMsg::marshal(std::string& out) const
{
    writeId(out, *this);
    MsgWriter(out).writeU32(visible);
    return true;
}

bool KAxhostShowMsg::unmarshal(const char* data, int32_t length)
{
    return MsgReader(data, length).readU32(visible);
}

bool KAxhostNewTaskMsg::marshal(std::string& out) const
{
    writeId(out, *this);
    MsgWriter w(out);
    w.writeU32(parentWnd);
    w.writeU32(bulletinType);
    w.writeU32(webType);
    w.writeWString(url);
    w.writeWString(param);
    w.writeWString(extra);
    return true;
}

bool KAxhostNewTaskMsg::unmarshal(const char* data, int32_t length)
{
    MsgReader r(data, length);
    return r.readU32(parentWnd) && r.readU32(bulletinType) && r.readU32(webType) && r.readWString(url) &&
           r.readWString(param) && r.readWString(extra);
}

bool KAxhostJsonCmdMsg::marshal(std::string& out) const
{
    writeId(out, *this);
    MsgWriter(out).writeString(text);
    return true;
}

bool KAxhostJsonCmdMsg::unmarshal(const char* data, int32_t length)
{
    return MsgReader(data, length).readString(text);
}

bool KAxhostPaintAckMsg::marshal(std::string& out) const
{
    writeId(out, *this);
    MsgWriter(out).writeU32(value);
    return true;
}

bool KAxhostPaintAckMsg::unmarshal(const char* data, int32_t length)
{
    return MsgReader(data, length).readU32(value);
}

bool KAxhostWindowMsg::marshal(std::string& out) const
{
    writeId(out, *this);
    MsgWriter w(out);
    for (uint32_t v : {field1, message, wParam, lParam, field5, field6, field7})
        w.writeU32(v);
    return true;
}

bool KAxhostWindowMsg::unmarshal(const char* data, int32_t length)
{
    MsgReader r(data, length);
    return r.readU32(field1) && r.readU32(message) && r.readU32(wParam) && r.readU32(lParam) &&
           r.readU32(field5) && r.readU32(field6) && r.readU32(field7);
}

bool KAxhostPaintMsg::marshal(std::string& out) const
{
    writeId(out, *this);
    MsgWriter w(out);
    w.writeU32(paintType);
    w.writeString(text);
    w.writeU32(width);
    w.writeU32(height);
    w.writeRectList(rects);
    w.writeU32(bufferSize);
    w.writeU32(mappingHandle);
    w.writeU32(processId);
    return true;
}

bool KAxhostPaintMsg::unmarshal(const char* data, int32_t length)
{
    MsgReader r(data, length);
    return r.readU32(paintType) && r.readString(text) && r.readU32(width) && r.readU32(height) &&
           r.readRectList(rects) && r.readU32(bufferSize) && r.readU32(mappingHandle) && r.readU32(processId);
}

bool KAxhostLoadStatusMsg::marshal(std::string& out) const
{
    writeId(out, *this);
    MsgWriter w(out);
    w.writeI32(loadStatus);
    w.writeI32(statusCode);
    w.writeWString(url);
    return true;
}

bool KAxhostLoadStatusMsg::unmarshal(const char* data, int32_t length)
{
    MsgReader r(data, length);
    return r.readI32(loadStatus) && r.readI32(statusCode) && r.readWString(url);
}

bool KAxhostTooltipMsg::marshal(std::string& out) const
{
    writeId(out, *this);
    MsgWriter(out).writeWString(text);
    return true;
}

bool KAxhostTooltipMsg::unmarshal(const char* data, int32_t length)
{
    return MsgReader(data, length).readWString(text);
}
