// Operations that never act through a link: host links inside the prefix (file and folder) and junctions where
// the system makes them; the link stays and its target is untouched, plain entries are acted on.
#include "nofollow.h"

#include "hostlinks.h"
#include "testsupport.h"

using namespace testsupport;

namespace
{
struct Fixture
{
    std::wstring top = scratchFolder(L"nofollow");
    std::wstring outside = scratchFolder(L"nofollow-outside");
    std::vector<std::wstring> links;

    Fixture()
    {
        CreateDirectoryW((top + L"\\sub").c_str(), nullptr);
        CreateDirectoryW((outside + L"\\empty").c_str(), nullptr);
        writeBytes(top + L"\\plain.txt", "plain");
        writeBytes(top + L"\\sub\\inner.txt", "inner");
        writeBytes(outside + L"\\target.txt", "target");
        link(L"\\filelink", outside + L"\\target.txt");
        link(L"\\folderlink", outside);
        link(L"\\emptylink", outside + L"\\empty");
    }
    void link(const std::wstring& name, const std::wstring& target)
    {
        EXPECT_TRUE(hostlinks::makeHostLink(top + name, target)) << name;
        links.push_back(top + name);
    }
    ~Fixture()
    {
        for (const auto& l : links)
            hostlinks::removeHostLink(l);
        removeTree(top);
        removeTree(outside);
    }
};
} // namespace

TEST(NoFollow, WhatIsTheEntryItself)
{
    Fixture f;
    const struct
    {
        std::wstring path;
        bool itself;
        bool realFolder;
    } rows[] = {
        {f.top + L"\\plain.txt", true, false},
        {f.top + L"\\sub", true, true},
        {f.top + L"\\sub\\", true, true}, // a trailing separator does not hide anything
        {f.top + L"\\SUB\\Inner.TXT", true, false},
        {f.top + L"\\filelink", false, false},
        {f.top + L"\\folderlink", false, false},
        {f.top + L"\\folderlink\\", false, false},
        {f.top + L"\\folderlink\\target.txt", false, false}, // reached through a link
        {f.top + L"\\missing", false, false},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(isEntryItself(row.path), row.itself) << row.path;
        EXPECT_EQ(isEntryItself(row.path, f.top), row.itself) << row.path;
        EXPECT_EQ(isRealFolder(row.path, f.top), row.realFolder) << row.path;
    }
}

// Below a base only: a plain entry that resolves to itself but lies outside the base (beside it, above it, in a
// folder whose name merely starts with the base's) is not the entry the caller may act on, and is left alone.
TEST(NoFollow, AnEntryOutsideItsBaseIsNeverActedOn)
{
    Fixture f;
    const std::wstring base = f.top + L"\\sub";
    const std::wstring lookalike = f.top + L"\\subway";
    CreateDirectoryW(lookalike.c_str(), nullptr);
    writeBytes(lookalike + L"\\x.txt", "x");
    const std::wstring outside[] = {f.outside + L"\\target.txt", f.top + L"\\plain.txt", f.top,
                                    lookalike + L"\\x.txt", lookalike, f.outside + L"\\empty"};
    for (const std::wstring& path : outside)
    {
        SCOPED_TRACE(path);
        // What a faulty build once moved there stays beside the scratch folders, whose names come again.
        removeTree(path + L".moved");
        ASSERT_TRUE(isEntryItself(path)) << "a plain entry, itself without a base";
        EXPECT_FALSE(isEntryItself(path, base));
        EXPECT_FALSE(isRealFolder(path, base));
        EXPECT_EQ(removeEntry(path, base, nullptr, true), RemoveResult::KeptLink);
        DWORD error = 0;
        EXPECT_FALSE(renameEntry(path, path + L".moved", false, base, &error));
        EXPECT_FALSE(exists(path + L".moved"));
        EXPECT_TRUE(exists(path));
    }
    EXPECT_EQ(readBytes(f.outside + L"\\target.txt"), "target");
    EXPECT_EQ(readBytes(f.top + L"\\plain.txt"), "plain");
    // The base itself and what lies below it are acted on.
    EXPECT_TRUE(isEntryItself(base, base));
    EXPECT_TRUE(isEntryItself(base + L"\\inner.txt", base));
}

TEST(NoFollow, RemoveActsOnPlainEntriesAndKeepsLinksWithTheirTargets)
{
    Fixture f;
    EXPECT_EQ(removeEntry(f.top + L"\\filelink", f.top), RemoveResult::KeptLink);
    EXPECT_EQ(removeEntry(f.top + L"\\folderlink", f.top), RemoveResult::KeptLink);
    EXPECT_EQ(removeEntry(f.top + L"\\emptylink", f.top), RemoveResult::KeptLink);
    EXPECT_EQ(removeEntry(f.top + L"\\folderlink\\target.txt", f.top), RemoveResult::KeptLink);
    EXPECT_EQ(readBytes(f.outside + L"\\target.txt"), "target");
    EXPECT_TRUE(exists(f.outside + L"\\empty"));
    EXPECT_TRUE(hostlinks::entryListed(f.top + L"\\filelink"));

    DWORD error = 0;
    EXPECT_EQ(removeEntry(f.top + L"\\sub", f.top, &error), RemoveResult::Failed); // not empty
    EXPECT_NE(error, 0u);
    EXPECT_EQ(removeEntry(f.top + L"\\sub\\inner.txt", f.top), RemoveResult::Removed);
    EXPECT_EQ(removeEntry(f.top + L"\\sub", f.top), RemoveResult::Removed);
    EXPECT_EQ(removeEntry(f.top + L"\\plain.txt"), RemoveResult::Removed);
    EXPECT_FALSE(exists(f.top + L"\\plain.txt"));
    EXPECT_FALSE(exists(f.top + L"\\sub"));
}

TEST(NoFollow, ReadOnlyEntriesGoOnlyWhenAskedAndNeverThroughALink)
{
    Fixture f;
    const std::wstring file = f.top + L"\\readonly.txt";
    writeBytes(file, "x");
    const std::wstring target = f.outside + L"\\target.txt";
    for (const std::wstring& path : {file, target})
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));

    EXPECT_EQ(removeEntry(file, f.top), RemoveResult::Failed);
    EXPECT_TRUE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_READONLY) << "left as it was";
    // Through a link nothing is made writable: the target keeps its attribute and its bytes.
    EXPECT_EQ(removeEntry(f.top + L"\\filelink", f.top, nullptr, true), RemoveResult::KeptLink);
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY, DWORD(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(readBytes(target), "target");
    EXPECT_EQ(removeEntry(file, f.top, nullptr, true), RemoveResult::Removed);
    EXPECT_FALSE(exists(file));
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(NoFollow, RenameMovesPlainEntriesOnly)
{
    Fixture f;
    DWORD error = 0;
    EXPECT_FALSE(renameEntry(f.top + L"\\filelink", f.top + L"\\moved", false, f.top, &error));
    EXPECT_FALSE(renameEntry(f.top + L"\\folderlink", f.top + L"\\moved", false, f.top, &error));
    EXPECT_EQ(readBytes(f.outside + L"\\target.txt"), "target");
    EXPECT_FALSE(exists(f.top + L"\\moved"));

    writeBytes(f.top + L"\\other.txt", "other");
    EXPECT_FALSE(renameEntry(f.top + L"\\plain.txt", f.top + L"\\other.txt", false, f.top, &error));
    EXPECT_TRUE(renameEntry(f.top + L"\\plain.txt", f.top + L"\\other.txt", true, f.top, &error)) << error;
    EXPECT_EQ(readBytes(f.top + L"\\other.txt"), "plain");
    EXPECT_TRUE(renameEntry(f.top + L"\\sub", f.top + L"\\sub2", false, f.top, &error)) << error;
    EXPECT_EQ(readBytes(f.top + L"\\sub2\\inner.txt"), "inner");
}

TEST(NoFollow, AFolderAboveTheBaseMayBeALink)
{
    // The client moved to another disk: the install folder is reached through a link above it, and what lies
    // below it is still itself.
    Fixture f;
    std::wstring base = f.top + L"\\folderlink";
    CreateDirectoryW((f.outside + L"\\inner").c_str(), nullptr);
    writeBytes(f.outside + L"\\inner\\x.txt", "x");
    EXPECT_TRUE(isEntryItself(base + L"\\inner\\x.txt", base));
    EXPECT_TRUE(isRealFolder(base + L"\\inner", base));
    EXPECT_FALSE(isEntryItself(base + L"\\inner\\x.txt", f.top));
    EXPECT_EQ(removeEntry(base + L"\\inner\\x.txt", base), RemoveResult::Removed);
}

// A folder link made here is never taken for a folder of its own, and removing it never reaches its target: a
// junction is removed as itself; Wine makes no junctions (it cannot set a reparse point), and the folder link it
// makes, a host link, cannot be removed as itself there, so it stays.
TEST(NoFollow, AFolderLinkIsRemovedAsItselfOrKept)
{
    Fixture f;
    const std::wstring link = f.top + L"\\junction";
    const bool junction = hostlinks::makeJunction(link, f.outside);
    if (!junction)
    {
        ASSERT_TRUE(hostlinks::makeHostLink(link, f.outside));
    }
    SCOPED_TRACE(junction ? "a junction" : "a host link");
    EXPECT_FALSE(isRealFolder(link, f.top));
    EXPECT_FALSE(isEntryItself(link + L"\\target.txt", f.top));
    EXPECT_EQ(removeEntry(link, f.top), junction ? RemoveResult::Removed : RemoveResult::KeptLink);
    EXPECT_EQ(readBytes(f.outside + L"\\target.txt"), "target");
    EXPECT_TRUE(exists(f.outside + L"\\empty"));
    if (!junction)
        hostlinks::removeHostLink(link);
}

// A path spelt with 8.3 short names names the entry itself: the system resolves a handle to the long names, and
// the comparison is made on long names too. Through a link it is still no entry of its own.
TEST(NoFollow, ShortNamesNameTheEntryItself)
{
    Fixture f;
    const std::wstring folder = f.top + L"\\A Long Folder Name";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    writeBytes(folder + L"\\a long file name.txt", "x");
    wchar_t buffer[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW((folder + L"\\a long file name.txt").c_str(), buffer, MAX_PATH), 0u);
    const std::wstring file = buffer;
    const std::wstring shortFolder = file.substr(0, file.find_last_of(L'\\'));
    ASSERT_NE(shortFolder, folder) << "the system gives the folder a short name";
    EXPECT_TRUE(isRealFolder(shortFolder)) << shortFolder;
    EXPECT_TRUE(isRealFolder(shortFolder, shortFolder)) << shortFolder;
    EXPECT_TRUE(isEntryItself(file)) << file;
    EXPECT_TRUE(isEntryItself(file, shortFolder)) << file;
    EXPECT_EQ(removeEntry(file, shortFolder), RemoveResult::Removed) << file;
    EXPECT_EQ(removeEntry(shortFolder, shortFolder), RemoveResult::Removed) << shortFolder;
    EXPECT_FALSE(exists(folder));
    ASSERT_GT(GetShortPathNameW((f.top + L"\\folderlink").c_str(), buffer, MAX_PATH), 0u);
    EXPECT_FALSE(isRealFolder(buffer)) << buffer;
}
