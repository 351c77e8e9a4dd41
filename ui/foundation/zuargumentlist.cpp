/*
 * Cuts the text into tokens once, in the constructor, and answers lookups from that vector. Each
 * lookup scans from the front, so the first of several equal tokens wins, and both contains and
 * valueOf rest on indexOf. A switch and its value are merely neighbouring tokens.
 */
#include "zuargumentlist.h"

namespace
{
bool isDelimiter(const ZuString& delimiters, wchar_t unit)
{
    return delimiters.indexOf(unit, 0) >= 0;
}
} // namespace

ZuSharedVector<ZuString> zuSplitString(const ZuString& text, const ZuString& delimiters, wchar_t quote)
{
    ZuSharedVector<ZuString> tokens;
    const wchar_t* units = text.data();
    // A NUL unit inside the text ends it like its end.
    int end = 0;
    while (end < text.length() && units[end] != 0)
        ++end;

    int pos = 0;
    while (pos < end)
    {
        while (pos < end && isDelimiter(delimiters, units[pos]))
            ++pos;
        if (pos >= end)
            break;
        // Tested only where a token starts: a"b c" gives the tokens a"b and c", while "" gives an
        // empty token.
        if (units[pos] == quote)
        {
            int close = pos + 1;
            while (close < end && units[close] != quote)
                ++close;
            if (close < end)
            {
                // Everything between the quotes, delimiters included; the unit after the closing quote
                // starts the next token whatever it is.
                tokens.append(ZuString(units + pos + 1, close - pos - 1));
                pos = close + 1;
                continue;
            }
            ++pos; // unterminated: the opening quote is dropped
            if (pos >= end)
                break;
        }
        int stop = pos;
        while (stop < end && !isDelimiter(delimiters, units[stop]))
            ++stop;
        tokens.append(ZuString(units + pos, stop - pos));
        // stop is at a delimiter or at end, so no text is lost; pos may become end + 1, which
        // still ends the loop.
        pos = stop + 1;
    }
    return tokens;
}

ZuArgumentList::ZuArgumentList(const ZuString& text)
    : m_tokens(zuSplitString(text, ZuString(L" \t\n="), L'"'))
{
}

int ZuArgumentList::indexOf(const ZuString& key) const
{
    for (int i = 0; i < m_tokens.count(); ++i)
    {
        if (m_tokens.at(i) == key)
            return i;
    }
    return -1;
}

bool ZuArgumentList::contains(const ZuString& key) const
{
    return indexOf(key) != -1;
}

ZuString ZuArgumentList::valueOf(const ZuString& key, const ZuString& defaultValue) const
{
    const int i = indexOf(key);
    // The next token is taken whatever it looks like: for "-a -b" the value of -a is -b, and -b
    // itself gets the default.
    if (i == -1 || i + 1 >= m_tokens.count())
        return defaultValue;
    return m_tokens.at(i + 1);
}

int ZuArgumentList::count() const
{
    return m_tokens.count();
}

ZuString ZuArgumentList::at(int index) const
{
    return m_tokens.at(index);
}
