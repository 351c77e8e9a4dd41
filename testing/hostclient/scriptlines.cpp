/*
 * Turns a script file into numbered token lists. readScript loads the whole file, cuts it at
 * newlines and hands each piece to splitScriptLine, which calls envUtf8 where a token names an
 * environment variable. Tokens are built byte by byte, so UTF-8 text passes through unchanged, and
 * wide characters appear only in the Windows calls. The first malformed line ends the reading, and
 * its number is put before the message.
 */
#include "scriptlines.h"

#include <windows.h>

namespace
{
std::string envUtf8(const std::string& name)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, nullptr, 0);
    std::wstring wname(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, wname.data(), n);
    wchar_t value[4096];
    DWORD len = GetEnvironmentVariableW(wname.c_str(), value, 4096);
    // An unset or empty variable gives 0, one too long for the buffer gives the size it would
    // need; both end as an empty string, not as an error.
    if (len == 0 || len >= 4096)
        return std::string();
    int m = WideCharToMultiByte(CP_UTF8, 0, value, (int)len, nullptr, 0, nullptr, nullptr);
    std::string out(m, '\0');
    WideCharToMultiByte(CP_UTF8, 0, value, (int)len, out.data(), m, nullptr, nullptr);
    return out;
}
} // namespace

bool splitScriptLine(const std::string& text, std::vector<std::string>& tokens, std::string& error)
{
    tokens.clear();
    size_t i = 0;
    while (i < text.size())
    {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        // A # starts a comment only where a token would start: a#b is one token.
        if (c == '#')
            break;
        std::string token;
        // Quotes switch on and off inside a token, so a"b c"d gives ab cd, and "" alone still
        // gives an empty token.
        bool quoted = false;
        while (i < text.size())
        {
            c = text[i];
            if (!quoted && (c == ' ' || c == '\t' || c == '\r'))
                break;
            if (c == '"')
            {
                quoted = !quoted;
                ++i;
                continue;
            }
            if (quoted && c == '\\' && i + 1 < text.size())
            {
                char e = text[i + 1];
                i += 2;
                switch (e)
                {
                case 'n':
                    token += '\n';
                    break;
                case 'r':
                    token += '\r';
                    break;
                case 't':
                    token += '\t';
                    break;
                case '0':
                    token += '\0';
                    break;
                default:
                    token += e;
                }
                continue;
            }
            if (c == '$' && i + 1 < text.size() && text[i + 1] == '{')
            {
                size_t end = text.find('}', i);
                if (end == std::string::npos)
                {
                    error = "unclosed ${";
                    return false;
                }
                // The value joins the token as it is: spaces or quotes in it neither split nor end
                // the token. Inside quotes, \${ keeps the ${ literal.
                token += envUtf8(text.substr(i + 2, end - i - 2));
                i = end + 1;
                continue;
            }
            token += c;
            ++i;
        }
        if (quoted)
        {
            error = "unclosed quote";
            return false;
        }
        tokens.push_back(token);
    }
    return true;
}

bool readScript(const std::wstring& path, std::vector<ScriptLine>& lines, std::string& error)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        error = "cannot open the script";
        return false;
    }
    std::string content;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0)
        content.append(buf, got);
    CloseHandle(h);
    lines.clear();
    size_t start = 0;
    int number = 0;
    while (start <= content.size())
    {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        // Blank and comment lines are counted but not stored, so numbers match the file and each
        // stored line has a tokens[0].
        ++number;
        ScriptLine line;
        line.number = number;
        if (!splitScriptLine(content.substr(start, end - start), line.tokens, error))
        {
            error = "line " + std::to_string(number) + ": " + error;
            return false;
        }
        if (!line.tokens.empty())
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}
