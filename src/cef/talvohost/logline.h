// One diagnostic line of the host, built on the caller's stack and handed to zubase's DoLog2 when it ends.
//
//   TALVO_LOG("TalvoAxhost") << "clientId:" << id << " url " << url;
//
// Whether the level is wanted is asked once, when the line begins; a line of a level that is not wanted
// formats nothing but is still handed over (with an empty text). The text lives in a 512-character buffer
// inside the line and moves to the heap only when it outgrows it, doubling each time. A line belongs to one
// thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

class LogLine
{
public:
    LogLine(const char* tag, uint16_t level, const char* file, uint16_t line, const char* function);
    ~LogLine();
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    LogLine& operator<<(const char* text);        // ANSI code page
    LogLine& operator<<(const std::string& text); // ANSI code page
    LogLine& operator<<(const wchar_t* text);
    LogLine& operator<<(const std::wstring& text);
    LogLine& operator<<(unsigned int value);   // "%u"
    LogLine& operator<<(int value);            // "%d"
    LogLine& operator<<(unsigned long value);  // "%lu" (DWORD)
    LogLine& operator<<(long value);           // "%ld"
    LogLine& operator<<(bool value);           // "true" / "false"
    LogLine& operator<<(double value);         // "%0.6f"
    LogLine& operator<<(HWND value);           // "0x%08X"
    LogLine& operator<<(const void*) = delete; // say what a pointer is: a handle is cast to HWND

    const wchar_t* text() const { return m_text; }
    size_t length() const { return m_length; }
    size_t capacity() const { return m_capacity; }
    bool onHeap() const { return m_text != m_inline; }

private:
    void reserve(size_t n);
    void append(const wchar_t* text, size_t n);
    void appendAnsi(const char* text, size_t n);
    void appendNumber(const wchar_t* format, ...);

    wchar_t m_inline[512];
    wchar_t* m_text;
    size_t m_length = 0;
    size_t m_capacity = 511;
    const char* m_tag;
    uint16_t m_level;
    const char* m_file;
    uint16_t m_line;
    const char* m_function;
    bool m_enabled;
};

// The qualified name ("Class::method") inside a compiler's full function signature.
std::string qualifiedFunctionName(const char* signature);

#define TALVO_LOG(tag) LogLine((tag), 1, __FILE__, (uint16_t)__LINE__, __PRETTY_FUNCTION__)
#define TALVO_LOG_DEBUG() LogLine("debug", 3, __FILE__, (uint16_t)__LINE__, __PRETTY_FUNCTION__)
