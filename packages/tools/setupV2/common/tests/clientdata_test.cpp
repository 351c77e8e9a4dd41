// The client's data under its keys: the carry-over from an earlier build's 8.3 text to the folder's one name, which
// never deletes what it could not move, and the keys an uninstall reads before it removes anything.
#include "clientdata.h"

#include "hostlinks.h"
#include "installrecord.h"
#include "placename.h"
#include "setuppaths.h"
#include "testsupport.h"

#include "talvotest/registry.h"
#include "talvotest/scratch.h"

#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace testsupport;
using talvotest::isFolder;

namespace
{

std::wstring shortNameOf(const std::wstring& path)
{
    wchar_t name[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW(path.c_str(), name, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(name, length) : std::wstring();
}

// The file with its missing folders.
bool put(const std::wstring& path, const std::string& bytes)
{
    return talvotest::makeFolders(path.substr(0, path.find_last_of(L'\\'))) && writeBytes(path, bytes);
}

bool holds(const std::vector<std::wstring>& keys, const std::wstring& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// An install folder spelt in 8.3 names, as an earlier build registered it, and the two keys of its data.
struct ShortRegistration
{
    talvotest::ScratchFolder top{L"clientdata"};
    std::wstring folder = top.folder(L"Long Games Folder\\Talvo Client");
    std::wstring registered = shortNameOf(folder) + L"\\";
    std::wstring oldKey = getPathKey(registered);
    std::wstring newKey = getPathKey(placeName(folder));

    std::wstring at(const wchar_t* area, const std::wstring& key, const std::wstring& relative = L"") const
    {
        std::wstring path = dataPathOfKey(area, key);
        path.pop_back();
        return relative.empty() ? path : path + L"\\" + relative;
    }
    void clear() const
    {
        for (const wchar_t* area : {L"setup", L"update"})
            for (const std::wstring& key : {oldKey, newKey})
                removeTree(at(area, key));
    }
    ~ShortRegistration() { clear(); }
};

// A handle held on a path as another program holds it: no sharing but `share`.
struct Held
{
    HANDLE handle;
    Held(const std::wstring& path, DWORD access, DWORD share)
        : handle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr))
    {
    }
    ~Held()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

} // namespace

// The old key's folder goes only when everything in it was moved or was under the new key already; whatever stands
// in the way (the new folder cannot be made or is a link, the old one cannot be listed, an entry is a link or cannot
// be moved), it stays, and nothing of the client's data is lost. Each row puts its obstacle in the "setup" area; the
// "update" area beside it is carried over whole.
TEST(ClientData, TheOldKeysFolderGoesOnlyWhenAllOfItWasCarriedOver)
{
    ShortRegistration data;
    ASSERT_NE(data.registered.find(L'~'), std::wstring::npos) << "an 8.3 spelling of the folder";
    ASSERT_NE(data.oldKey, data.newKey);
    talvotest::ScratchFolder user(L"clientdata-user");
    ProcessLog log(L"clientdata_test.log");
    const std::wstring setupOld = data.at(L"setup", data.oldKey), setupNew = data.at(L"setup", data.newKey);
    const std::wstring userFile = user.write(L"letter.txt", "the user's own");

    enum Left
    {
        Gone,     // the old folder went: everything is under the new key
        Whole,    // nothing was moved: the old folder holds all it held
        Unmovable // what could be moved was; the rest stays in the old folder, which stays
    };
    std::unique_ptr<Held> held; // a handle another program holds during the carry-over
    const struct
    {
        const char* what;
        std::function<bool()> obstacle; // false when it cannot be made here
        Left left;
        const char* newLang; // lang.config under the new key afterwards, nullptr for none
    } rows[] = {
        {"everything moves", [] { return true; }, Gone, "the user's language"},
        {"the new key has lang.config already: it wins, the old one goes",
         [&] { return put(setupNew + L"\\lang.config", "the reinstall's"); }, Gone, "the reinstall's"},
        {"a file at the new folder's name", [&] { return writeBytes(setupNew, "a file"); }, Whole, nullptr},
        {"a host link to a user folder at the new folder's name",
         [&] { return hostlinks::makeHostLink(setupNew, user.path()); }, Whole, nullptr},
        {"a junction to a user folder at the new folder's name",
         [&] { return talvotest::makeJunction(setupNew, user.path()); }, Whole, nullptr},
        {"the old folder cannot be listed (another program holds it without sharing)",
         [&] {
             held.reset(new Held(setupOld, GENERIC_READ, 0));
             return held->handle != INVALID_HANDLE_VALUE;
         },
         Whole, nullptr},
        {"a host link to a user folder in the old folder (never moved)",
         [&] { return hostlinks::makeHostLink(setupOld + L"\\linked", user.path()); }, Unmovable,
         "the user's language"},
        {"lang.config held without delete sharing (cannot be moved)",
         [&] {
             held.reset(new Held(setupOld + L"\\lang.config", GENERIC_READ, FILE_SHARE_READ));
             return held->handle != INVALID_HANDLE_VALUE;
         },
         Unmovable, nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        data.clear();
        for (const wchar_t* area : {L"setup", L"update"})
        {
            ASSERT_TRUE(put(data.at(area, data.oldKey, L"lang.config"), "the user's language"));
            ASSERT_TRUE(put(data.at(area, data.oldKey, L"cache\\avatar.png"), "the client's cache"));
        }
        if (!row.obstacle())
        {
            std::printf("[ SKIPPED  ] row \"%s\": its obstacle cannot be made here\n", row.what);
            held.reset();
            continue;
        }
        const size_t logged = log.count();
        carryOverClientData(data.registered);
        held.reset();

        // The "update" area, with no obstacle, is carried over whole.
        EXPECT_FALSE(exists(data.at(L"update", data.oldKey))) << "the old update folder goes";
        EXPECT_EQ(readBytes(data.at(L"update", data.newKey, L"cache\\avatar.png")), "the client's cache");
        // Nothing of the user's is touched.
        EXPECT_EQ(readBytes(userFile), "the user's own");
        switch (row.left)
        {
        case Gone:
            EXPECT_FALSE(exists(setupOld)) << "the old folder goes";
            EXPECT_EQ(readBytes(setupNew + L"\\cache\\avatar.png"), "the client's cache");
            break;
        case Whole:
            EXPECT_EQ(readBytes(setupOld + L"\\lang.config"), "the user's language") << "the old folder stays whole";
            EXPECT_EQ(readBytes(setupOld + L"\\cache\\avatar.png"), "the client's cache");
            break;
        case Unmovable:
            EXPECT_TRUE(isFolder(setupOld)) << "the old folder stays, with what could not be moved";
            EXPECT_EQ(readBytes(setupNew + L"\\cache\\avatar.png"), "the client's cache") << "what could, moved";
            if (!row.newLang)
            {
                EXPECT_EQ(readBytes(setupOld + L"\\lang.config"), "the user's language");
            }
            break;
        }
        if (row.newLang)
            EXPECT_EQ(readBytes(setupNew + L"\\lang.config"), row.newLang);
        else
            EXPECT_FALSE(exists(setupNew + L"\\lang.config"));
        // What stays is said, with why.
        bool said = false;
        for (const std::wstring& line : log.messagesSince(logged))
            said = said || (line.find(L"carryOverClientData, ") == 0 && line.find(L"setup\\" + data.oldKey + L" stays") !=
                                                                       std::wstring::npos);
        EXPECT_EQ(said, row.left != Gone) << "the log says why the old folder stays";
    }
}

// The uninstall reads the keys of an install's data before it removes anything: the registered text's while it
// names the folder, the folder's one name's, and each earlier text the record keeps (a reinstall over an 8.3
// registration), while that text still names the folder.
TEST(ClientData, AnInstallsDataKeysAreTheRegisteredTextsAndTheEarlierOnesItsRecordKeeps)
{
    ShortRegistration data;
    talvotest::ScratchUserKey user(L"clientdata");
    ASSERT_TRUE(user.ok());
    const std::wstring other = data.top.folder(L"Other Games\\Talvo Client");
    const std::wstring otherShort = shortNameOf(other) + L"\\";
    const std::wstring oneName = placeName(data.folder) + L"\\";
    const struct
    {
        const char* what;
        std::wstring registered;
        std::vector<std::wstring> earlier; // the record's earlier names (no record when empty)
        bool takesOld;                     // the 8.3 text's key is among the keys
    } rows[] = {
        {"the 8.3 text is registered", data.registered, {}, true},
        {"the one name is registered, the record keeps the 8.3 text", oneName, {data.registered}, true},
        {"another folder is registered, the record keeps the 8.3 text", other + L"\\", {data.registered}, true},
        {"the one name is registered, no earlier text", oneName, {}, false},
        {"the record keeps a text naming another folder", oneName, {otherShort}, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(talvotest::setKeyString(HKEY_CURRENT_USER, L"Software\\kestrova\\talvo", L"InstallDir",
                                            row.registered));
        const std::wstring recordPath = InstallRecord::pathIn(data.folder);
        DeleteFileW(recordPath.c_str());
        if (!row.earlier.empty())
        {
            InstallRecord record;
            for (const std::wstring& text : row.earlier)
                record.addEarlierName(text);
            ASSERT_TRUE(writeBytes(recordPath, record.serialize()));
        }
        const std::vector<std::wstring> keys = installDataKeys(data.folder);
        EXPECT_TRUE(holds(keys, data.newKey)) << "the one name's key";
        EXPECT_EQ(holds(keys, data.oldKey), row.takesOld) << "the 8.3 text's key";
        EXPECT_FALSE(holds(keys, getPathKey(otherShort))) << "no key of another folder";
        EXPECT_FALSE(holds(keys, getPathKey(other))) << "no key of another folder";
    }
    DeleteFileW(InstallRecord::pathIn(data.folder).c_str());
}

// The record keeps the earlier texts it was given, each once by its key, and reads them back.
TEST(ClientData, TheRecordKeepsEachEarlierTextOnce)
{
    InstallRecord record;
    record.addEarlierName(L"C:\\LONGGA~1\\TALVOC~1\\");
    record.addEarlierName(L"c:/longga~1/talvoc~1");
    record.addEarlierName(L"C:\\PROGRA~1\\TALVO~1\\");
    InstallRecord read;
    ASSERT_TRUE(read.parse(record.serialize()));
    EXPECT_EQ(read.earlierNames, (std::vector<std::wstring>{L"C:\\LONGGA~1\\TALVOC~1\\", L"C:\\PROGRA~1\\TALVO~1\\"}));
}
