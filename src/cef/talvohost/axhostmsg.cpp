/*
 * Turns each message into its byte string and back. marshal appends the id and then the fields to
 * the caller's string, keeping what is already there; unmarshal expects data that starts after the
 * id, so the caller must have read the id to pick the type. Nothing in the bytes names a field, so
 * the field lists of a marshal and unmarshal pair must agree in order and type.
 */
#include "axhostmsg.h"

#include <cstring>

void MsgWriter::writeU32(uint32_t value)
{
    // Shifting fixes the byte order whatever the machine's own: 515 (0x203) gives 03 02 00 00.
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
    // The count is in bytes, two per character, and only the low 16 bits of each character are
    // written.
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
    // With nothing left, even a request for 0 bytes fails.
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
    // Through plain char, a byte of 0x80 or more could be sign-extended and spoil the higher
    // bytes.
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

bool MsgReader::readCounted(const char** bytes, uint32_t* count)
{
    // A count of 0 succeeds even at the end of the data. A count that is too large fails with its
    // own 4 bytes already consumed. The pointer handed back lies in the caller's buffer, so the
    // text readers copy from it.
    if (!readU32(*count) || m_left < *count)
        return false;
    *bytes = m_pos;
    m_pos += *count;
    m_left -= *count;
    return true;
}

bool MsgReader::readString(std::string& text)
{
    const char* bytes = nullptr;
    uint32_t n = 0;
    if (!readCounted(&bytes, &n))
        return false;
    text.assign(bytes, n);
    return true;
}

bool MsgReader::readWString(std::wstring& text)
{
    const char* bytes = nullptr;
    uint32_t n = 0;
    if (!readCounted(&bytes, &n))
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    // An odd count loses its last byte but still consumes it: count 5 gives 2 characters, and the
    // next field starts after all 5 bytes.
    std::wstring out(n / 2, L'\0');
    for (uint32_t i = 0; i < n / 2; ++i)
        out[i] = (wchar_t)(p[2 * i] | (p[2 * i + 1] << 8));
    text.swap(out);
    return true;
}

bool MsgReader::readRectList(std::vector<AxRect>& rects)
{
    uint32_t n;
    // These checks ensure that the readI32 calls below cannot fail, so their results are not
    // tested. A count of 32 gives 2 rectangles; 20 is refused.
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
// A message's body: its id, then its fields in order.
template <typename... Fields> bool writeFields(std::string& out, const AxhostMsg& msg, const Fields&... fields)
{
    MsgWriter w(out);
    // uri() is virtual, so a message that inherits marshal still writes its own id:
    // KNavigateNewUrlMsg writes 117, not 102.
    w.writeU32(msg.uri());
    (w.write(fields), ...);
    return true;
}

// The fields after the id, in order; the first that fails ends the reading.
template <typename... Fields> bool readFields(const char* data, int32_t length, Fields&... fields)
{
    MsgReader r(data, length);
    // Fields read before a failure keep their new values. Bytes left over after the last field are
    // ignored.
    return (r.read(fields) && ...);
}
} // namespace

bool KAxhostShowMsg::marshal(std::string& out) const
{
    // With visible at 1 the body is 65 00 00 00 01 00 00 00.
    return writeFields(out, *this, visible);
}

bool KAxhostShowMsg::unmarshal(const char* data, int32_t length)
{
    return readFields(data, length, visible);
}

bool KAxhostNewTaskMsg::marshal(std::string& out) const
{
    return writeFields(out, *this, parentWnd, bulletinType, webType, url, param, extra);
}

bool KAxhostNewTaskMsg::unmarshal(const char* data, int32_t length)
{
    return readFields(data, length, parentWnd, bulletinType, webType, url, param, extra);
}

bool KAxhostJsonCmdMsg::marshal(std::string& out) const
{
    return writeFields(out, *this, text);
}

bool KAxhostJsonCmdMsg::unmarshal(const char* data, int32_t length)
{
    return readFields(data, length, text);
}

bool KAxhostPaintAckMsg::marshal(std::string& out) const
{
    // Also serves the messages derived from this one, which differ only in their id.
    return writeFields(out, *this, value);
}

bool KAxhostPaintAckMsg::unmarshal(const char* data, int32_t length)
{
    return readFields(data, length, value);
}

bool KAxhostWindowMsg::marshal(std::string& out) const
{
    return writeFields(out, *this, field1, message, wParam, lParam, field5, field6, field7);
}

bool KAxhostWindowMsg::unmarshal(const char* data, int32_t length)
{
    // Seven fields of 4 bytes, so fewer than 28 bytes fail.
    return readFields(data, length, field1, message, wParam, lParam, field5, field6, field7);
}

bool KAxhostPaintMsg::marshal(std::string& out) const
{
    return writeFields(out, *this, paintType, text, width, height, rects, bufferSize, mappingHandle, processId);
}

bool KAxhostPaintMsg::unmarshal(const char* data, int32_t length)
{
    // An empty text and an empty rectangle list still take 4 bytes each for their counts, so the
    // shortest body that reads is 32 bytes.
    return readFields(data, length, paintType, text, width, height, rects, bufferSize, mappingHandle, processId);
}

bool KAxhostLoadStatusMsg::marshal(std::string& out) const
{
    // The two signed fields travel as their u32 bits: -1 is written as FF FF FF FF and reads back
    // as -1.
    return writeFields(out, *this, loadStatus, statusCode, url);
}

bool KAxhostLoadStatusMsg::unmarshal(const char* data, int32_t length)
{
    return readFields(data, length, loadStatus, statusCode, url);
}

bool KAxhostTooltipMsg::marshal(std::string& out) const
{
    return writeFields(out, *this, text);
}

bool KAxhostTooltipMsg::unmarshal(const char* data, int32_t length)
{
    // An empty tooltip is a zero count alone and reads successfully.
    return readFields(data, length, text);
}
