// Code-page conversions and URL encoding.
#include "textconv.h"

#include <gtest/gtest.h>

TEST(TextConv, ConversionLengthsAndFailures)
{
    const wchar_t* text = L"A\u00e9\u8bed\U0001F600";
    const char* utf8 = "A\xC3\xA9\xE8\xAF\xAD\xF0\x9F\x98\x80";
    EXPECT_EQ(unicodeToMultiByte(text, -1, CP_UTF8), utf8);
    EXPECT_EQ(multiByteToUnicode(utf8, -1, CP_UTF8), text);
    // An explicit length: exactly those units or bytes, a NUL among them included.
    EXPECT_EQ(unicodeToMultiByte(text, 2, CP_UTF8), "A\xC3\xA9");
    EXPECT_EQ(multiByteToUnicode("ab\0c", 4, CP_UTF8), std::wstring(L"ab\0c", 4));
    EXPECT_EQ(unicodeToMultiByte(std::wstring(L"x\0y", 3), CP_UTF8), std::string("x\0y", 3));
    // Null input, a negative length other than -1, nothing to convert: empty.
    EXPECT_EQ(unicodeToMultiByte(nullptr, -1, CP_UTF8), "");
    EXPECT_EQ(multiByteToUnicode(nullptr, 3, CP_UTF8), L"");
    EXPECT_EQ(unicodeToMultiByte(text, -2, CP_UTF8), "");
    EXPECT_EQ(multiByteToUnicode(utf8, -5, CP_UTF8), L"");
    EXPECT_EQ(unicodeToMultiByte(L"", -1, CP_UTF8), "");
    // A failed conversion: an unknown code page.
    EXPECT_EQ(unicodeToMultiByte(L"abc", -1, 12345), "");
    EXPECT_EQ(multiByteToUnicode("abc", -1, 12345), L"");
    // ASCII is the same in the ANSI code page.
    EXPECT_EQ(unicodeToMultiByte(L"c:\\program files\\x", -1, CP_ACP), "c:\\program files\\x");
}

TEST(TextConv, UrlEncodeTable)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* encoded;
    } rows[] = {
        {L"a b.c", L"a%20b.c"},
        {L"AZaz09", L"AZaz09"},
        {L"{\"mcode\":\"02FC\"}", L"%7B%22mcode%22%3A%2202FC%22%7D"},
        {L"act_type-x,y", L"act%5Ftype%2Dx%2Cy"},
        {L"\u8bed", L"\u8bed"}, // letters of every script stay
        {L"\u3002", L"%3002"},  // other units give more than two digits
        {L"\u00e9", L"\u00e9"},
        {L"\t/?&=%+", L"%09%2F%3F%26%3D%25%2B"},
        {L"", L""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(urlEncode(row.text), row.encoded) << row.text;
}
