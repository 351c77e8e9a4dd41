// The uninstaller's removal and restore of the registration, in a scratch HKEY_CURRENT_USER of the test's own:
// nothing is deleted, saved or put back through a registry link, whoever placed it and whenever (before the
// uninstall, or between the deletion and the restore of an incomplete run), and a key that stays counts as kept.
#include "installrecord.h"
#include "setuplogreader.h"
#include "talvouninstallcore.h"
#include "uninstallproduct.h"

#include "talvotest/registry.h"
#include "talvotest/scratch.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{

using talvotest::keyExists;
using talvotest::makeKeyLink;
using talvotest::nativeKeyName;
using talvotest::readKeyValues;
using talvotest::setKeyString;
using Values = std::map<std::wstring, std::wstring>;

const wchar_t* const kProductKey = L"Software\\kestrova\\talvo";

SetupLogReader& testLog()
{
    static SetupLogReader log(L"talvouninstallcore_test.log");
    return log;
}

std::wstring linesSinceMark(const SetupLogReader& log)
{
    std::wstring text;
    for (const std::wstring& line : log.lines())
        text += line + L"\n";
    return text;
}

Values valuesOf(HKEY root, const std::wstring& key)
{
    Values values;
    readKeyValues(root, key, &values);
    return values;
}

// An install's product key naming a scratch install folder; the keys another program keeps (in this user's
// scratch key, and one of the machine's), and a core set to that folder.
class UninstallRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_user.ok());
        m_log.mark();
        ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, kProductKey, L"InstallDir", m_folder.path() + L"\\"));
        m_machineKey = L"Software\\TalvoTests\\OtherVendorR-" + std::to_wstring(GetCurrentProcessId()) + L"\\App";
        for (auto [root, key] : others())
            ASSERT_TRUE(setKeyString(root, key, L"Prefs", L"blue"));
        m_core.setPath(m_folder.path());
    }
    void TearDown() override { talvotest::deleteKeyTree(HKEY_LOCAL_MACHINE, m_machineKey.substr(0, m_machineKey.rfind(L'\\'))); }

    std::vector<std::pair<HKEY, std::wstring>> others() const
    {
        return {{HKEY_CURRENT_USER, L"Software\\OtherVendorR\\App"}, {HKEY_LOCAL_MACHINE, m_machineKey}};
    }
    // The other program's keys hold what they held, and nothing was made below them.
    void expectOthersUntouched(const char* when)
    {
        for (auto [root, key] : others())
        {
            EXPECT_EQ(valuesOf(root, key), (Values{{L"Prefs", L"blue"}})) << when;
            HKEY handle = nullptr;
            DWORD subkeys = 1;
            if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS)
            {
                RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr);
                RegCloseKey(handle);
            }
            EXPECT_EQ(subkeys, 0u) << when << ": nothing was made below the other program's key";
        }
    }

    SetupLogReader& m_log = testLog(); // before the scratch key: the log's folder is the real user's
    talvotest::ScratchUserKey m_user{L"uninstallcore"};
    talvotest::ScratchFolder m_folder{L"uninstallcore"};
    std::wstring m_machineKey;
    TalvoUninstallCore m_core{nullptr};
};

// An ordinary key below the product key holding a link's value (which any program of the user can write there)
// is an ordinary key: it and its subkey go and come back where they were, and the key the value names is never
// written, whether this user's or the machine's.
TEST_F(UninstallRegistryTest, AKeyHoldingALinkValueIsPutBackAsTheOrdinaryKeyItIs)
{
    for (auto [root, target] : others())
    {
        const std::wstring fake = std::wstring(kProductKey) + L"\\Fake";
        const std::wstring name = nativeKeyName(root, target);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, fake.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(name.data()),
                                 DWORD(name.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, fake + L"\\Sub", L"Planted", L"1"));

        m_core.removeRegistration();
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kProductKey)) << "the product key went whole";
        EXPECT_EQ(m_core.registrationKept(), L"");
        expectOthersUntouched("after the deletion");
        m_core.restoreRegistration();
        expectOthersUntouched("after the restore");
        EXPECT_EQ(valuesOf(HKEY_CURRENT_USER, fake + L"\\Sub"), (Values{{L"Planted", L"1"}}))
            << "the subkey is back below the key it was in";
        talvotest::deleteKeyTree(HKEY_CURRENT_USER, fake);
    }
}

// A key of the tree, or the Run key, that another program makes a link between the deletion and the restore (an
// incomplete run): nothing is put back in it or below it, and that is logged.
TEST_F(UninstallRegistryTest, NothingIsPutBackBelowAKeyMadeALinkMeanwhile)
{
    const std::wstring settings = std::wstring(kProductKey) + L"\\Settings";
    const std::wstring run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, settings + L"\\Audio", L"Volume", L"7"));
    for (auto [root, target] : others())
    {
        ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, run, L"Talvo", m_folder.path() + L"\\Talvo.exe"));
        m_core.removeRegistration();
        ASSERT_FALSE(keyExists(HKEY_CURRENT_USER, settings));
        ASSERT_EQ(valuesOf(HKEY_CURRENT_USER, run), Values{}) << "the Run value went";
        ASSERT_TRUE(makeKeyLink(HKEY_CURRENT_USER, settings, nativeKeyName(root, target)));
        talvotest::deleteKeyTree(HKEY_CURRENT_USER, run);
        ASSERT_TRUE(makeKeyLink(HKEY_CURRENT_USER, run, nativeKeyName(root, target)));
        m_core.restoreRegistration();
        expectOthersUntouched("after the restore");
        EXPECT_EQ(valuesOf(HKEY_CURRENT_USER, kProductKey), (Values{{L"InstallDir", m_folder.path() + L"\\"}}))
            << "the product key itself is back";
        EXPECT_EQ(m_log.count(L"TalvoUninstallCore::restoreRegistration, not put back " + settings +
                              L": it is now a registry link."),
                  1)
            << linesSinceMark(m_log);
        EXPECT_EQ(m_log.count(L"TalvoUninstallCore::restoreRegistration, not put back " + settings +
                              L"\\Audio: a key on its way is now a registry link."),
                  1)
            << linesSinceMark(m_log);
        EXPECT_EQ(m_log.countStartingWith(L"TalvoUninstallCore::restoreRegistration, cannot put back " + run +
                                          L"\\Talvo, error is "),
                  1)
            << linesSinceMark(m_log);
        talvotest::deleteKeyTree(HKEY_CURRENT_USER, settings);
        talvotest::deleteKeyTree(HKEY_CURRENT_USER, run);
        ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, settings + L"\\Audio", L"Volume", L"7"));
        m_log.mark();
    }
}

// A link at the product key, on its way or at the uninstall entry, leading to another program's key that names the
// install folder (its "InstallDir", its "UninstallString"), is none of this install's registration: neither the
// registered folder nor what is left of the install is read through it, and the other key stays as it was, subkeys
// and all, throughout. A link at the product key's or the entry's own name holds this product's name: the removal
// deletes it as the link it is and a restore puts it back as one; a link on the way is not this product's and stays.
TEST_F(UninstallRegistryTest, ALinkIsNoRegistrationOfTheInstall)
{
    const std::wstring entry = std::wstring(uninstallproduct::kUninstallKey) + L"\\" + uninstallproduct::kRegisterName;
    const std::wstring other = L"Software\\OtherVendorP";
    struct Row
    {
        std::wstring link;
        std::wstring target;
        std::wstring holder; // the key below the target that names the folder
        const wchar_t* name;
        std::wstring value;
        bool ownName; // the link stands at the key's own name
    } rows[] = {
        {kProductKey, other + L"\\App", other + L"\\App", L"InstallDir", m_folder.path() + L"\\", true},
        {L"Software\\kestrova", other, other + L"\\talvo", L"InstallDir", m_folder.path() + L"\\", false},
        {entry, other + L"\\Entry", other + L"\\Entry", L"UninstallString", m_folder.path() + L"\\Uninstall.exe",
         true},
    };
    for (const Row& row : rows)
    {
        talvotest::deleteKeyTree(HKEY_CURRENT_USER, L"Software\\kestrova");
        talvotest::deleteKeyTree(HKEY_CURRENT_USER, entry);
        talvotest::deleteKeyTree(HKEY_CURRENT_USER, other);
        ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, row.holder, row.name, row.value));
        ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, row.target + L"\\Sub", L"Size", L"3"));
        ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, row.link.substr(0, row.link.rfind(L'\\')), L"", L""));
        ASSERT_TRUE(makeKeyLink(HKEY_CURRENT_USER, row.link, nativeKeyName(HKEY_CURRENT_USER, row.target)));
        auto expectOtherAsItWas = [&](const char* when, bool linkThere) {
            EXPECT_EQ(valuesOf(HKEY_CURRENT_USER, row.holder), (Values{{row.name, row.value}})) << row.link << when;
            EXPECT_EQ(valuesOf(HKEY_CURRENT_USER, row.target + L"\\Sub"), (Values{{L"Size", L"3"}}))
                << row.link << when;
            if (linkThere)
                EXPECT_EQ(nativeKeyName(HKEY_CURRENT_USER, row.link), nativeKeyName(HKEY_CURRENT_USER, row.target))
                    << row.link << when << ": the link is there, leading where it led";
            else
                EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, row.link)) << row.link << when << ": the link is gone";
        };

        TalvoUninstallCore core(nullptr);
        core.setPath(m_folder.path());
        EXPECT_EQ(InstallRecord::registeredFolder(), L"") << row.link;
        EXPECT_EQ(core.remainsOfInstall(), L"") << row.link;
        core.removeRegistration();
        EXPECT_EQ(core.registrationKept(), L"") << row.link;
        expectOtherAsItWas(": after the removal", !row.ownName);
        core.restoreRegistration();
        expectOtherAsItWas(": after the restore", true);
        // A complete run: the link at the own name stays gone.
        TalvoUninstallCore complete(nullptr);
        complete.setPath(m_folder.path());
        complete.removeRegistration();
        expectOtherAsItWas(": after a complete run", !row.ownName);
    }
    talvotest::deleteKeyTree(HKEY_CURRENT_USER, other);
}

// A key whose name cannot be resolved (a loop of two links below the product key, a link at the product key's own
// name to that name spelt in upper case) cannot be told from a link, and is one: it goes as the link it is, the
// run is complete, a restore puts it back as a link, and nothing of the registration is kept for good.
TEST_F(UninstallRegistryTest, AKeyThatCannotBeResolvedGoesAsALink)
{
    const std::wstring loop1 = std::wstring(kProductKey) + L"\\L1";
    const std::wstring loop2 = std::wstring(kProductKey) + L"\\L2";
    struct Row
    {
        const wchar_t* what;
        std::vector<std::pair<std::wstring, std::wstring>> links; // path, and the path of the key it leads to
        bool productKey; // the product key is an ordinary key naming the install folder
        bool upperCase;  // the target spelt in upper case
    } rows[] = {
        {L"a loop of two links below the product key", {{loop1, loop2}, {loop2, loop1}}, true, false},
        {L"a link at the product key's own name to itself", {{kProductKey, kProductKey}}, false, true},
    };
    for (const Row& row : rows)
    {
        talvotest::deleteKeyTree(HKEY_CURRENT_USER, kProductKey);
        if (row.productKey)
        {
            ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, kProductKey, L"InstallDir", m_folder.path() + L"\\"));
        }
        ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, L"Software\\kestrova", L"", L""));
        const std::wstring root = nativeKeyName(HKEY_CURRENT_USER, L"Software");
        for (const auto& [link, target] : row.links)
        {
            std::wstring name = root + target.substr(std::wstring(L"Software").size());
            if (row.upperCase)
                CharUpperW(name.data());
            ASSERT_TRUE(makeKeyLink(HKEY_CURRENT_USER, link, name)) << row.what;
        }

        TalvoUninstallCore core(nullptr);
        core.setPath(m_folder.path());
        core.removeRegistration();
        EXPECT_EQ(core.registrationKept(), L"") << row.what;
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kProductKey)) << row.what;
        core.restoreRegistration();
        for (const auto& [link, target] : row.links)
            EXPECT_EQ(valuesOf(HKEY_CURRENT_USER, link), (Values{{L"SymbolicLinkValue", L"<type 6>"}}))
                << row.what << ": " << link << " is back as a link";
        if (row.productKey)
        {
            EXPECT_EQ(valuesOf(HKEY_CURRENT_USER, kProductKey), (Values{{L"InstallDir", m_folder.path() + L"\\"}}))
                << row.what;
        }
        TalvoUninstallCore complete(nullptr);
        complete.setPath(m_folder.path());
        complete.removeRegistration();
        EXPECT_EQ(complete.registrationKept(), L"") << row.what;
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kProductKey)) << row.what << ": after a complete run";
        expectOthersUntouched("after a complete run");
    }
}

// The product key is told, read and deleted through one handle: a product key registered anew for another folder
// between the check and the deletion (another install at that moment) is not the key that was checked, and stays.
TEST_F(UninstallRegistryTest, TheKeyDeletedIsTheKeyChecked)
{
    const std::wstring other = L"C:\\Games\\OtherInstall\\";
    bool asked = false;
    m_core._removeOwnKey(kProductKey, uninstallproduct::kInstallDirValue, [&](const std::wstring& installDir) {
        asked = true;
        EXPECT_EQ(installDir, m_folder.path() + L"\\");
        talvotest::deleteKeyTree(HKEY_CURRENT_USER, kProductKey);
        EXPECT_TRUE(setKeyString(HKEY_CURRENT_USER, kProductKey, L"InstallDir", other));
        return true;
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(valuesOf(HKEY_CURRENT_USER, kProductKey), (Values{{L"InstallDir", other}}))
        << "the key registered meanwhile stays";
    EXPECT_EQ(m_core.registrationKept(), kProductKey);
}

// A key below the product key that may be read but not deleted: the rest goes, and the product key counts as
// kept (the run is incomplete, and the uninstaller stays for the next one), the key named in the log.
TEST_F(UninstallRegistryTest, AKeyThatCannotBeDeletedKeepsTheRegistration)
{
    const std::wstring stuck = std::wstring(kProductKey) + L"\\Stuck";
    ASSERT_TRUE(setKeyString(HKEY_CURRENT_USER, stuck, L"Mode", L"1"));
    ASSERT_TRUE(talvotest::setKeyAccess(HKEY_CURRENT_USER, stuck, L"D:(D;;SD;;;WD)(A;;KA;;;WD)"));
    m_core.removeRegistration();
    EXPECT_EQ(m_core.registrationKept(), kProductKey);
    EXPECT_EQ(m_log.countStartingWith(L"TalvoUninstallCore::_cleanRegistry, cannot delete " + stuck + L", error is "),
              1)
        << linesSinceMark(m_log);
    m_core.restoreRegistration();
    EXPECT_EQ(valuesOf(HKEY_CURRENT_USER, kProductKey), (Values{{L"InstallDir", m_folder.path() + L"\\"}}));
    EXPECT_EQ(valuesOf(HKEY_CURRENT_USER, stuck), (Values{{L"Mode", L"1"}}));
}

} // namespace
