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
#include <mutex>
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

    // From now on the text is cut at `maxChars` characters: what goes beyond is left out, and the text ends with
    // " [cut]".
    LogLine& limit(size_t maxChars);
    // The length of the lines a page can cause (TALVO_PAGE_LOG), as the page's own log lines.
    static constexpr size_t kPageLineChars = 4096;

    const wchar_t* text() const { return m_text; }
    size_t length() const { return m_length; }
    size_t capacity() const { return m_capacity; }
    bool onHeap() const { return m_text != m_inline; }
    bool enabled() const { return m_enabled; }
    // The one pass of TALVO_LOG's loop.
    bool pending() const { return !m_finished; }
    void finish() { m_finished = true; }

private:
    void reserve(size_t n);
    void append(const wchar_t* text, size_t n);
    void appendAnsi(const char* text, size_t n);
    void appendNumber(const wchar_t* format, ...);
    void cut();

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
    bool m_finished = false;
    size_t m_limit = (size_t)-1;
    bool m_cut = false;
};

// The qualified name ("Class::method") inside a compiler's full function signature.
std::string qualifiedFunctionName(const char* signature);

// A line of a level that is not wanted evaluates none of its `<<` operands (no formatting, no redaction, no
// conversion), yet is still handed over when it ends. The macro is one statement (two loops of one pass), so
// it nests in an `if` without braces like any other.
#define TALVO_LOG_LINE(tag, level)                                                                            \
    for (LogLine talvoLogLine_((tag), (level), __FILE__, (uint16_t)__LINE__, __PRETTY_FUNCTION__);             \
         talvoLogLine_.pending(); talvoLogLine_.finish())                                                      \
        for (bool talvoLogWanted_ = talvoLogLine_.enabled(); talvoLogWanted_; talvoLogWanted_ = false)         \
            talvoLogLine_
#define TALVO_LOG(tag) TALVO_LOG_LINE(tag, 1)
#define TALVO_LOG_DEBUG() TALVO_LOG_LINE("debug", 3)

// A bound on a line that a peer can make repeat without end (a client that stops acknowledging frames): at
// most `burst` lines pass in each window of `windowMs`; the others are left out and counted, and the first
// line to pass in a later window is preceded by one line saying how many were left out. One gate per call
// site, used on one thread.
//
//   static LogRepeatGate gate;
//   TALVO_LOG_LIMITED("TalvoAxhost", gate) << "lock error, so skip clientId:" << id;
class LogRepeatGate
{
public:
    explicit LogRepeatGate(uint32_t burst = 20, uint32_t windowMs = 10000) : m_burst(burst), m_windowMs(windowMs) {}
    // True when a line may be written now.
    bool pass(const char* tag);
    // Tests give the gates a clock of their own (null: the system's tick count).
    static void setClock(uint32_t (*now)());

private:
    uint32_t m_burst;
    uint32_t m_windowMs;
    uint32_t m_windowStart = 0;
    uint32_t m_written = 0;
    uint32_t m_leftOut = 0;
    bool m_started = false;
};

#define TALVO_LOG_LIMITED(tag, gate)                                                                          \
    for (bool talvoLogPass_ = (gate).pass(tag); talvoLogPass_; talvoLogPass_ = false)                         \
    TALVO_LOG(tag)

// A LogRepeatGate that any thread may pass.
class SharedLogRepeatGate
{
public:
    bool pass(const char* tag);

private:
    std::mutex m_lock;
    LogRepeatGate m_gate;
};

// A line a page can cause as often as it likes (a refused command, a window command, a load, a tooltip): each
// call site has a repeat gate of its own that any thread passes, and the text is cut at kPageLineChars
// characters, so a page can neither flood the log nor fill it with one long text.
//
//   TALVO_PAGE_LOG("CEF") << "openurl refused";
//   TALVO_PAGE_LOG_IN("CEF", "commandutil::doCommand") << "loadurl refused";   (a function name of its own)
#define TALVO_PAGE_LOG_IN(tag, function)                                                                      \
    for (bool talvoLogPass_ = [](const char* t) {                                                             \
             static SharedLogRepeatGate talvoPageGate_;                                                        \
             return talvoPageGate_.pass(t);                                                                    \
         }(tag);                                                                                               \
         talvoLogPass_; talvoLogPass_ = false)                                                                 \
        for (LogLine talvoLogLine_((tag), 1, __FILE__, (uint16_t)__LINE__, (function)); talvoLogLine_.pending(); \
             talvoLogLine_.finish())                                                                           \
            for (bool talvoLogWanted_ = talvoLogLine_.enabled(); talvoLogWanted_; talvoLogWanted_ = false)     \
                talvoLogLine_.limit(LogLine::kPageLineChars)
#define TALVO_PAGE_LOG(tag) TALVO_PAGE_LOG_IN(tag, __PRETTY_FUNCTION__)
