// One name for a place: every spelling of a folder (8.3 short names, trailing separators, case, "." and "..", '/',
// runs of separators, "\\?\") is one place with one name, one setup data folder and the same folders around it.
#include "placename.h"
#include "setuppaths.h"

#include "testsupport.h"

using namespace testsupport;

namespace
{
std::wstring shortPathOf(const std::wstring& path)
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

std::wstring upper(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = wchar_t(c - L'a' + L'A');
    return text;
}

std::string utf8(const std::wstring& text)
{
    return talvotest::narrow(text);
}
} // namespace

TEST(PlaceName, EverySpellingOfAFolderIsOnePlace)
{
    const std::wstring top = scratchFolder(L"placename");
    const std::wstring folder = top + L"\\A Long Folder Name";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\Sub Folder").c_str(), nullptr));
    // The system gives a name that is no 8.3 name a short one (with a '~').
    const std::wstring shortFolder = shortPathOf(folder);
    ASSERT_NE(shortFolder.find(L'~'), std::wstring::npos) << utf8(shortFolder);
    std::wstring slashes = folder;
    for (wchar_t& c : slashes)
        if (c == L'\\')
            c = L'/';
    const struct
    {
        std::wstring spelling;
        const wchar_t* what;
    } rows[] = {
        {folder, L"as the system spells it"},
        {folder + L"\\", L"a trailing separator"},
        {folder + L"\\\\\\", L"trailing separators"},
        {shortFolder, L"8.3 short names"},
        {shortFolder + L"\\", L"8.3 short names and a trailing separator"},
        {shortFolder + L"\\Sub Folder\\..", L"8.3 short names and '..'"},
        {folder + L"\\.", L"'.'"},
        {folder + L"\\Sub Folder\\..\\", L"'..'"},
        {top + L"\\\\A Long Folder Name", L"a run of separators"},
        {slashes + L"/", L"'/' for '\\'"},
        {L"\\\\?\\" + folder, L"the system's own form"},
        {L"  " + folder + L"  ", L"outer blanks"},
        {L"\\\\" + folder, L"separators before the drive"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(utf8(row.what) + ": " + utf8(row.spelling));
        EXPECT_EQ(placeName(row.spelling), folder);
        EXPECT_TRUE(samePlace(row.spelling, folder));
        EXPECT_EQ(getSetupDataPath(row.spelling), getSetupDataPath(folder));
        EXPECT_EQ(getUpdateCachePath(row.spelling), getUpdateCachePath(folder));
        EXPECT_TRUE(isPathBelow(folder + L"\\Sub Folder", row.spelling));
        EXPECT_TRUE(isPathBelow(row.spelling + L"\\x.txt", top));
        EXPECT_FALSE(isPathBelow(row.spelling, folder)) << "a folder does not lie below itself";
    }
    // Case: the name keeps the case written, and names the same place with the same key.
    for (const std::wstring& spelling : {upper(folder), upper(shortFolder) + L"\\"})
    {
        SCOPED_TRACE(utf8(spelling));
        EXPECT_TRUE(samePlace(spelling, folder));
        EXPECT_EQ(getSetupDataPath(spelling), getSetupDataPath(folder));
        EXPECT_TRUE(isPathBelow(folder + L"\\Sub Folder", spelling));
    }
    // A part below a short name that does not exist yet keeps its spelling; the short names above it are read.
    EXPECT_EQ(placeName(shortFolder + L"\\Not Yet\\Made\\"), folder + L"\\Not Yet\\Made");
    std::wstring rest;
    EXPECT_TRUE(isPathBelow(shortFolder + L"\\Sub Folder\\a.txt", folder, &rest));
    EXPECT_EQ(rest, L"Sub Folder\\a.txt");
    // Other places stay other places.
    for (const std::wstring& other : {folder + L"2", folder + L"\\Sub Folder", top, folder + L"\\..\\Other",
                                      shortFolder + L"\\..\\Other"})
    {
        SCOPED_TRACE(utf8(other));
        EXPECT_FALSE(samePlace(other, folder));
        EXPECT_NE(getSetupDataPath(other), getSetupDataPath(folder));
    }
    EXPECT_FALSE(isPathBelow(folder + L"2\\x.txt", folder)) << "a longer name beside it is not below it";
    EXPECT_FALSE(samePlace(L"", L""));
    EXPECT_FALSE(isPathBelow(folder, L""));
    removeTree(top);
}

TEST(PlaceName, DriveRootsAndOtherSpellings)
{
    const struct
    {
        const wchar_t* path;
        const wchar_t* name;
    } rows[] = {
        {L"d:\\", L"D:\\"},
        {L"D:\\\\", L"D:\\"},
        {L"D:/", L"D:\\"},
        {L"C:\\Program Files\\X\\", L"C:\\Program Files\\X"},
        {L"\\\\C:\\\\Program Files\\\\X\\\\\\\\", L"C:\\Program Files\\X"},
        {L"c:/program files/./y/../x", L"C:\\program files\\x"},
        {L"C:\\\u00c4\u0130B\\", L"C:\\\u00c4\u0130B"},
        {L"\\\\?\\UNC\\server\\share\\x\\", L"\\\\server\\share\\x"},
        {L"", L""},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(placeName(row.path), row.name) << utf8(row.path);
    }
}

// A place made once is carried as a value: a place below it is joined by name when the name is plain, and made
// again when the system would fold the name (or may read it as an 8.3 name); the comparisons on places agree with
// those on the text.
TEST(PlaceName, APlaceIsJoinedByNameOrMadeAgain)
{
    const std::wstring top = scratchFolder(L"placevalue");
    const std::wstring folder = top + L"\\A Long Folder Name";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring shortPath = shortPathOf(folder);
    const std::wstring shortName = shortPath.substr(shortPath.find_last_of(L'\\') + 1);
    ASSERT_NE(shortName.find(L'~'), std::wstring::npos) << utf8(shortPath);
    const Place base(top + L"/");
    ASSERT_EQ(base.name(), placeName(top));
    const struct
    {
        std::wstring relative;
        std::wstring name;
    } rows[] = {
        {L"A Long Folder Name", folder},
        {L"A Long Folder Name\\x.txt", folder + L"\\x.txt"},
        {shortName + L"\\x.txt", folder + L"\\x.txt"},
        {L"x\\..\\A Long Folder Name", folder},
        {L"A Long Folder Name.\\y", folder + L"\\y"},
        {L"A Long Folder Name \\y", folder + L" \\y"}, // only the last name loses its blank
        {L"A Long Folder Name/y", folder + L"\\y"},
        {L"A Long Folder Name\\\\y", folder + L"\\y"},
        {L"A Long Folder Name\\.", folder},
    };
    for (const auto& row : rows)
    {
        const Place joined = base / row.relative;
        EXPECT_EQ(joined.name(), row.name) << utf8(row.relative);
        EXPECT_EQ(joined.name(), placeName(top + L"\\" + row.relative)) << utf8(row.relative);
        EXPECT_TRUE(isPathBelow(joined, base)) << utf8(row.relative);
        EXPECT_TRUE(isAtOrBelow(joined, base)) << utf8(row.relative);
        EXPECT_FALSE(isPathBelow(base, joined)) << utf8(row.relative);
    }
    EXPECT_TRUE(samePlace(Place(upper(folder)), base / L"A Long Folder Name"));
    EXPECT_FALSE(samePlace(Place(folder + L"2"), base / L"A Long Folder Name"));
    EXPECT_FALSE(samePlace(Place(), Place()));
    EXPECT_FALSE(isPathBelow(Place(folder), Place()));
    EXPECT_EQ(Place(L"d:/").folderText(), L"D:\\");
    EXPECT_EQ(Place(L"D:/x/").folderText(), L"D:\\x\\");
    removeTree(top);
}
