#include "placename.h"

#include <windows.h>

#include <vector>

namespace
{
bool equalIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() &&
           CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

bool isDrivePath(const std::wstring& text)
{
    return text.size() >= 2 && text[1] == L':' &&
           ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z'));
}

// The text with its outer blanks and a "\\?\" prefix gone, '/' written '\' and runs of separators folded into one.
// Separators before a drive letter go ("\\C:\x" is C:'s path); two or more before anything else make a network path.
std::wstring writtenForm(const std::wstring& path)
{
    const size_t first = path.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return std::wstring();
    std::wstring text = path.substr(first, path.find_last_not_of(L' ') - first + 1);
    if (text.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        text = L"\\\\" + text.substr(8);
    else if (text.compare(0, 4, L"\\\\?\\") == 0)
        text = text.substr(4);
    for (wchar_t& c : text)
        if (c == L'/')
            c = L'\\';
    const size_t lead = text.find_first_not_of(L'\\');
    if (lead == std::wstring::npos)
        return L"\\";
    std::wstring folded = isDrivePath(text.substr(lead)) ? L"" : lead >= 2 ? L"\\\\" : lead == 1 ? L"\\" : L"";
    const size_t head = folded.size();
    for (size_t i = lead; i < text.size(); ++i)
    {
        if (text[i] == L'\\' && folded.size() > head && folded.back() == L'\\')
            continue;
        folded += text[i];
    }
    return folded;
}

// How many characters of a full path its root takes: "C:\" 3, "\\server\share\" all of it.
size_t rootLength(const std::wstring& full)
{
    if (isDrivePath(full))
        return full.size() >= 3 && full[2] == L'\\' ? 3 : 2;
    if (full.compare(0, 2, L"\\\\") == 0)
    {
        const size_t server = full.find(L'\\', 2);
        if (server == std::wstring::npos)
            return full.size();
        const size_t share = full.find(L'\\', server + 1);
        return share == std::wstring::npos ? full.size() : share + 1;
    }
    return full.empty() || full[0] != L'\\' ? 0 : 1;
}

// The long form of an existing path; empty when some part of it does not exist.
std::wstring longPathOf(const std::wstring& path)
{
    // Beyond MAX_PATH the call takes the path in the system's own form.
    const bool prefixed = path.size() >= MAX_PATH;
    const std::wstring asked =
        !prefixed ? path : isDrivePath(path) ? L"\\\\?\\" + path : L"\\\\?\\UNC\\" + path.substr(2);
    std::vector<wchar_t> buffer(asked.size() + MAX_PATH);
    DWORD length = GetLongPathNameW(asked.c_str(), buffer.data(), DWORD(buffer.size()));
    if (length >= buffer.size())
    {
        buffer.resize(length + 1);
        length = GetLongPathNameW(asked.c_str(), buffer.data(), DWORD(buffer.size()));
    }
    if (length == 0 || length >= buffer.size())
        return std::wstring();
    std::wstring found(buffer.data(), length);
    if (prefixed && found.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        return L"\\\\" + found.substr(8);
    if (prefixed && found.compare(0, 4, L"\\\\?\\") == 0)
        return found.substr(4);
    return found;
}

// The full path with its short names read as long names: the deepest part that exists is looked up, the parts
// below it are kept as written (they cannot be short names of anything).
std::wstring withLongNames(const std::wstring& full)
{
    // A short name the system makes always holds a '~': without one there is nothing to look up.
    std::wstring head = full;
    std::wstring tail;
    const size_t root = rootLength(full);
    while (head.find(L'~', root) != std::wstring::npos)
    {
        const std::wstring found = longPathOf(head);
        if (!found.empty())
            return found + tail;
        const size_t cut = head.find_last_of(L'\\');
        if (cut == std::wstring::npos || cut < root)
            break;
        tail = head.substr(cut) + tail;
        head.resize(cut);
    }
    return full;
}
} // namespace

std::wstring placeName(const std::wstring& path)
{
    const std::wstring written = writtenForm(path);
    if (written.empty())
        return written;
    // Room for the path and the folder it may be relative to; grown only when the system asks for more.
    std::vector<wchar_t> buffer(written.size() + MAX_PATH + 1);
    DWORD length = GetFullPathNameW(written.c_str(), DWORD(buffer.size()), buffer.data(), nullptr);
    if (length >= buffer.size())
    {
        buffer.resize(length + 1);
        length = GetFullPathNameW(written.c_str(), DWORD(buffer.size()), buffer.data(), nullptr);
    }
    std::wstring full = length > 0 && length < buffer.size() ? std::wstring(buffer.data(), length) : written;
    const size_t root = rootLength(full);
    while (full.size() > root && full.back() == L'\\')
        full.pop_back();
    full = withLongNames(full);
    while (full.size() > rootLength(full) && full.back() == L'\\')
        full.pop_back();
    if (isDrivePath(full) && full[0] >= L'a' && full[0] <= L'z')
        full[0] = wchar_t(full[0] - L'a' + L'A');
    return full;
}

bool samePlace(const std::wstring& a, const std::wstring& b)
{
    return samePlace(Place(a), Place(b));
}

bool isPathBelow(const std::wstring& path, const std::wstring& folder, std::wstring* rest)
{
    return isPathBelow(Place(path), Place(folder), rest);
}

Place Place::ofName(const std::wstring& name)
{
    Place place;
    place.m_name = name;
    return place;
}

std::wstring Place::folderText() const
{
    return m_name.empty() || m_name.back() == L'\\' ? m_name : m_name + L'\\';
}

Place Place::operator/(const std::wstring& relative) const
{
    // Nothing lies below no place.
    if (m_name.empty())
        return Place();
    bool plain = !m_name.empty() && !relative.empty() && relative.front() != L' ' && relative.back() != L' ' &&
                 relative.find_first_of(L"~/") == std::wstring::npos;
    for (size_t begin = 0; plain && begin <= relative.size();)
    {
        size_t end = relative.find(L'\\', begin);
        if (end == std::wstring::npos)
            end = relative.size();
        const std::wstring part = relative.substr(begin, end - begin);
        // A part the system would fold ("", ".", "..", a trailing dot or blank) is not a plain name.
        plain = !part.empty() && part.back() != L'.' && part.back() != L' ';
        begin = end + 1;
    }
    if (!plain)
        return Place(folderText() + relative);
    return ofName(folderText() + relative);
}

bool samePlace(const Place& a, const Place& b)
{
    return !a.empty() && equalIgnoringCase(a.name(), b.name());
}

bool isPathBelow(const Place& path, const Place& folder, std::wstring* rest)
{
    const std::wstring& name = path.name();
    if (folder.empty() || name.empty())
        return false;
    const std::wstring prefix = folder.folderText();
    if (name.size() <= prefix.size() ||
        CompareStringOrdinal(name.c_str(), int(prefix.size()), prefix.c_str(), int(prefix.size()), TRUE) !=
            CSTR_EQUAL)
        return false;
    if (rest)
        *rest = name.substr(prefix.size());
    return true;
}

bool isAtOrBelow(const Place& path, const Place& folder)
{
    return samePlace(path, folder) || isPathBelow(path, folder);
}

bool sameNameIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return equalIgnoringCase(a, b);
}
