#include "include/cef_string.h"

#include <windows.h>

std::string CefString::ToString() const
{
    if (m_text.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, m_text.data(), (int)m_text.size(), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, m_text.data(), (int)m_text.size(), out.data(), n, nullptr, nullptr);
    return out;
}

void CefString::fromUtf8(const std::string& utf8)
{
    m_text.clear();
    if (utf8.empty())
        return;
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
    if (n <= 0)
        return;
    m_text.resize(n);
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), m_text.data(), n);
}
