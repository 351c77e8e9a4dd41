// Text conversion between UTF-16 and 8-bit code pages, and URL encoding.
#pragma once

#include <windows.h>

#include <string>

// UTF-16 -> 8-bit text in `codePage` (CP_ACP, CP_UTF8, ...). `length` -1 means up to the terminating
// NUL (which is not part of the result). A null input, a negative length other than -1 or a failed
// conversion give an empty result.
std::string unicodeToMultiByte(const wchar_t* text, int length, UINT codePage);
// 8-bit text in `codePage` -> UTF-16, with the same rules.
std::wstring multiByteToUnicode(const char* bytes, int length, UINT codePage);

inline std::string unicodeToMultiByte(const std::wstring& text, UINT codePage)
{
    return unicodeToMultiByte(text.data(), (int)text.size(), codePage);
}
inline std::wstring multiByteToUnicode(const std::string& bytes, UINT codePage)
{
    return multiByteToUnicode(bytes.data(), (int)bytes.size(), codePage);
}

// Percent-encodes each UTF-16 unit on its own: units the C runtime's iswalnum accepts (letters and digits
// of every script) and '.' stay; every other unit becomes '%' and its value in upper-case hexadecimal,
// at least two digits (so a unit above 0xFF gives more than two).
std::wstring urlEncode(const std::wstring& text);
