// The one name of a place on disk, and the comparisons made on it. Every test of the setup programs whether two
// paths name one folder, whether a path lies in a folder, and every key made of a folder goes through placeName,
// so that no spelling of a folder (8.3 short names, trailing separators, case, "." and "..", '/' for '\', runs of
// separators) is taken for another folder. A name is made once, where a path comes in (Place), and carried as a
// value: the comparisons that take Places look at the names alone and ask the system nothing.
//
//   "C:\LONGGA~1\TALVOC~1\"          -> "C:\Long Games Folder\Talvo Client"
//   "c:/games//talvo/./x/..\"        -> "C:\games\talvo"
//   "\\C:\\Games\\Talvo\\\\"         -> "C:\Games\Talvo"
//   "\\?\D:\Games\"                  -> "D:\Games"
//   "d:\"                            -> "D:\"
//
// The name is made from the text and the system's path rules (GetFullPathNameW); only a part that holds a '~' (the
// mark of every short name the system makes) is looked up on disk, where it exists, for its long name. Links are
// not resolved: a link is named as the link itself (nofollow.h acts on that). Case is kept as written; comparisons
// ignore it as the file system does. Stateless; any thread.
#pragma once

#include <string>

// The full path of `path` in long names, without trailing separators (a drive root keeps its '\'), the drive letter
// upper-case. Outer blanks and a leading "\\?\" go, '/' is '\', runs of separators are one; a path written with
// separators before its drive ("\\C:\x") is that drive's path. Empty for an empty path.
std::wstring placeName(const std::wstring& path);
// Whether two paths name the same place: their place names are equal, case ignored.
bool samePlace(const std::wstring& a, const std::wstring& b);
// Whether `path` lies strictly below `folder`, both taken by their place names (case ignored); *rest gets the part
// of the path's place name below the folder's.
bool isPathBelow(const std::wstring& path, const std::wstring& folder, std::wstring* rest = nullptr);

// The place of a path, its place name made once. Two places are compared by their names alone (case ignored), with
// no further look at the disk; a place below another is joined to it by name.
class Place
{
public:
    Place() = default;
    explicit Place(const std::wstring& path) : m_name(placeName(path)) {}
    // A name that already is a place name (one placeName gave, or a Place's name): taken as it stands.
    static Place ofName(const std::wstring& name);
    const std::wstring& name() const { return m_name; }
    bool empty() const { return m_name.empty(); }
    // The name with a closing '\' (the form the setup programs join names to).
    std::wstring folderText() const;
    // The place of `relative` below this one: joined by name when `relative` is plain names (no "." or ".." part,
    // no '~', no '/' nor runs of separators, no outer blanks), otherwise made again from the joined text. Below
    // an empty place there is none.
    Place operator/(const std::wstring& relative) const;

private:
    std::wstring m_name;
};

// The same comparisons on places made already.
bool samePlace(const Place& a, const Place& b);
bool isPathBelow(const Place& path, const Place& folder, std::wstring* rest = nullptr);
// Whether `path` is `folder` or lies below it.
bool isAtOrBelow(const Place& path, const Place& folder);
// Whether two names are equal, case ignored as the file system ignores it.
bool sameNameIgnoringCase(const std::wstring& a, const std::wstring& b);
