#include "logredact.h"

#include <cwchar>
#include <cwctype>

std::wstring redactUrl(const std::wstring& url)
{
    // A javascript: or data: URL is all body: its scheme alone is kept.
    for (const wchar_t* scheme : {L"javascript:", L"data:"})
    {
        size_t n = wcslen(scheme);
        if (url.size() >= n && _wcsnicmp(url.c_str(), scheme, n) == 0)
            return url.substr(0, n) + L"***";
    }
    // An address without an authority ("scheme:body": an external protocol's, mailto:) is all body too, but for
    // about: pages. A one-letter "scheme" is a drive letter.
    size_t schemeEnd = 0;
    while (schemeEnd < url.size() && (iswalnum(url[schemeEnd]) || wcschr(L"+-.", url[schemeEnd])) &&
           (schemeEnd > 0 || iswalpha(url[0])))
        ++schemeEnd;
    if (schemeEnd >= 2 && schemeEnd < url.size() && url[schemeEnd] == L':' &&
        url.compare(schemeEnd + 1, 2, L"//") != 0 && _wcsnicmp(url.c_str(), L"about:", 6) != 0 &&
        schemeEnd + 1 < url.size())
        return url.substr(0, schemeEnd + 1) + L"***";
    size_t queryAt = url.find_first_of(L"?#");
    std::wstring head = url.substr(0, queryAt);
    // Credentials sit between "//" and the first "@" of the authority.
    size_t authority = head.find(L"//");
    if (authority != std::wstring::npos)
    {
        size_t hostEnd = head.find(L'/', authority + 2);
        size_t at = head.rfind(L'@', hostEnd == std::wstring::npos ? std::wstring::npos : hostEnd);
        if (at != std::wstring::npos && at > authority)
            head = head.substr(0, authority + 2) + L"***@" + head.substr(at + 1);
    }
    // Path parameters (";name=value" after a path segment) carry session ids: each is replaced up to its
    // segment's end.
    size_t pathStart = authority == std::wstring::npos ? 0 : head.find(L'/', authority + 2);
    for (size_t semi = pathStart == std::wstring::npos ? std::wstring::npos : head.find(L';', pathStart);
         semi != std::wstring::npos; semi = head.find(L';', semi + 4))
    {
        size_t segmentEnd = head.find(L'/', semi);
        head.replace(semi, (segmentEnd == std::wstring::npos ? head.size() : segmentEnd) - semi, L";***");
    }
    if (queryAt == std::wstring::npos)
        return head;
    size_t fragmentAt = url.find(L'#', queryAt);
    if (url[queryAt] == L'?')
        head += L"?***";
    if (fragmentAt != std::wstring::npos)
        head += L"#***";
    return head;
}

std::wstring scriptSummary(const std::wstring& code)
{
    return L"<script, " + std::to_wstring(code.size()) + L" chars>";
}

std::wstring scriptSummary(const std::string& code)
{
    return L"<script, " + std::to_wstring(code.size()) + L" bytes>";
}
