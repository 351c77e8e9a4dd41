#include "zuargumentlist.h"

namespace
{

bool isDelimiter(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'=';
}

} // namespace

ZuArgumentList::ZuArgumentList(const std::wstring& text)
{
    // A NUL inside the text ends it.
    const std::wstring line = text.substr(0, text.find(L'\0'));
    size_t pos = 0;
    while (pos < line.size())
    {
        while (pos < line.size() && isDelimiter(line[pos]))
            ++pos;
        if (pos >= line.size())
            break;
        if (line[pos] == L'"')
        {
            size_t close = line.find(L'"', pos + 1);
            if (close != std::wstring::npos)
            {
                m_tokens.push_back(line.substr(pos + 1, close - pos - 1));
                pos = close + 1;
                continue;
            }
            ++pos; // an unterminated quote is dropped
        }
        size_t end = pos;
        while (end < line.size() && !isDelimiter(line[end]))
            ++end;
        m_tokens.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
}

int ZuArgumentList::indexOf(const std::wstring& key) const
{
    for (size_t i = 0; i < m_tokens.size(); ++i)
    {
        if (m_tokens[i] == key)
            return int(i);
    }
    return -1;
}

const std::wstring& ZuArgumentList::valueOf(const std::wstring& key, const std::wstring& defaultValue) const
{
    int at = indexOf(key);
    if (at < 0 || size_t(at) + 1 >= m_tokens.size())
        return defaultValue;
    return m_tokens[size_t(at) + 1];
}
