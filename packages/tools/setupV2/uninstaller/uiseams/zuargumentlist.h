// Stand-in for the UI framework's argument list (same splitting and lookups) until the framework is part of
// the build: the command line split at blanks, tabs, line feeds and '=' with '"' grouping, and whole-token,
// case-sensitive lookups.
#pragma once

#include <string>
#include <vector>

class ZuArgumentList
{
public:
    explicit ZuArgumentList(const std::wstring& text);

    // Position of the first token equal to `key`, or -1.
    int indexOf(const std::wstring& key) const;
    bool contains(const std::wstring& key) const { return indexOf(key) != -1; }
    // The token after the first `key`, or `defaultValue` itself when `key` is absent or last.
    const std::wstring& valueOf(const std::wstring& key, const std::wstring& defaultValue) const;
    const std::vector<std::wstring>& tokens() const { return m_tokens; }

private:
    std::vector<std::wstring> m_tokens;
};
