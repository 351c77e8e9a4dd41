// Registry keys opened, made and deleted as themselves: a link is told by the key itself, never by a value it
// holds, nothing is opened or made through one, and deleting it leaves what it leads to.
#include "registrykey.h"
#include "setuplog.h"

#include "talvotest/registry.h"
#include "talvotest/setuplog.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using talvotest::keyExists;
using talvotest::makeKeyLink;
using talvotest::nativeKeyName;
using talvotest::readKeyValues;
using talvotest::setKeyString;
using Values = std::map<std::wstring, std::wstring>;

// This program's setup log, named before its first line.
talvotest::SetupLogReader& testLog()
{
    static talvotest::SetupLogReader log = [] {
        setupLogSetFileName(L"registrykey_test.log");
        return talvotest::SetupLogReader(CSetupLog::instance().GetFolder() + L"registrykey_test.log");
    }();
    return log;
}

// Below the test's own HKEY_CURRENT_USER: an ordinary key, a link to it, a link to no key, an ordinary key holding
// the value a link holds (which any program can write into any key), a loop of two links, and a link to its own
// name spelt in upper case.
class RegistryKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testLog(); // names the log before a read logs its first line
        ASSERT_TRUE(m_user.ok());
        ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, L"Other\\App", L"Prefs", L"blue"));
        const std::wstring target = nativeKeyName(HKEY_CURRENT_USER, L"Other\\App");
        ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, L"Mine\\Plain", L"Mode", L"1"));
        ASSERT_TRUE(makeKeyLink(HKEY_CURRENT_USER, L"Mine\\Link", target));
        ASSERT_TRUE(makeKeyLink(HKEY_CURRENT_USER, L"Mine\\Dangling", target + L"Gone"));
        HKEY fake = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Mine\\Fake", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &fake,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(fake, L"SymbolicLinkValue", 0, REG_LINK,
                                 reinterpret_cast<const BYTE*>(target.data()), DWORD(target.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        RegCloseKey(fake);
        const std::wstring mine = nativeKeyName(HKEY_CURRENT_USER, L"Mine");
        ASSERT_TRUE(makeKeyLink(HKEY_CURRENT_USER, L"Mine\\Loop1", mine + L"\\Loop2"));
        ASSERT_TRUE(makeKeyLink(HKEY_CURRENT_USER, L"Mine\\Loop2", mine + L"\\Loop1"));
        std::wstring self = mine + L"\\Self";
        CharUpperW(self.data());
        ASSERT_TRUE(makeKeyLink(HKEY_CURRENT_USER, L"Mine\\Self", self));
    }
    void expectOtherUntouched(DWORD ownSubkeys = 0)
    {
        Values values;
        EXPECT_TRUE(readKeyValues(HKEY_CURRENT_USER, L"Other\\App", &values));
        EXPECT_EQ(values, (Values{{L"Prefs", L"blue"}}));
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Other\\App", 0, KEY_READ, &key), ERROR_SUCCESS);
        DWORD subkeys = 1;
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(key);
        EXPECT_EQ(subkeys, ownSubkeys) << "nothing was made below the key the link leads to";
    }

    talvotest::ScratchUserKey m_user{L"registrykey"};
};

// Each key opened, made, read and deleted as itself, every call asking for the access it uses (the module refuses
// an open for no access, as Windows does): a link is told by the key itself, and a key that cannot be resolved
// (a loop of links, a link to its own name) counts as a link. A link reads as absent and is deleted as the link.
TEST_F(RegistryKeyTest, ALinkIsToldByTheKeyItself)
{
    struct Row
    {
        const wchar_t* path;
        bool link;
        const wchar_t* name; // a value read from the key
        const wchar_t* value;
    } rows[] = {
        {L"Mine\\Plain", false, L"Mode", L"1"},
        {L"Mine\\Link", true, L"Prefs", L""},
        {L"Mine\\Dangling", true, L"Prefs", L""},
        {L"Mine\\Fake", false, L"SymbolicLinkValue", L""}, // holds a link's value (no string), and is no link
        {L"Mine\\Loop1", true, L"Prefs", L""},
        {L"Mine\\Self", true, L"Prefs", L""},
    };
    for (const Row& row : rows)
    {
        for (bool create : {false, true})
        {
            const registrykey::Opened opened =
                create ? registrykey::createKeyAsItself(HKEY_CURRENT_USER, row.path, 0, KEY_READ)
                       : registrykey::openKeyAsItself(HKEY_CURRENT_USER, row.path, KEY_READ);
            EXPECT_EQ(opened.status, ERROR_SUCCESS) << row.path << (create ? L" made" : L" opened");
            EXPECT_EQ(opened.link, row.link) << row.path << (create ? L" made" : L" opened");
            EXPECT_FALSE(opened.made) << row.path;
        }
        EXPECT_EQ(registrykey::stringValue(HKEY_CURRENT_USER, row.path, row.name), row.value) << row.path;
        {
            const registrykey::Opened opened = registrykey::openKeyAsItself(HKEY_CURRENT_USER, row.path, DELETE);
            EXPECT_EQ(opened.status, ERROR_SUCCESS) << row.path << L" opened for deleting";
            EXPECT_EQ(opened.link, row.link) << row.path << L" opened for deleting";
            EXPECT_EQ(registrykey::deleteOpenKey(opened.key.get()), ERROR_SUCCESS) << row.path;
        }
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, row.path)) << row.path << L" is deleted";
    }
    expectOtherUntouched();
    registrykey::Key key;
    EXPECT_EQ(registrykey::openKey(HKEY_CURRENT_USER, L"Mine", 0, 0, &key), ERROR_ACCESS_DENIED)
        << "an open asking for no access is refused, as Windows refuses it";
}

TEST_F(RegistryKeyTest, NothingIsOpenedOrMadeThroughALink)
{
    // Other\App\Deeper exists: the same path through the link must not reach it.
    ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, L"Other\\App\\Deeper", L"Size", L"3"));
    for (const wchar_t* path :
         {L"Mine\\Link\\Deeper", L"Mine\\Link\\New", L"Mine\\Dangling\\New", L"Mine\\Loop1\\New", L"Mine\\Self\\New"})
    {
        registrykey::Opened opened = registrykey::openKeyAsItself(HKEY_CURRENT_USER, path, KEY_READ);
        EXPECT_EQ(opened.status, ERROR_CANT_ACCESS_FILE) << path;
        EXPECT_FALSE(opened.key.valid());
        opened = registrykey::createKeyAsItself(HKEY_CURRENT_USER, path, 0, KEY_WRITE);
        EXPECT_EQ(opened.status, ERROR_CANT_ACCESS_FILE) << path;
        EXPECT_FALSE(opened.key.valid());
    }
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, L"Other\\App\\New"));
    // Below an ordinary key holding a link's value, keys are made where they belong.
    const registrykey::Opened made =
        registrykey::createKeyAsItself(HKEY_CURRENT_USER, L"Mine\\Fake\\Sub", 0, KEY_WRITE);
    ASSERT_EQ(made.status, ERROR_SUCCESS);
    EXPECT_FALSE(made.link);
    EXPECT_TRUE(made.made);
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, L"Mine\\Fake\\Sub"));
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Mine\\Fake\\Sub");
    expectOtherUntouched(1);
}

TEST_F(RegistryKeyTest, ALinkIsMadeAndDeletedAsItself)
{
    const std::wstring target = nativeKeyName(HKEY_CURRENT_USER, L"Other\\App");
    {
        const registrykey::Opened made =
            registrykey::createKeyAsItself(HKEY_CURRENT_USER, L"Mine\\NewLink", REG_OPTION_CREATE_LINK, KEY_WRITE);
        ASSERT_EQ(made.status, ERROR_SUCCESS);
        EXPECT_TRUE(made.link);
        EXPECT_TRUE(made.made);
        EXPECT_EQ(RegSetValueExW(made.key.get(), L"SymbolicLinkValue", 0, REG_LINK,
                                 reinterpret_cast<const BYTE*>(target.data()), DWORD(target.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    EXPECT_EQ(nativeKeyName(HKEY_CURRENT_USER, L"Mine\\NewLink"), target) << "the link made leads to its target";

    for (const wchar_t* path : {L"Mine\\NewLink", L"Mine\\Link"})
    {
        const registrykey::Opened opened = registrykey::openKeyAsItself(HKEY_CURRENT_USER, path, DELETE);
        ASSERT_EQ(opened.status, ERROR_SUCCESS);
        EXPECT_EQ(registrykey::deleteOpenKey(opened.key.get()), ERROR_SUCCESS) << path;
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, path));
    }
    expectOtherUntouched();
}

// A value is read from the key itself: a key that is a link, or one below a link, reads as absent (what it leads
// to is another program's key), logged once for each read; an ordinary key holding a link's value is read as the
// key it is.
TEST_F(RegistryKeyTest, AValueIsReadFromTheKeyItself)
{
    ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, L"Other\\App\\Deeper", L"Size", L"3"));
    ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, L"Mine\\Fake", L"Mode", L"2"));
    talvotest::SetupLogReader& log = testLog();
    log.mark();
    struct Row
    {
        const wchar_t* path;
        const wchar_t* name;
        const wchar_t* value;
        const wchar_t* link; // the link logged, if any
    } rows[] = {
        {L"Mine\\Plain", L"Mode", L"1", nullptr},
        {L"Mine\\Fake", L"Mode", L"2", nullptr},
        {L"Mine\\Link", L"Prefs", L"", L"the key"},
        {L"Mine\\Link\\Deeper", L"Size", L"", L"a key on its way"},
        {L"Mine\\Dangling", L"Prefs", L"", L"the key"},
        {L"Mine\\Missing", L"Mode", L"", nullptr},
        {L"Mine\\Plain", L"Missing", L"", nullptr},
    };
    int links = 0;
    for (const Row& row : rows)
    {
        EXPECT_EQ(registrykey::stringValue(HKEY_CURRENT_USER, row.path, row.name), row.value) << row.path;
        if (!row.link)
            continue;
        ++links;
        EXPECT_EQ(log.count(std::wstring(L"registrykey::stringValue, ") + row.name + L" of " + row.path +
                            L" reads as absent: " + row.link + L" is a registry link."),
                  1)
            << row.path;
    }
    EXPECT_EQ(log.countStartingWith(L"registrykey::stringValue, "), links) << "nothing else is logged";
    // An empty path reads the key the caller opened as itself.
    const registrykey::Opened plain = registrykey::openKeyAsItself(HKEY_CURRENT_USER, L"Mine\\Plain", KEY_READ);
    ASSERT_EQ(plain.status, ERROR_SUCCESS);
    EXPECT_EQ(registrykey::stringValue(plain.key.get(), L"", L"Mode"), L"1");
    expectOtherUntouched(1);
}

} // namespace
