#include "textconv.h"

#include <cwctype>

std::string unicodeToMultiByte(const wchar_t* text, int length, UINT codePage)
{
    if (!text || length < -1)
        return std::string();
    if (length == -1)
        length = (int)wcslen(text);
    if (length == 0)
        return std::string();
    int size = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string result((size_t)size, '\0');
    if (WideCharToMultiByte(codePage, 0, text, length, &result[0], size, nullptr, nullptr) != size)
        return std::string();
    return result;
}

std::wstring multiByteToUnicode(const char* bytes, int length, UINT codePage)
{
    if (!bytes || length < -1)
        return std::wstring();
    if (length == -1)
        length = (int)strlen(bytes);
    if (length == 0)
        return std::wstring();
    int size = MultiByteToWideChar(codePage, 0, bytes, length, nullptr, 0);
    if (size <= 0)
        return std::wstring();
    std::wstring result((size_t)size, L'\0');
    if (MultiByteToWideChar(codePage, 0, bytes, length, &result[0], size) != size)
        return std::wstring();
    return result;
}

std::wstring urlEncode(const std::wstring& text)
{
    std::wstring result;
    result.reserve(text.size() * 3);
    for (wchar_t unit : text)
    {
        if (iswalnum(unit) || unit == L'.')
        {
            result += unit;
            continue;
        }
        wchar_t escaped[16];
        wsprintfW(escaped, L"%%%02X", (unsigned)unit);
        result += escaped;
    }
    return result;
}
