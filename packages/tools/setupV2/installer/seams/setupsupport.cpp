// Interim stand-ins of the argument list and the application object: see setupsupport.h.
#include "setupsupport.h"

// ---- Argument list ------------------------------------------------------------------------------------
ZuArgumentList::ZuArgumentList(const std::wstring& text)
{
    const std::wstring delims = L" \t\n=";
    size_t end = text.find(L'\0');
    if (end == std::wstring::npos)
        end = text.size();
    size_t i = 0;
    while (i < end)
    {
        while (i < end && delims.find(text[i]) != std::wstring::npos)
            ++i;
        if (i >= end)
            break;
        if (text[i] == L'"')
        {
            size_t close = text.find(L'"', i + 1);
            if (close != std::wstring::npos && close < end)
            {
                m_tokens.push_back(text.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            ++i;
        }
        size_t d = i;
        while (d < end && delims.find(text[d]) == std::wstring::npos)
            ++d;
        m_tokens.push_back(text.substr(i, d - i));
        i = d + 1;
    }
}

int ZuArgumentList::indexOf(const std::wstring& key) const
{
    for (size_t i = 0; i < m_tokens.size(); ++i)
        if (m_tokens[i] == key)
            return int(i);
    return -1;
}

const std::wstring& ZuArgumentList::valueOf(const std::wstring& key, const std::wstring& defaultValue) const
{
    int i = indexOf(key);
    if (i == -1 || i + 1 >= int(m_tokens.size()))
        return defaultValue;
    return m_tokens[size_t(i) + 1];
}

// ---- Application object ------------------------------------------------------------------------------
namespace
{
ZuApplication* g_application = nullptr;
}

ZuApplication::ZuApplication()
{
    g_application = this;
}

ZuApplication::~ZuApplication()
{
    g_application = nullptr;
}

ZuApplication* ZuApplication::instance()
{
    return g_application;
}

int ZuApplication::exec()
{
    if (m_windows == 0)
        return 0;
    MSG msg;
    BOOL r;
    while ((r = GetMessageW(&msg, nullptr, 0, 0)) != 0)
    {
        if (r == -1)
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return int(msg.wParam);
}
