// The setup core's rules that need no install: the install identification, the install folder, which
// Launcher.xml entries may be removed, the favourites' form, the statistics request forms, and the registration
// written past registry links (in a scratch HKEY_CURRENT_USER of the test's own).
#include "installrecord.h"
#include "statisticsrequest.h"
#include "talvo_build_config.h"
#include "talvosetupcontrol.h"
#include "talvosetupcore.h"
#include "talvosetupdecompressor.h"
#include "testfolder.h"

#include "talvotest/files.h"
#include "talvotest/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{

TEST(TalvoSetupCore, SplitsTheInstallIdentification)
{
    struct Row
    {
        const wchar_t* text;
        const wchar_t* channel;
        const wchar_t* package;
    } rows[] = {
        {L"FromDefaultRelease", L"FromDefaultRelease", L""},
        {L"abc_-SILENCE", L"abc", L"-SILENCE"},
        {L"_x", L"_x", L""},
        {L"a_b_c", L"a", L"b_c"},
        {L"", L"FromDefaultRelease", L""},
    };
    for (const Row& row : rows)
    {
        std::wstring channel, package;
        TalvoSetupCore::splitChannel(row.text, &channel, &package);
        EXPECT_EQ(channel, row.channel) << row.text;
        EXPECT_EQ(package, row.package) << row.text;
    }
}

TEST(TalvoSetupCore, TheInstallFolderEndsInABackslashAndADriveRootGetsTheProductFolder)
{
    TalvoSetupCore core(nullptr);
    for (auto [in, out] :
         {std::pair{L"D:\\", L"D:\\kestrova\\talvo\\"}, std::pair{L"D:", L"D:\\kestrova\\talvo\\"},
          std::pair{L"D:\\Games", L"D:\\Games\\"}, std::pair{L"D:\\Games\\", L"D:\\Games\\"}})
    {
        core.setSetupPath(in);
        EXPECT_EQ(core.installDir(), out) << in;
    }
}

// The folder is taken by its one name at once: registered, written and keyed (InstallDir, the uninstall entry,
// shortcuts, the record, the setup data folder) as the same text, however it was typed.
TEST(TalvoSetupCore, TheInstallFolderIsTheFoldersLongFullName)
{
    TestFolder top(L"onename");
    const std::wstring folder = top.path() + L"Long Games Folder\\Talvo Client";
    ASSERT_TRUE(CreateDirectoryW((top.path() + L"Long Games Folder").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(folder.c_str(), shortName, MAX_PATH), 0u);
    ASSERT_NE(std::wstring(shortName).find(L'~'), std::wstring::npos) << shortName;
    const std::wstring typedShort = shortName;
    TalvoSetupCore core(nullptr);
    for (auto [typed, one] : {std::pair{typedShort, folder + L"\\"}, std::pair{typedShort + L"\\New", folder + L"\\New\\"},
                              std::pair{folder + L"\\Sub\\..\\", folder + L"\\"}})
    {
        core.setSetupPath(typed);
        EXPECT_EQ(core.installDir(), one) << typed;
    }
}

// A pinned shortcut of the client that leads into the install folder, however it spells the folder (8.3 names,
// another case), is the client's own and stays as it is; one into another folder is pointed at the install.
TEST(TalvoSetupCore, APinnedShortcutIntoTheInstallFolderInAnySpellingStays)
{
    TestFolder top(L"pinned");
    const std::wstring folder = top.path() + L"Long Games Folder\\Talvo Client";
    const std::wstring other = top.path() + L"Other Folder";
    for (const std::wstring& f : {top.path() + L"Long Games Folder", folder, other})
        ASSERT_TRUE(CreateDirectoryW(f.c_str(), nullptr));
    wchar_t buffer[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(folder.c_str(), buffer, MAX_PATH), 0u);
    const std::wstring shortFolder = buffer;
    ASSERT_NE(shortFolder.find(L'~'), std::wstring::npos) << talvotest::narrow(shortFolder);
    std::wstring upperFolder = folder;
    for (wchar_t& c : upperFolder)
        c = wchar_t(towupper(c));
    const std::wstring newTarget = folder + L"\\Talvo.exe";
    const struct
    {
        const char* what;
        std::wstring target;
        bool changed;
    } rows[] = {
        {"the install folder in 8.3 names", shortFolder + L"\\Talvo.exe", false},
        {"the install folder in upper case", upperFolder + L"\\Talvo.exe", false},
        {"another folder", other + L"\\Talvo.exe", true},
    };
    TalvoSetupCore core(nullptr);
    for (const auto& row : rows)
    {
        const std::wstring link = top.path() + L"pinned.lnk";
        ASSERT_TRUE(TalvoSetupCore::_createShortcut(row.target, link, L"")) << row.what;
        EXPECT_EQ(core._updatePinnedShortcut(link, newTarget), row.changed) << row.what;
    }
}

TEST(TalvoSetupDecompressor, OnlyRelativeVersionFoldersBelowTheInstallFolderAreRemoved)
{
    for (const wchar_t* ok : {L"8.50.0.0", L"versions\\8.49", L"a/b", L"..a"})
        EXPECT_TRUE(TalvoSetupDecompressor::_isSafeVersionPath(ok)) << ok;
    for (const wchar_t* bad : {L"", L".", L"..", L"..\\..", L"a\\..\\..\\b", L"C:\\Games", L"\\Windows",
                               L"/x", L"a\\.", L". ", L"...", L"c:x", L"\\\\server\\share"})
        EXPECT_FALSE(TalvoSetupDecompressor::_isSafeVersionPath(bad)) << bad;
}

TEST(TalvoSetupDecompressor, LauncherXmlNamesOnlyExistingSafeFolders)
{
    TestFolder folder(L"launcher");
    CreateDirectoryW((folder.path() + L"8.50.0.0").c_str(), nullptr);
    CreateDirectoryW((folder.path() + L"8.49.0.0").c_str(), nullptr);
    writeBytes(folder.path() + L"Launcher.xml",
               "<?xml version=\"1.0\"?><LauncherInfo><VersionInfo talvoPath=\"8.50.0.0\"/>"
               "<VersionInfo talvoPath=\"missing\"/><VersionInfo talvoPath=\"..\"/><VersionInfo/>"
               "<VersionInfo talvoPath=\"8.49.0.0\"/></LauncherInfo>");
    TalvoSetupDecompressor task;
    std::vector<std::wstring> kept = task._readLauncherXml(folder.path());
    std::wstring base = folder.path().substr(0, folder.path().size() - 1);
    EXPECT_EQ(kept, (std::vector<std::wstring>{base + L"\\8.50.0.0", base + L"\\8.49.0.0"}));
}

TEST(TalvoSetupCore, FavouritesAreUtf16WithAByteOrderMarkAndOnlyForWebPages)
{
    TestFolder folder(L"fav");
    ASSERT_TRUE(TalvoSetupCore::_writeFavourite(folder.path() + L"a.url", L"http://example.test/"));
    std::string bytes = readBytes(folder.path() + L"a.url");
    std::wstring text = L"\xFEFF[InternetShortcut]\nURL=http://example.test/";
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    wchar_t url[256] = {};
    GetPrivateProfileStringW(L"InternetShortcut", L"URL", L"", url, 256, (folder.path() + L"a.url").c_str());
    EXPECT_STREQ(url, L"http://example.test/");

    EXPECT_TRUE(TalvoSetupCore::_isWebUrl(L"https://a.test/x"));
    EXPECT_TRUE(TalvoSetupCore::_isWebUrl(L"HTTP://a.test"));
    for (const wchar_t* bad : {L"C:\\Windows\\system32\\cmd.exe", L"\\\\host\\share\\x.exe", L"file:///c:/x",
                               L"http://a\r\nURL=x", L"javascript:alert(1)", L"http://"})
        EXPECT_FALSE(TalvoSetupCore::_isWebUrl(bad)) << bad;
    EXPECT_EQ(TalvoSetupCore::_safeFileName(L"..\\..\\Startup\\x"), L"....Startupx");
    EXPECT_EQ(TalvoSetupCore::_safeFileName(L"好游戏: 1/2"), L"好游戏 12");
    EXPECT_EQ(TalvoSetupCore::_safeFileName(L".."), L"");
}

TEST(Statistics, TheThreeRequestForms)
{
    const std::wstring server = L"http://127.0.0.1:9";
    const std::wstring t = L"1700000000";
    const std::wstring key = statistics::requestKey(t);
    EXPECT_EQ(key.size(), 32u);
    if (std::strcmp(TALVO_STAT_SALT, "talvo-stat-salt") == 0)
    {
        EXPECT_EQ(key, L"a98db773a6b5663b486dc64a259c5b67");
    }
    EXPECT_NE(statistics::requestKey(L"1700000001"), key);
    EXPECT_EQ(
        statistics::resourceEventUrl(server, t, 7, 101, L"02FC00000001"),
        server +
            L"/c.gif?act=pcsdkprotocol&eventid=20014357&sdkver=&region=1.0&prodid=pctalvo&value=1&time=" + t +
            L"&key=" + key +
            L"&moreinfo=%7B%22resourceid%22%3A%227%22%2C%22act%5Ftype%22%3A%22101%22%2C%22mcode%22%3A%"
            L"2202FC00000001%22%7D");
    EXPECT_EQ(
        statistics::generalEventUrl(server, t, 20014637, L"m", L"FromDefaultRelease"),
        server +
            L"/c.gif?act=pcsdkprotocol&sdkver=&region=1.0&prodid=pctalvo&value=1&eventid=20014637&time=" + t +
            L"&key=" + key +
            L"&moreinfo=%7B%22mcode%22%3A%22m%22%2C%22from%22%3A%22FromDefaultRelease%22%7D");
    EXPECT_EQ(
        statistics::generalEventUrl(server, t, 20014635, L"m", L""),
        server +
            L"/c.gif?act=pcsdkprotocol&sdkver=&region=1.0&prodid=pctalvo&value=1&eventid=20014635&time=" + t +
            L"&key=" + key + L"&moreinfo=%7B%22mcode%22%3A%22m%22%7D");
    EXPECT_EQ(
        statistics::installFinishedUrl(server, t, L"FromDefaultRelease"),
        server +
            L"/c.gif?act=pcsdkprotocol&eventid=20032529&sdkver=&region=1.0&prodid=pctalvo&value=1&time=" + t +
            L"&key=" + key +
            L"&moreinfo=%7B%22from%22%3A%22FromDefaultRelease%22%2C%22act%5Ftype%22%3A%22103%22%7D");
}

// Another program of the user made a registry link where a key the installer writes is, or on the way to it: the
// key it leads to (this user's or the machine's) is never written, nor anything made below it. A link at the
// installer's own key (the product key, the uninstall entry) is deleted as the link and the key made in its place,
// also one that cannot be resolved (a link to its own name, spelt in upper case); the Run key, which every program
// shares, is left as it is and not written; a key below a link on the way is not written. An ordinary Run key gets
// the value.
TEST(TalvoSetupCore, TheRegistrationIsNeverWrittenThroughALink)
{
    using Values = std::map<std::wstring, std::wstring>;
    const std::wstring product = L"Software\\kestrova\\talvo";
    const std::wstring uninstall = std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
                                   TALVO_REGISTER_NAME;
    const std::wstring run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::wstring machine = L"Software\\TalvoTests\\OtherVendorI-" + std::to_wstring(GetCurrentProcessId());
    struct Row
    {
        std::wstring link; // empty: no link anywhere
        HKEY targetRoot;
        std::wstring target; // empty: the link's own name, spelt in upper case
        bool product, entry, runValue; // what the install writes
    } rows[] = {
        {product, HKEY_CURRENT_USER, L"Software\\OtherVendorI\\App", true, true, true},
        {uninstall, HKEY_LOCAL_MACHINE, machine + L"\\Uninstall", true, true, true},
        {run, HKEY_CURRENT_USER, L"Software\\OtherVendorI\\Run", true, true, false},
        {L"Software\\kestrova", HKEY_CURRENT_USER, L"Software\\OtherVendorI\\Vendor", false, true, true},
        {product, HKEY_CURRENT_USER, L"", true, true, true},
        {L"", HKEY_CURRENT_USER, L"", true, true, true},
    };
    auto subkeysOf = [](HKEY root, const std::wstring& path) {
        HKEY key = nullptr;
        DWORD subkeys = 0;
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS)
        {
            RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
            RegCloseKey(key);
        }
        return subkeys;
    };
    TestFolder folder(L"registry-links");
    for (const Row& row : rows)
    {
        talvotest::ScratchUserKey user(L"setupcore");
        ASSERT_TRUE(user.ok());
        // The Run key exists (a user's always has one), as an ordinary key unless the row makes it a link.
        if (row.link != run)
        {
            ASSERT_TRUE(talvotest::setKeyString(HKEY_CURRENT_USER, run, L"OtherApp", L"C:\\Other\\other.exe"));
        }
        std::wstring target;
        if (!row.link.empty())
        {
            ASSERT_TRUE(
                talvotest::setKeyString(HKEY_CURRENT_USER, row.link.substr(0, row.link.rfind(L'\\')), L"", L""));
            if (!row.target.empty())
            {
                ASSERT_TRUE(talvotest::setKeyString(row.targetRoot, row.target, L"Prefs", L"blue"));
                target = talvotest::nativeKeyName(row.targetRoot, row.target);
            }
            else
            {
                target = talvotest::nativeKeyName(HKEY_CURRENT_USER, row.link.substr(0, row.link.rfind(L'\\'))) +
                         row.link.substr(row.link.rfind(L'\\'));
                CharUpperW(target.data());
            }
            ASSERT_TRUE(talvotest::makeKeyLink(HKEY_CURRENT_USER, row.link, target));
        }

        TalvoSetupCore core(nullptr);
        core.setSetupPath(folder.path());
        core._writeRegedit();
        core.setAutoRun();

        Values values;
        if (!row.target.empty())
        {
            EXPECT_TRUE(talvotest::readKeyValues(row.targetRoot, row.target, &values));
            EXPECT_EQ(values, (Values{{L"Prefs", L"blue"}})) << row.link << L": the key the link led to is unchanged";
            EXPECT_EQ(subkeysOf(row.targetRoot, row.target), 0u) << row.link << L": nothing was made below it";
            EXPECT_EQ(talvotest::nativeKeyName(HKEY_CURRENT_USER, row.link) == target, row.link == run || !row.product)
                << row.link << L": a link at the installer's own key is gone, any other stays";
        }
        values.clear();
        talvotest::readKeyValues(HKEY_CURRENT_USER, product, &values);
        EXPECT_EQ(values.count(L"InstallDir"), row.product ? 1u : 0u) << row.link << L": the product key";
        values.clear();
        talvotest::readKeyValues(HKEY_CURRENT_USER, uninstall, &values);
        EXPECT_EQ(values.count(L"UninstallString"), row.entry ? 1u : 0u) << row.link << L": the uninstall entry";
        values.clear();
        talvotest::readKeyValues(HKEY_CURRENT_USER, run, &values);
        EXPECT_EQ(values.count(L"Talvo"), row.runValue ? 1u : 0u) << row.link << L": the Run value";
        if (row.targetRoot == HKEY_LOCAL_MACHINE)
            talvotest::deleteKeyTree(HKEY_LOCAL_MACHINE, machine);
    }
}

// An earlier install is read from the product key itself: a link there, or on its way, to another program's key
// naming a folder (its "InstallDir", its "RootPath") is no earlier install, and its folder not the one offered.
TEST(TalvoSetupCore, AnEarlierInstallIsNeverReadThroughALink)
{
    const std::wstring product = L"Software\\kestrova\\talvo";
    const std::wstring other = L"Software\\OtherVendorE";
    const std::wstring earlier = L"C:\\Games\\Earlier";
    struct Row
    {
        std::wstring link; // empty: the product key is an ordinary key
        std::wstring target;
        std::wstring holder; // the key naming the folder
    } rows[] = {
        {L"", L"", product},
        {product, other + L"\\App", other + L"\\App"},
        {L"Software\\kestrova", other, other + L"\\talvo"},
    };
    for (const Row& row : rows)
    {
        talvotest::ScratchUserKey user(L"setupearlier");
        ASSERT_TRUE(user.ok());
        for (const wchar_t* name : {L"InstallDir", L"RootPath"})
            ASSERT_TRUE(talvotest::setKeyString(HKEY_CURRENT_USER, row.holder, name, earlier));
        if (!row.link.empty())
        {
            ASSERT_TRUE(
                talvotest::setKeyString(HKEY_CURRENT_USER, row.link.substr(0, row.link.rfind(L'\\')), L"", L""));
            ASSERT_TRUE(talvotest::makeKeyLink(HKEY_CURRENT_USER, row.link,
                                               talvotest::nativeKeyName(HKEY_CURRENT_USER, row.target)));
        }
        const bool found = row.link.empty();
        EXPECT_EQ(InstallRecord::registeredFolder(), found ? earlier : L"") << row.link;
        TalvoSetupControl control;
        control._initSetupPath();
        if (found)
            EXPECT_EQ(control.setupPath(), earlier);
        else
            EXPECT_NE(control.setupPath().find(L"\\kestrova\\talvo"), std::wstring::npos)
                << row.link << L": the default folder, not " << control.setupPath();
    }
}

} // namespace
