/*
 * Cleans text that pages send and writes it to the log at a limited rate. `write` first claims a
 * place in the current one-second window under the lock, then cleans and logs outside it. Lines
 * refused in between are counted, and the next accepted line reports that count before its own
 * text.
 */
#include "pagelog.h"

#include "logline.h"
#include "textconv.h"

#include <windows.h>

namespace
{
bool isControl(uint32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Takes a code point, not a UTF-16 unit; a surrogate without its partner counts as 3 bytes.
size_t utf8Bytes(uint32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

size_t utf8Bytes(const wchar_t* text)
{
    size_t n = 0;
    for (; *text; ++text)
        n += utf8Bytes((uint16_t)*text); // the marker is plain ASCII
    return n;
}
} // namespace

PageLog& PageLog::instance()
{
    static PageLog log;
    return log;
}

PageLog::PageLog() : m_clock([] { return (uint64_t)GetTickCount64(); })
{
}

void PageLog::setClock(std::function<uint64_t()> clock)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_clock = std::move(clock);
    // Times from the old clock can't be compared with the new one, so counting starts over.
    m_windowStart = m_clock();
    m_linesInWindow = 0;
    m_dropped = 0;
}

std::wstring PageLog::clean(const std::wstring& text, size_t maxBytes, const wchar_t* marker)
{
    std::wstring out;
    out.reserve(text.size() < maxBytes ? text.size() : maxBytes);
    const size_t markerBytes = utf8Bytes(marker);
    size_t bytes = 0;
    // Where the text must be cut if it turns out too long: the last whole character that leaves room for the
    // marker.
    size_t cutAt = std::wstring::npos;
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t c = (uint16_t)text[i];
        size_t units = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + ((uint16_t)text[i + 1] - 0xDC00);
            units = 2;
        }
        const size_t size = utf8Bytes(c);
        // With 10 bytes allowed and a 6-byte marker, the fifth ASCII letter sets the cut at 4. A
        // text of 10 letters still passes whole; an eleventh cuts it to 4 letters plus the marker.
        if (cutAt == std::wstring::npos && bytes + size + markerBytes > maxBytes)
            cutAt = out.size();
        if (bytes + size > maxBytes)
        {
            out.resize(cutAt);
            out += marker;
            return out;
        }
        bytes += size;
        // The original size has been counted, so a C1 character counts 2 bytes though its space
        // takes 1; the result can only be shorter than counted.
        if (isControl(c))
            out += L' ';
        else
            out.append(text, i, units);
        i += units - 1;
    }
    return out;
}

bool PageLog::write(const std::wstring& category, const std::wstring& text)
{
    uint64_t dropped = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const uint64_t now = m_clock();
        // A window opens with the first line at least 1000 ms after the last one opened, not on
        // whole seconds.
        if (now - m_windowStart >= 1000)
        {
            m_windowStart = now;
            m_linesInWindow = 0;
        }
        if (m_linesInWindow >= kLinesPerSecond)
        {
            ++m_dropped;
            return false;
        }
        ++m_linesInWindow;
        // Taken and cleared under the lock, so two threads can't report the same drops.
        dropped = m_dropped;
        m_dropped = 0;
    }
    const std::string tag = wideToUtf8(clean(category, kCategoryBytes, L""));
    if (dropped)
        LogLine(tag.c_str(), 1, "talvo_work_command", 568, "commandutil::doCommand")
            << L"page log lines over the rate dropped: " << (unsigned long)dropped;
    LogLine(tag.c_str(), 1, "talvo_work_command", 568, "commandutil::doCommand") << clean(text, kTextBytes, L" [cut]");
    return true;
}
