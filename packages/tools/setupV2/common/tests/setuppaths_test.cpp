// Paths and folders: normalising and path keys, the install-path check, folder clean-up (folder links
// included), free space and renames.
#include "setuppaths.h"

#include "md5.h"
#include "testsupport.h"

#include "talvotest/scratch.h"

#include <shlobj.h>
#include <winioctl.h>

using namespace testsupport;
using talvotest::makeFolderLink;

namespace
{
std::wstring specialFolder(int csidl)
{
    wchar_t path[MAX_PATH + 1] = {0};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// A drive letter with no drive behind it.
std::wstring missingDrive()
{
    DWORD drives = GetLogicalDrives();
    for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter)
        if (!(drives & (1u << (letter - L'A'))))
            return std::wstring(1, letter) + L":\\";
    return L"";
}

} // namespace

TEST(SetupPaths, PathKeyOfThreeSpellingsIsOneKey)
{
    const wchar_t* spellings[] = {L"C:\\Program Files\\X\\", L"c:/program files/x",
                                  L"\\\\C:\\\\Program Files\\\\X\\\\\\\\"};
    for (const wchar_t* spelling : spellings)
        EXPECT_EQ(getPathKey(spelling), L"833438959953d5c141a9bd1526ea32c2") << spelling;
    EXPECT_EQ(md5Hex(std::string("c:\\program files\\x")), "833438959953d5c141a9bd1526ea32c2");
    EXPECT_NE(getPathKey(L"C:\\Program Files\\Y"), getPathKey(L"C:\\Program Files\\X"));
}

TEST(SetupPaths, DataFolders)
{
    std::wstring appData = getAppDataPath();
    EXPECT_EQ(appData, specialFolder(CSIDL_APPDATA) + L"\\kestrova\\talvo\\");
    EXPECT_TRUE(exists(appData));

    const std::wstring install = L"C:\\Games\\TalvoPathsTest";
    std::wstring key = getPathKey(install);
    std::wstring update = getUpdateCachePath(install);
    removeTree(update);
    EXPECT_EQ(getUpdateCachePath(install), appData + L"update\\" + key + L"\\");
    EXPECT_FALSE(exists(update)); // not created
    std::wstring setup = getSetupDataPath(install);
    removeTree(setup);
    EXPECT_EQ(getSetupDataPath(install), appData + L"setup\\" + key + L"\\");
    EXPECT_FALSE(exists(setup)); // asking makes nothing
    EXPECT_EQ(makeSetupDataPath(install), setup);
    EXPECT_TRUE(exists(setup)); // made by what writes there
    RemoveDirectoryW(setup.c_str());
}

// The client keys its data by the registered text as it stands; the installer registers a folder's one name, however
// it was typed, and the setup programs key a folder by that name: every spelling of the folder meets the client's
// data folders, and a spelling the client never sees keys nothing of its own.
TEST(SetupPaths, TheDataFoldersOfEverySpellingAreTheOnesTheClientKeysByTheRegisteredFolder)
{
    const std::wstring top = scratchFolder(L"datakeys");
    const std::wstring folder = top + L"\\Long Games Folder\\Talvo Client";
    ASSERT_EQ(SHCreateDirectory(nullptr, folder.c_str()), ERROR_SUCCESS);
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(folder.c_str(), shortName, MAX_PATH), 0u);
    const std::wstring shortFolder = shortName;
    ASSERT_NE(shortFolder.find(L'~'), std::wstring::npos);
    std::wstring slashes = folder;
    for (wchar_t& c : slashes)
        c = c == L'\\' ? L'/' : c;
    std::wstring lower = folder;
    for (wchar_t& c : lower)
        c = c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c;
    const std::wstring registered = folder + L"\\";
    const std::wstring appData = getAppDataPath();
    const std::wstring clientSetup = appData + L"setup\\" + getPathKey(registered) + L"\\";
    const std::wstring clientUpdate = appData + L"update\\" + getPathKey(registered) + L"\\";
    const struct
    {
        std::wstring typed;
        bool sameText; // registered as the very text (case is kept as typed)
    } rows[] = {
        {folder, true}, {registered, true}, {shortFolder, true}, {shortFolder + L"\\", true},
        {L"  " + slashes + L"//", true}, {lower, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(talvotest::narrow(row.typed));
        if (row.sameText)
        {
            EXPECT_EQ(installFolderOf(row.typed), registered) << "registered as its one name";
        }
        EXPECT_EQ(getPathKey(installFolderOf(row.typed)), getPathKey(registered));
        EXPECT_EQ(getSetupDataPath(row.typed), clientSetup);
        EXPECT_EQ(getUpdateCachePath(row.typed), clientUpdate);
    }
    // The key is of the text: the short spelling, never registered, names no data of the client's.
    EXPECT_NE(getPathKey(shortFolder), getPathKey(registered));
    EXPECT_EQ(getPathKey(registered), getPathKey(lower));
    EXPECT_FALSE(exists(clientSetup)) << "asking made nothing";
    removeTree(top);
}

TEST(SetupPaths, IsValidInstallPathTable)
{
    std::wstring profile = specialFolder(CSIDL_PROFILE);
    std::wstring profiles = profile.substr(0, profile.rfind(L'\\'));
    std::wstring missing = missingDrive();
    ASSERT_FALSE(missing.empty());
    const struct
    {
        std::wstring path;
        bool valid;
    } rows[] = {
        {L"C:\\", true},
        {L"C:", true},
        {L"C:\\Games", true},
        {L"c:/games/talvo/", true},
        {L"  C:\\Games\\Talvo  ", true},
        {L"C:\\a\\ \\b", false}, // a blank component
        {L"C:\\a\\\\b", true},   // folded into one '\'
        {L"C:\\a*b", false},
        {L"C:\\a?b", false},
        {L"C:\\a:b", false},
        {L"C:\\a\"b", false},
        {L"C:\\a<b>", false},
        {L"C:\\a|b", false},
        {missing + L"x", false}, // no such drive
        {missing, false},
        {L"", false},
        // Folders the programs never take as an install folder (nor delete)...
        {specialFolder(CSIDL_WINDOWS), false},
        {specialFolder(CSIDL_SYSTEM), false},
        {specialFolder(CSIDL_PROGRAM_FILES), false},
        {specialFolder(CSIDL_PROGRAM_FILES) + L"\\", false},
        {specialFolder(CSIDL_PROGRAM_FILESX86), false},
        {L"C:\\PROGRAM FILES", false},
        {profile, false},
        {profiles, false},
        {profiles + L"\\Public", false},
        {profiles + L"\\SomeoneElse", false},
        {specialFolder(CSIDL_WINDOWS) + L"\\Talvo", false}, // nothing inside the Windows folder
        {specialFolder(CSIDL_SYSTEM) + L"\\drivers", false},
        {specialFolder(CSIDL_DESKTOPDIRECTORY), false},
        {specialFolder(CSIDL_PERSONAL), false},
        {specialFolder(CSIDL_PERSONAL) + L"\\", false},
        {specialFolder(CSIDL_MYPICTURES), false},
        {specialFolder(CSIDL_MYMUSIC), false},
        {specialFolder(CSIDL_MYVIDEO), false},
        {specialFolder(CSIDL_APPDATA), false},
        {specialFolder(CSIDL_LOCAL_APPDATA), false},
        {profile + L"\\Downloads", false},
        // Every known folder of the system, not only those above.
        {specialFolder(CSIDL_FAVORITES), false},
        {profile + L"\\Links", false},
        {profile + L"\\Saved Games", false},
        {profile + L"\\Contacts", false},
        {profile + L"\\Searches", false},
        {profile + L"\\AppData\\LocalLow", false},
        {profiles + L"\\Public\\Music", false},
        {specialFolder(CSIDL_COMMON_APPDATA), false},
        {profile + L"\\Saved Games\\Talvo", true},
        // ...but folders inside the others are fine.
        {specialFolder(CSIDL_PROGRAM_FILES) + L"\\Talvo", true},
        {specialFolder(CSIDL_PERSONAL) + L"\\Talvo", true},
        {profile + L"\\Games", true},
        // Names the system would change or take as a device.
        {L"C:\\Games\\Talvo ", true}, // outer blanks of the whole text are trimmed
        {L"C:\\Games \\Talvo", false},
        {L"C:\\Games.\\Talvo", false},
        {L"C:\\Talvo...", false},
        {L"C:\\CON", false},
        {L"C:\\Games\\con.txt", false},
        {L"C:\\nul\\x", false},
        {L"C:\\COM1", false},
        {L"C:\\lpt9 .log", false},
        {L"C:\\COM10", true},
        {L"C:\\Console", true},
        // Relative, drive-relative and network paths.
        {L"Games\\Talvo", false},
        {L"C:Games", false},
        {L"\\Games", false},
        {L"\\\\server\\share\\Talvo", false},
        {L"1:\\x", false},
        // Length: the folder must leave room for the deepest item under the install journal's longest name (30
        // more characters: ".~setup", 8 hex digits, "-", up to 10 digits, ".old"), below MAX_PATH (259).
        {L"C:\\" + std::wstring(225, L'a'), true},
        {L"C:\\" + std::wstring(226, L'a'), false},
        {L"C:\\" + std::wstring(300, L'a'), false},
        {L"C:\\" + std::wstring(32000, L'a'), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(isValidInstallPath(row.path), row.valid) << row.path.substr(0, 80);
    // The deepest item of the archive counts: 3 + 200 + '\\' + 25 + 30 is 259, one more reaches MAX_PATH.
    EXPECT_TRUE(isValidInstallPath(L"C:\\" + std::wstring(200, L'a'), 25));
    EXPECT_FALSE(isValidInstallPath(L"C:\\" + std::wstring(200, L'a'), 26));
    // The root's product folder counts too.
    EXPECT_FALSE(isValidInstallPath(L"C:\\", 240));
}

TEST(SetupPaths, InstallPathProblemsAreNamedAndAFileIsNoFolder)
{
    std::wstring top = scratchFolder(L"pathcheck");
    std::wstring target = scratchFolder(L"pathcheck-target");
    ASSERT_TRUE(writeBytes(top + L"\\file", "x"));
    ASSERT_TRUE(CreateDirectoryW((target + L"\\sub").c_str(), nullptr));
    ASSERT_TRUE(makeFolderLink(top + L"\\link", target)) << "no way to make a folder link here";
    const wchar_t* const linked = L"it is a folder link or lies in one";
    const struct
    {
        std::wstring path;
        const wchar_t* problem;
    } rows[] = {
        {top + L"\\file", L"it is a file"},
        {top + L"\\file\\below", L"it is a file"},
        {top + L"\\new\\folder", L""},
        // The uninstaller never deletes through a link: such a folder is never installed into.
        {top + L"\\link", linked},
        {top + L"\\link\\", linked},
        {top + L"\\link\\sub", linked},
        {top + L"\\link\\new\\folder", linked},
        {top + L"\\\\link//sub", linked},
        {target + L"\\sub", L""},
        {L"C:\\a*b", L"it holds a character a path cannot hold"},
        {L"C:\\a\\ \\b", L"it has a blank folder name"},
        {L"C:\\a. ", L"a folder name ends in a blank or a dot"},
        {L"C:\\aux", L"it is a reserved device name"},
        {L"x", L"it is not an absolute path"},
        {missingDrive() + L"x", L"its drive does not exist"},
        {L"C:\\" + std::wstring(300, L'a'), L"it is too long for the files to install"},
        {specialFolder(CSIDL_WINDOWS), L"it is a protected folder"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(installPathProblem(row.path), row.problem) << row.path.substr(0, 80);
    EXPECT_FALSE(exists(top + L"\\new")); // the check creates nothing
    // A folder typed with its 8.3 short name is the folder itself, no link.
    ASSERT_TRUE(CreateDirectoryW((top + L"\\A Long Folder Name").c_str(), nullptr));
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW((top + L"\\A Long Folder Name").c_str(), shortName, MAX_PATH), 0u);
    EXPECT_EQ(installPathProblem(shortName), L"") << shortName;
    EXPECT_EQ(installPathProblem(std::wstring(shortName) + L"\\new"), L"") << shortName;
    EXPECT_FALSE(exists(target + L"\\new"));
    removeTree(top);
    removeTree(target);
}

// The folder is stored (registry, uninstall entry, shortcuts) in one spelling, however it was typed.
TEST(SetupPaths, InstallFolderOfATypedPath)
{
    const struct
    {
        const wchar_t* typed;
        const wchar_t* folder;
    } rows[] = {
        {L"D:\\", L"D:\\kestrova\\talvo\\"},
        {L"D:", L"D:\\kestrova\\talvo\\"},
        {L"D:\\\\", L"D:\\kestrova\\talvo\\"},
        {L"D:\\Games", L"D:\\Games\\"},
        {L"D:\\Games\\", L"D:\\Games\\"},
        {L"C:\\Games\\\\Dbl\\\\", L"C:\\Games\\Dbl\\"},
        {L"C:\\\\Games\\\\\\Dbl", L"C:\\Games\\Dbl\\"},
        {L"C://Games/\\Mixed//", L"C:\\Games\\Mixed\\"},
        {L" C:\\Games\\\\ ", L"C:\\Games\\"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(installFolderOf(row.typed), row.folder) << row.typed;
}

// A typed or switched path with a control character anywhere is refused as such, before its drive or folders
// are looked at; forward slashes name the same folder as backslashes and are stored as backslashes.
TEST(SetupPaths, ControlCharactersAndForwardSlashesInATypedPath)
{
    for (wchar_t c : {L'\x01', L'\t', L'\n', L'\r', L'\x1b', L'\x1f'})
    {
        for (const std::wstring& path : {L"C:\\Games\\a" + std::wstring(1, c) + L"b", L"C:\\Games" + std::wstring(1, c),
                                         std::wstring(1, c) + L"C:\\Games"})
            EXPECT_EQ(installPathProblem(path), L"it holds a character a path cannot hold") << int(c);
    }
    EXPECT_EQ(installPathProblem(L"C:/Games/Fwd/Talvo"), L"");
    EXPECT_EQ(installFolderOf(L"C:/Games/Fwd/Talvo"), L"C:\\Games\\Fwd\\Talvo\\");
    EXPECT_EQ(installFolderOf(L" C:/Games/ "), L"C:\\Games\\");
    EXPECT_EQ(installFolderOf(L"C:/"), L"C:\\kestrova\\talvo\\");
}

TEST(SetupPaths, ProtectedFolders)
{
    EXPECT_TRUE(isProtectedFolder(L"C:\\"));
    EXPECT_TRUE(isProtectedFolder(L"Z:\\"));
    EXPECT_TRUE(isProtectedFolder(specialFolder(CSIDL_WINDOWS) + L"\\system32\\..\\"));
    EXPECT_FALSE(isProtectedFolder(L"C:\\Games\\Talvo"));
    // The uninstaller's copy folder, at it and below it (the folders need not exist); beside it is free.
    const std::wstring setup = specialFolder(CSIDL_APPDATA) + L"\\kestrova\\talvo\\setup\\";
    EXPECT_TRUE(isProtectedFolder(setup + L"uninstall"));
    EXPECT_TRUE(isProtectedFolder(setup + L"Uninstall\\{0A1B}\\Talvo\\"));
    EXPECT_FALSE(isProtectedFolder(setup + L"uninstaller"));
    // Every folder above it holds the uninstaller while it deletes: none can be an install folder.
    const std::wstring appData = specialFolder(CSIDL_APPDATA);
    const std::wstring profile = specialFolder(CSIDL_PROFILE);
    for (const std::wstring& above : {setup, appData + L"\\kestrova\\talvo", appData + L"\\Kestrova\\",
                                      profile + L"\\AppData", appData})
        EXPECT_TRUE(isProtectedFolder(above)) << above;
    EXPECT_FALSE(isProtectedFolder(appData + L"\\kestrova\\other")) << "beside the way, a folder is free";
    EXPECT_FALSE(isProtectedFolder(setup + L"0123456789abcdef"));
}

TEST(SetupPaths, TrimAndInvalidCharacters)
{
    std::wstring text = L" \t a b \t ";
    trimBlanks(text);
    EXPECT_EQ(text, L"\t a b \t"); // blanks only
    text = L"   ";
    trimBlanks(text);
    EXPECT_EQ(text, L"");
    for (wchar_t c : std::wstring(L"/:*?\"<>|"))
        EXPECT_TRUE(hasInvalidPathChar(std::wstring(L"ab") + c)) << (int)c;
    EXPECT_FALSE(hasInvalidPathChar(L"a\\b c.d_(1)"));
}

TEST(SetupPaths, DeleteDirectoryContentsEmptiesNestedFolders)
{
    std::wstring top = scratchFolder(L"clean");
    CreateDirectoryW((top + L"\\a").c_str(), nullptr);
    CreateDirectoryW((top + L"\\a\\b").c_str(), nullptr);
    CreateDirectoryW((top + L"\\a\\b\\c").c_str(), nullptr);
    CreateDirectoryW((top + L"\\kept").c_str(), nullptr);
    for (const wchar_t* file :
         {L"\\f1.txt", L"\\a\\f2.txt", L"\\a\\b\\f3.txt", L"\\a\\b\\c\\f4.txt", L"\\kept\\f5.txt"})
        ASSERT_TRUE(writeBytes(top + file, "x"));
    SetFileAttributesW((top + L"\\kept\\f5.txt").c_str(), FILE_ATTRIBUTE_READONLY);

    deleteDirectoryContents(top + L"\\");

    EXPECT_TRUE(exists(top));
    EXPECT_FALSE(exists(top + L"\\f1.txt"));
    EXPECT_FALSE(exists(top + L"\\a"));
    // A read-only file stays, and so does its folder.
    EXPECT_TRUE(exists(top + L"\\kept\\f5.txt"));
    SetFileAttributesW((top + L"\\kept\\f5.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    deleteDirectoryContents(top);
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((top + L"\\*").c_str(), &entry);
    int entries = 0;
    do
        entries += wcscmp(entry.cFileName, L".") && wcscmp(entry.cFileName, L"..");
    while (FindNextFileW(find, &entry));
    FindClose(find);
    EXPECT_EQ(entries, 0); // only the empty top folder is left
    removeTree(top);
}

TEST(SetupPaths, DeleteDirectoryContentsLeavesFolderLinksAndTheirTargets)
{
    std::wstring top = scratchFolder(L"clean-links");
    std::wstring outside = scratchFolder(L"clean-target");
    std::wstring emptyOutside = scratchFolder(L"clean-empty-target");
    CreateDirectoryW((outside + L"\\sub").c_str(), nullptr);
    ASSERT_TRUE(writeBytes(outside + L"\\keep.txt", "keep"));
    ASSERT_TRUE(writeBytes(outside + L"\\sub\\keep2.txt", "keep"));
    CreateDirectoryW((top + L"\\inner").c_str(), nullptr);
    ASSERT_TRUE(writeBytes(top + L"\\inner\\gone.txt", "x"));
    ASSERT_TRUE(makeFolderLink(top + L"\\link", outside)) << "no way to make a folder link here";
    ASSERT_TRUE(makeFolderLink(top + L"\\inner\\deep-link", outside));
    ASSERT_TRUE(makeFolderLink(top + L"\\empty-link", emptyOutside));
    ASSERT_TRUE(exists(top + L"\\link\\keep.txt")); // the link leads to the files

    deleteDirectoryContents(top);

    // The targets and their files are untouched, even the empty one (removing a link can take an
    // empty target with it).
    EXPECT_EQ(readBytes(outside + L"\\keep.txt"), "keep");
    EXPECT_EQ(readBytes(outside + L"\\sub\\keep2.txt"), "keep");
    EXPECT_TRUE(exists(emptyOutside));
    // The links stay, and so do the folders that hold them; everything else is gone.
    EXPECT_TRUE(exists(top + L"\\link"));
    EXPECT_TRUE(exists(top + L"\\inner\\deep-link"));
    EXPECT_FALSE(exists(top + L"\\inner\\gone.txt"));

    // A link handed in as the folder itself is not entered.
    deleteDirectoryContents(top + L"\\link");
    EXPECT_EQ(readBytes(outside + L"\\keep.txt"), "keep");

    removeTree(top);
    removeTree(outside);
    removeTree(emptyOutside);
}

TEST(SetupPaths, DiskFreeSpace)
{
    ULARGE_INTEGER freeToCaller, total, totalFree;
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\", &freeToCaller, &total, &totalFree));
    double mb = getDiskFreeSpaceMB(L"C:\\Games\\Talvo");
    EXPECT_GT(mb, 0.0);
    EXPECT_NEAR(mb, (double)freeToCaller.QuadPart / 1048576.0, 512.0);
    EXPECT_EQ(getDiskFreeSpaceMB(missingDrive() + L"x"), 0.0);
    // The path as typed: its outer blanks are trimmed before the install uses it, and '/' is '\\'.
    for (const wchar_t* typed : {L" C:\\Games", L"   C:\\Games\\Talvo  ", L"C:/Games", L" C:/"})
        EXPECT_NEAR(getDiskFreeSpaceMB(typed), (double)freeToCaller.QuadPart / 1048576.0, 512.0) << typed;
}

TEST(SetupPaths, RenameFileReplacesAnExistingTarget)
{
    std::wstring folder = scratchFolder(L"rename");
    std::wstring a = folder + L"\\a.txt", b = folder + L"\\b.txt", c = folder + L"\\c.txt";
    ASSERT_TRUE(writeBytes(a, "first"));
    EXPECT_EQ(renameFile(a, b), 0);
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(readBytes(b), "first");

    ASSERT_TRUE(writeBytes(c, "second"));
    EXPECT_EQ(renameFile(c, b), 0); // onto an existing target: replaced without asking
    EXPECT_FALSE(exists(c));
    EXPECT_EQ(readBytes(b), "second");

    CreateDirectoryW((folder + L"\\dir").c_str(), nullptr);
    EXPECT_EQ(renameFile(folder + L"\\dir", folder + L"\\dir2"), 0);
    EXPECT_TRUE(exists(folder + L"\\dir2"));

    EXPECT_NE(renameFile(folder + L"\\missing.txt", folder + L"\\x.txt"), 0);
    removeTree(folder);
}
