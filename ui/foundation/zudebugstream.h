#pragma once

#include "zustring.h"

#include <sstream>

// One line of the framework's diagnostics, collected with << and written when the stream is destroyed:
// "Debug: " and the line to the process's wide standard output, and the line alone to the debugger output.
// Each item is followed by one blank:
//
//   ZuDebugStream(0) << "ZuImage::setActiveFrame" << 7;   // "ZuImage::setActiveFrame 7 "
//
// Diagnostics never change the program's course: a line the console cannot show is dropped there and the
// console stays usable for the next one.
class ZuDebugStream
{
public:
    using DebuggerOutput = void (*)(const wchar_t* text);

    // The level is kept for callers that want to tell lines apart; it selects nothing.
    explicit ZuDebugStream(int level = 0);
    ~ZuDebugStream();
    ZuDebugStream(const ZuDebugStream&) = delete;
    ZuDebugStream& operator=(const ZuDebugStream&) = delete;

    // 8-bit text, each byte widened to one unit.
    ZuDebugStream& operator<<(const char* text);
    ZuDebugStream& operator<<(const ZuString& text);
    ZuDebugStream& operator<<(int value);

    int level() const { return m_level; }

    // Where the debugger's copy of each line goes (OutputDebugStringW unless replaced); returns the previous.
    // Null restores the default.
    static DebuggerOutput setDebuggerOutput(DebuggerOutput output);

private:
    int m_level;
    std::wstringstream m_stream;
};
