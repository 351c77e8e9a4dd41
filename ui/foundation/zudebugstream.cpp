/*
 * The << operators only collect text in memory, and the destructor writes the whole line in one
 * go, so a temporary stream prints at the end of its statement. The debugger target is a
 * process-wide atomic pointer, read once per line.
 */
#include "zudebugstream.h"

#include <windows.h>

#include <atomic>
#include <iostream>
#include <string>

namespace
{

std::atomic<ZuDebugStream::DebuggerOutput> g_debuggerOutput{nullptr};

} // namespace

ZuDebugStream::ZuDebugStream(int level) : m_level(level), m_stream(std::ios_base::in | std::ios_base::out) {}

ZuDebugStream::~ZuDebugStream()
{
    std::wstring text = m_stream.str();
    std::wcout << L"Debug: " << text << std::endl;
    // A unit the console's code page cannot show fails the stream; the next line must still get through.
    std::wcout.clear();
    text += L"\n";
    if (DebuggerOutput output = g_debuggerOutput.load())
        output(text.c_str());
    else
        OutputDebugStringW(text.c_str());
}

ZuDebugStream& ZuDebugStream::operator<<(const char* text)
{
    // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
    // unit 0x00E9, not 0xFFE9. A null pointer adds just the blank.
    if (text)
        for (const char* p = text; *p; ++p)
            m_stream.put(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    m_stream.put(L' ');
    return *this;
}

ZuDebugStream& ZuDebugStream::operator<<(const ZuString& text)
{
    m_stream.write(text.data(), text.length());
    m_stream.put(L' ');
    return *this;
}

ZuDebugStream& ZuDebugStream::operator<<(int value)
{
    m_stream << value;
    m_stream.put(L' ');
    return *this;
}

ZuDebugStream::DebuggerOutput ZuDebugStream::setDebuggerOutput(DebuggerOutput output)
{
    return g_debuggerOutput.exchange(output);
}
