// CEF's string: wide characters, convertible to and from UTF-8.
#pragma once

#include <string>

class CefString
{
public:
    CefString() = default;
    CefString(const wchar_t* s) : m_text(s ? s : L"") {}
    CefString(const std::wstring& s) : m_text(s) {}
    CefString(const char* utf8) { fromUtf8(utf8 ? std::string(utf8) : std::string()); }
    CefString(const std::string& utf8) { fromUtf8(utf8); }

    std::string ToString() const; // UTF-8
    std::wstring ToWString() const { return m_text; }
    const wchar_t* c_str() const { return m_text.c_str(); }
    size_t length() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    operator std::wstring() const { return m_text; }
    bool operator==(const CefString& o) const { return m_text == o.m_text; }
    bool operator!=(const CefString& o) const { return m_text != o.m_text; }
    bool operator<(const CefString& o) const { return m_text < o.m_text; }

private:
    void fromUtf8(const std::string& utf8);
    std::wstring m_text;
};
