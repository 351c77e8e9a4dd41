// The system's known folders as the system names them, a redirected one where it was redirected to, and what
// counts as one or as holding one.
#include "placename.h"
#include "setuppaths.h"
#include "systemfolders.h"

#include "hostlinks.h"
#include "testsupport.h"

#include <shlobj.h>

using namespace testsupport;

namespace
{
std::wstring knownPath(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring result;
    if (SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path) == S_OK)
        result = path;
    CoTaskMemFree(path);
    return result;
}

std::wstring upper(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = wchar_t(c - L'a' + L'A');
    return text;
}

std::wstring parentOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
}

// A user folder of the shell pointed elsewhere for one test, as a user's redirection does (the shell reads it from
// "User Shell Folders"); the value it had comes back at the end.
class Redirection
{
public:
    Redirection(const wchar_t* value, const std::wstring& to) : m_value(value)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_key, nullptr);
        DWORD type = 0, size = sizeof(m_old);
        m_had = RegQueryValueExW(m_key, m_value, nullptr, &type, reinterpret_cast<BYTE*>(m_old), &size) ==
                ERROR_SUCCESS;
        m_oldType = type;
        m_oldSize = size;
        RegSetValueExW(m_key, m_value, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(to.c_str()),
                       DWORD((to.size() + 1) * sizeof(wchar_t)));
    }
    ~Redirection()
    {
        if (m_had)
            RegSetValueExW(m_key, m_value, 0, m_oldType, reinterpret_cast<const BYTE*>(m_old), m_oldSize);
        else
            RegDeleteValueW(m_key, m_value);
        RegCloseKey(m_key);
    }

private:
    static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    const wchar_t* m_value;
    HKEY m_key = nullptr;
    bool m_had = false;
    DWORD m_oldType = 0;
    DWORD m_oldSize = 0;
    wchar_t m_old[MAX_PATH * 2] = {};
};
} // namespace

// The folders users took as install folders, each known, held by the folder above it, and free below it; a
// protected folder for both setup programs, whatever its spelling.
TEST(SystemFolders, TheShellsKnownFoldersAreKnown)
{
    const struct
    {
        const KNOWNFOLDERID* id;
        const char* name;
    } rows[] = {
        {&FOLDERID_Favorites, "Favorites"},   {&FOLDERID_Links, "Links"},
        {&FOLDERID_SavedGames, "Saved Games"}, {&FOLDERID_Contacts, "Contacts"},
        {&FOLDERID_SavedSearches, "Searches"}, {&FOLDERID_LocalAppDataLow, "AppData\\LocalLow"},
        {&FOLDERID_PublicMusic, "Public\\Music"}, {&FOLDERID_Documents, "Documents"},
        {&FOLDERID_Downloads, "Downloads"},   {&FOLDERID_ProgramData, "ProgramData"},
        {&FOLDERID_Profile, "the profile"},
    };
    const std::vector<std::wstring> known = readKnownFolders();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::wstring path = knownPath(*row.id);
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(isKnownFolder(path, known));
        EXPECT_TRUE(isKnownFolder(path));
        EXPECT_TRUE(isKnownFolder(path + L"\\"));
        EXPECT_TRUE(holdsKnownFolder(path));
        EXPECT_TRUE(holdsKnownFolder(parentOf(path)));
        EXPECT_FALSE(isKnownFolder(path + L"\\Talvo"));
        EXPECT_TRUE(isProtectedFolder(path));
        EXPECT_FALSE(isProtectedFolder(path + L"\\Talvo"));
    }
    EXPECT_FALSE(holdsKnownFolder(L"C:\\Games\\Talvo"));
    EXPECT_TRUE(holdsKnownFolder(L"C:\\"));
    // Spelt with its 8.3 short name, a known folder is still that folder.
    const std::wstring savedGames = knownPath(FOLDERID_SavedGames);
    CreateDirectoryW(savedGames.c_str(), nullptr);
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(savedGames.c_str(), shortName, MAX_PATH), 0u);
    ASSERT_NE(std::wstring(shortName), savedGames);
    EXPECT_TRUE(isKnownFolder(shortName)) << talvotest::narrow(shortName);
    EXPECT_TRUE(isProtectedFolder(shortName)) << talvotest::narrow(shortName);
}

// A user folder redirected into an ordinary folder is known where it now is, and the folders above it hold it;
// the list is read from the system (a hand list would not know where the user put it).
TEST(SystemFolders, ARedirectedFolderIsKnownWhereItIs)
{
    const std::wstring top = scratchFolder(L"systemfolders");
    const std::wstring contacts = top + L"\\Games\\Talvo\\My Contacts";
    EXPECT_FALSE(isKnownFolder(contacts, readKnownFolders()));
    {
        Redirection redirected(L"{56784854-C6CB-462B-8169-88E350ACB882}", contacts);
        ASSERT_EQ(knownPath(FOLDERID_Contacts), contacts) << "the shell reads the redirection";
        const std::vector<std::wstring> known = readKnownFolders();
        EXPECT_TRUE(isKnownFolder(contacts, known));
        EXPECT_TRUE(isKnownFolder(contacts + L"\\", known));
        EXPECT_TRUE(holdsKnownFolder(top + L"\\Games\\Talvo", known));
        EXPECT_TRUE(holdsKnownFolder(top + L"\\GAMES", known));
        EXPECT_FALSE(holdsKnownFolder(contacts + L"\\Talvo", known));
        EXPECT_FALSE(holdsKnownFolder(top + L"\\Games\\Talvo2", known));
    }
    EXPECT_FALSE(isKnownFolder(contacts, readKnownFolders())) << "known no longer once it is back";
    removeTree(top);
}

// A redirected folder is known however the system writes its place ('/' for '\', another case) and where a
// folder link on its way leads (the place the uninstaller's guard sees): a folder holding it is never removed
// whole, and the folder itself is never taken as an install folder.
TEST(SystemFolders, ARedirectedFolderIsKnownInEverySpelling)
{
    const std::wstring top = scratchFolder(L"systemfolders-spelt");
    const std::wstring talvo = top + L"\\Games\\Talvo";
    talvotest::makeFolders(talvo);
    ASSERT_TRUE(hostlinks::makeHostLink(top + L"\\Link", talvo));
    // A known folder that is itself a link, leading into the install folder.
    talvotest::makeFolders(talvo + L"\\My Contacts");
    ASSERT_TRUE(hostlinks::makeHostLink(top + L"\\ContactsLink", talvo + L"\\My Contacts"));
    auto slashed = [](std::wstring text) {
        for (wchar_t& c : text)
            if (c == L'\\')
                c = L'/';
        return text;
    };
    auto lower = [](std::wstring text) {
        for (wchar_t& c : text)
            if (c >= L'A' && c <= L'Z')
                c = wchar_t(c - L'A' + L'a');
        return text;
    };
    const std::wstring contacts = talvo + L"\\My Contacts";
    const struct
    {
        const char* what;
        std::wstring written;
        bool link; // the place written is a folder link: known where it leads, and as itself
    } rows[] = {
        {"as the guard names it", contacts, false},
        {"with '/'", slashed(contacts), false},
        {"lower case, with '/'", lower(slashed(contacts)), false},
        {"upper case", upper(contacts), false},
        {"through a folder link", top + L"\\Link\\My Contacts", false},
        {"through a folder link, with '/'", slashed(top + L"\\Link\\My Contacts"), false},
        {"itself a folder link into the install folder", top + L"\\ContactsLink", true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Redirection redirected(L"{56784854-C6CB-462B-8169-88E350ACB882}", row.written);
        const std::vector<std::wstring> known = readKnownFolders();
        EXPECT_TRUE(isKnownFolder(contacts, known));
        EXPECT_TRUE(isKnownFolder(Place(contacts), known));
        EXPECT_TRUE(holdsKnownFolder(talvo, known));
        EXPECT_TRUE(holdsKnownFolder(Place(talvo + L"\\"), known));
        EXPECT_FALSE(holdsKnownFolder(contacts + L"\\Talvo", known));
        EXPECT_FALSE(isKnownFolder(talvo, known));
        if (row.link)
        {
            EXPECT_TRUE(isKnownFolder(row.written, known));
        }
    }
    hostlinks::removeHostLink(top + L"\\ContactsLink");
    hostlinks::removeHostLink(top + L"\\Link");
    removeTree(top);
}
