// Lines that pages write into the host's log ("talvo.inner.log", "talvo.log.print"). A page chooses both the
// category and the text, so what reaches the log is cleaned first: control characters (CR and LF included)
// become spaces, so a page cannot start lines of its own; the text is cut to 4 KiB and the category to 64
// bytes (in UTF-8, whole characters, a cut text ends with " [cut]"); and at most `kLinesPerSecond` lines a
// second are written, the rest counted and reported in one line when writing resumes.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class PageLog
{
public:
    static constexpr size_t kTextBytes = 4096;
    static constexpr size_t kCategoryBytes = 64;
    static constexpr int kLinesPerSecond = 100;

    static PageLog& instance();

    // Writes one cleaned line of the category (level 1), unless the rate is used up. True when written.
    bool write(const std::wstring& category, const std::wstring& text);

    // `text` with every control character (C0, DEL, C1, the line and paragraph separators) made a space and cut
    // to at most `maxBytes` bytes of UTF-8, whole characters only; a cut text ends with `marker`.
    static std::wstring clean(const std::wstring& text, size_t maxBytes, const wchar_t* marker);

    // For tests: the clock (milliseconds) that the rate is counted on.
    void setClock(std::function<uint64_t()> clock);

private:
    PageLog();

    std::mutex m_lock;
    std::function<uint64_t()> m_clock;
    uint64_t m_windowStart = 0;
    int m_linesInWindow = 0;
    uint64_t m_dropped = 0;
};
