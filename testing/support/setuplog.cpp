/*
 * Reads a log and returns the messages added since a mark, without their time stamps. Each query
 * reads the file anew, so it sees what was written since the last one; only mark() moves the
 * starting point.
 */
#include "talvotest/setuplog.h"

#include "talvotest/files.h"

#include <algorithm>

namespace talvotest
{
namespace
{
// "[YYYY-MM-DD hh:mm:ss] "
bool hasTimeStamp(const std::wstring& line)
{
    // Only the length and the separators are checked, not the digits.
    return line.size() >= 22 && line[0] == L'[' && line[5] == L'-' && line[8] == L'-' && line[11] == L' ' &&
           line[14] == L':' && line[17] == L':' && line[20] == L']' && line[21] == L' ';
}
} // namespace

std::vector<std::wstring> logMessages(const std::wstring& text)
{
    std::vector<std::wstring> result;
    size_t begin = 0;
    // Text after the last line break is left out: "a\r\nb" gives only "a".
    for (size_t end; (end = text.find(L"\r\n", begin)) != std::wstring::npos; begin = end + 2)
    {
        std::wstring line = text.substr(begin, end - begin);
        result.push_back(hasTimeStamp(line) ? line.substr(22) : line);
    }
    return result;
}

SetupLogReader::SetupLogReader(const std::wstring& path) : m_path(path)
{
    mark();
}

std::wstring SetupLogReader::text() const
{
    std::string bytes = readBytes(m_path);
    // A leading byte order mark is skipped.
    return utf16(bytes, bytes.compare(0, 2, "\xFF\xFE") == 0 ? 2 : 0);
}

void SetupLogReader::mark()
{
    m_mark = text().size();
}

std::vector<std::wstring> SetupLogReader::lines() const
{
    std::wstring all = text();
    // A log that is now shorter than the mark gives no lines; substr would throw for a start
    // beyond the end.
    return logMessages(all.substr(std::min(m_mark, all.size())));
}

int SetupLogReader::count(const std::wstring& line) const
{
    std::vector<std::wstring> all = lines();
    return (int)std::count(all.begin(), all.end(), line);
}

int SetupLogReader::countStartingWith(const std::wstring& prefix) const
{
    int found = 0;
    for (const std::wstring& line : lines())
        found += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return found;
}

} // namespace talvotest
