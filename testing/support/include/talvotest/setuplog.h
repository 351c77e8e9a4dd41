// Reading back a setup log: UTF-16LE with a byte-order mark, one message a line, each line
// "[YYYY-MM-DD hh:mm:ss] message" ending in CR LF. Logs persist between runs, so a reader marks where a test
// began and returns only what was written after.
#pragma once

#include <string>
#include <vector>

namespace talvotest
{

// The messages of UTF-16 log text, in order: each line's time stamp and CR LF taken off (a line without a
// time stamp is returned whole).
std::vector<std::wstring> logMessages(const std::wstring& text);

class SetupLogReader
{
public:
    // Marks the log's current end (a missing log is empty).
    explicit SetupLogReader(const std::wstring& path);

    const std::wstring& path() const { return m_path; }
    // Moves the mark to the log's current end.
    void mark();
    // The messages written since the mark.
    std::vector<std::wstring> lines() const;
    // How often exactly `line` was written since the mark.
    int count(const std::wstring& line) const;
    bool contains(const std::wstring& line) const { return count(line) > 0; }
    // How many messages since the mark begin with `prefix`.
    int countStartingWith(const std::wstring& prefix) const;
    // The whole log as text (mark and the bytes before it included, byte-order mark taken off).
    std::wstring text() const;

private:
    std::wstring m_path;
    size_t m_mark = 0;
};

} // namespace talvotest
