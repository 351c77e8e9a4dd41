#include "logline.h"

#include "hostglobals.h"
#include "zubase.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>

std::string qualifiedFunctionName(const char* signature)
{
    if (!signature)
        return std::string();
    const char* paren = strchr(signature, '(');
    const char* end = paren ? paren : signature + strlen(signature);
    // Walk back over the name, skipping template arguments, to the space that ends the return type.
    const char* start = end;
    int depth = 0;
    while (start > signature)
    {
        char c = start[-1];
        if (c == '>')
            ++depth;
        else if (c == '<')
            --depth;
        else if (depth == 0 && (c == ' ' || c == '*' || c == '&'))
            break;
        --start;
    }
    return std::string(start, end);
}

LogLine::LogLine(const char* tag, uint16_t level, const char* file, uint16_t line, const char* function)
    : m_text(m_inline), m_tag(tag), m_level(level), m_file(file), m_line(line), m_function(function),
      m_enabled(IsLogLevelEnabled(level))
{
    m_inline[0] = 0;
}

LogLine::~LogLine()
{
    std::string function = qualifiedFunctionName(m_function);
    DoLog2(m_level, m_tag, m_file, m_line, function.c_str(), m_text, g_moduleFileName);
    if (m_text != m_inline)
        delete[] m_text;
}

void LogLine::reserve(size_t n)
{
    if (m_capacity >= m_length + n)
        return;
    size_t size = 512;
    while (size < m_length + n + 1)
        size *= 2;
    wchar_t* bigger = new wchar_t[size];
    memcpy(bigger, m_text, (m_length + 1) * sizeof(wchar_t));
    if (m_text != m_inline)
        delete[] m_text;
    m_text = bigger;
    m_capacity = size - 1;
}

LogLine& LogLine::limit(size_t maxChars)
{
    m_limit = maxChars;
    if (m_length > m_limit && !m_cut)
    {
        m_length = m_limit;
        cut();
    }
    return *this;
}

void LogLine::cut()
{
    // A character split in two at the cut is left out whole.
    if (m_length > 0 && m_text[m_length - 1] >= 0xD800 && m_text[m_length - 1] <= 0xDBFF)
        --m_length;
    static const wchar_t kMarker[] = L" [cut]";
    const size_t n = sizeof kMarker / sizeof(wchar_t) - 1;
    reserve(n);
    memcpy(m_text + m_length, kMarker, n * sizeof(wchar_t));
    m_length += n;
    m_text[m_length] = 0;
    m_cut = true;
}

void LogLine::append(const wchar_t* text, size_t n)
{
    if (!m_enabled || !text || n == 0 || m_cut)
        return;
    const size_t room = m_limit > m_length ? m_limit - m_length : 0;
    const bool over = n > room;
    if (over)
        n = room;
    if (n > 0)
    {
        reserve(n);
        memcpy(m_text + m_length, text, n * sizeof(wchar_t));
        m_length += n;
        m_text[m_length] = 0;
    }
    if (over)
        cut();
}

void LogLine::appendAnsi(const char* text, size_t n)
{
    if (!m_enabled || !text || n == 0 || m_cut)
        return;
    // Never more converted than can be kept: every character takes at least one byte.
    const size_t room = m_limit > m_length ? m_limit - m_length : 0;
    const bool clipped = m_limit != (size_t)-1 && n > room + 1;
    if (clipped)
        n = room + 1;
    if (n > 0x7FFFFFFF)
        return;
    int chars = MultiByteToWideChar(CP_ACP, 0, text, (int)n, nullptr, 0);
    if (chars <= 0)
        return;
    std::wstring wide((size_t)chars, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, (int)n, &wide[0], chars);
    append(wide.data(), wide.size());
    if (clipped && !m_cut)
        cut();
}

void LogLine::appendNumber(const wchar_t* format, ...)
{
    if (!m_enabled)
        return;
    wchar_t buffer[32];
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf_s(buffer, 32, _TRUNCATE, format, args);
    va_end(args);
    if (n > 0)
        append(buffer, (size_t)n);
}

LogLine& LogLine::operator<<(const char* text)
{
    if (text)
        appendAnsi(text, strlen(text));
    return *this;
}

LogLine& LogLine::operator<<(const std::string& text)
{
    appendAnsi(text.data(), text.size());
    return *this;
}

LogLine& LogLine::operator<<(const wchar_t* text)
{
    if (text)
        append(text, wcslen(text));
    return *this;
}

LogLine& LogLine::operator<<(const std::wstring& text)
{
    append(text.data(), text.size());
    return *this;
}

LogLine& LogLine::operator<<(unsigned int value)
{
    appendNumber(L"%u", value);
    return *this;
}

LogLine& LogLine::operator<<(int value)
{
    appendNumber(L"%d", value);
    return *this;
}

LogLine& LogLine::operator<<(unsigned long value)
{
    appendNumber(L"%lu", value);
    return *this;
}

LogLine& LogLine::operator<<(long value)
{
    appendNumber(L"%ld", value);
    return *this;
}

LogLine& LogLine::operator<<(bool value)
{
    return *this << (value ? L"true" : L"false");
}

LogLine& LogLine::operator<<(double value)
{
    appendNumber(L"%0.6f", value);
    return *this;
}

LogLine& LogLine::operator<<(HWND value)
{
    appendNumber(L"0x%08X", (unsigned int)(UINT_PTR)value);
    return *this;
}

namespace
{
uint32_t (*g_gateClock)() = nullptr;
}

void LogRepeatGate::setClock(uint32_t (*now)())
{
    g_gateClock = now;
}

bool LogRepeatGate::pass(const char* tag)
{
    const uint32_t now = g_gateClock ? g_gateClock() : (uint32_t)GetTickCount();
    if (!m_started || now - m_windowStart >= m_windowMs)
    {
        m_started = true;
        m_windowStart = now;
        m_written = 0;
        if (m_leftOut != 0)
        {
            TALVO_LOG(tag) << m_leftOut << " like lines were left out";
            m_leftOut = 0;
        }
    }
    if (m_written < m_burst)
    {
        ++m_written;
        return true;
    }
    ++m_leftOut;
    return false;
}

bool SharedLogRepeatGate::pass(const char* tag)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_gate.pass(tag);
}
