// The uninstaller's work on behalf of the control: it holds the install folder (always with a closing '\'),
// owns the running-client checker and the file cleaner, copies the program out of the install folder and
// starts the copy, and removes the registry entries and shortcuts the installer wrote.
//
// Lives as long as the control. The self-copy runs on the check thread (windowed start) or the UI thread
// (silent start); the registry and shortcut clean-up where the deletion runs. The destructor stops (joins)
// the checker first and the cleaner second.
#pragma once

#include "registrykey.h"
#include "talvofilecleaner.h"

#include <functional>
#include <string>
#include <vector>

class IUninstallListener;
class TalvoRunningChecker;

class TalvoUninstallCore
{
public:
    explicit TalvoUninstallCore(IUninstallListener* listener);
    ~TalvoUninstallCore();
    TalvoUninstallCore(const TalvoUninstallCore&) = delete;
    TalvoUninstallCore& operator=(const TalvoUninstallCore&) = delete;

    void setPath(const std::wstring& path);
    const std::wstring& path() const { return m_path; }
    // Silent runs: the workers report nothing from then on.
    void setSilence(bool silence);
    bool silence() const { return m_silence; }

    void startCheck();
    void startClean(bool onThread);
    enum class CopyStart
    {
        Started, // the copy runs
        Failed,  // the copy could not be made or started
        Busy     // another uninstaller kept the copies folder for longer than the wait: nothing was done
    };
    // Copies the program into a fresh folder under the setup folder and starts the copy with the run's
    // switches and the install folder. The running program stays where it is: the registered uninstaller is
    // never moved away while the copy may still fail or be ended (the copy moves it out of the folder at its
    // very end, see TalvoFileCleaner).
    //
    // The copies left by earlier runs go first, but never one a run still uses: the clean-up, the making of
    // the copy and its start happen under the copies lock (kCopiesLockName), which each start holds until its
    // copy runs; a running copy cannot be deleted (its program is in use). So two starts at once each start a
    // copy of their own, and the one whose copy finds the other at work answers busy. The lock is waited for
    // at most kCopiesLockWaitMs.
    CopyStart prepareUninstall();
    // The lock of the copies folder (per session), and the longest wait for it: far beyond what a start holds
    // it for (the clean-up, one copy of the program and its start).
    static constexpr const wchar_t* kCopiesLockName = L"Local\\{6E1C2A47-93B5-4F0D-8A2E-51C7D9B3F864}-copies";
    static constexpr unsigned long kCopiesLockWaitMs = 30 * 1000;
    // Test hook: the longest wait for the copies lock.
    void setCopiesLockWaitMsForTests(unsigned long ms) { m_copiesLockWaitMs = ms; }
    // Waits at most `ms` for the copy started last and answers its exit code, or `unfinished` when it is still
    // running (or none was started).
    int waitForCopy(unsigned long ms, int unfinished);

    // The registry entries and shortcuts of the install folder go; what went is kept in memory, so that
    // restoreRegistration can put it back when the uninstaller and its record cannot follow. What of them had
    // to stay (a key or a shortcut that could not be read whole, and so could not be put back) is named by
    // registrationKept.
    void removeRegistration();
    // What removeRegistration kept of the install's registration (a list for the log; empty when nothing).
    const std::wstring& registrationKept() const { return m_registrationKept; }
    void restoreRegistration();
    // The uninstaller and its record after removeRegistration, then the folder
    // (TalvoFileCleaner::finishRemoval).
    void finishRemoval();
    // What is left of the install folder's install that a complete uninstall removes: its record, its
    // Uninstall.exe, the product key and the uninstall entry that name it, and what removeRegistration had to
    // keep (a list for the log; empty when none is left).
    std::wstring remainsOfInstall() const;
    // The keys of HKEY_CURRENT_USER still naming the install folder: the product key (its "InstallDir") and the
    // uninstall entry (its "UninstallString" runs the folder's Uninstall.exe), by their paths below
    // HKEY_CURRENT_USER. A key that is a registry link, or lies below one, names nothing of this install.
    std::vector<std::wstring> keysNamingFolder() const;

    void _cleanRegistry();
    // The product key or the uninstall entry `path` of HKEY_CURRENT_USER, opened once, as itself: a link there
    // goes as the link it is; an ordinary key goes when `namesInstall` holds for its string value `value`. What is
    // told, read and deleted is that one key, through that one handle. A key whose path passes through a link is
    // not read and stays.
    void _removeOwnKey(const std::wstring& path, const wchar_t* value,
                       const std::function<bool(const std::wstring&)>& namesInstall);
    void _cleanShortcuts();

    // Joins the check thread, then the delete thread.
    void stopWorkers();
    TalvoFileCleaner::Outcome cleanOutcome() const;
    // Why the cleaner refused the folder (its guard's verdict; Allowed when it did not).
    TalvoInstallFolderGuard::Verdict cleanVerdict() const;
    // The copy folder of the last self-copy (empty before one).
    const std::wstring& copyFolder() const { return m_copyFolder; }

    // "-delete" or "-silencedelete", then -path and the install folder without its closing '\', quoted.
    static std::wstring copyParameters(bool silence, const std::wstring& installFolder);

private:
    bool m_silence = false;
    std::wstring m_path;
    TalvoFileCleaner* m_cleaner;
    TalvoRunningChecker* m_checker;
    std::wstring m_copyFolder;
    void* m_copyProcess = nullptr;
    unsigned long m_copiesLockWaitMs = kCopiesLockWaitMs;

    // What removeRegistration removed (HKEY_CURRENT_USER keys and values, shortcut files and folders).
    struct SavedValue
    {
        std::wstring key;
        std::wstring name;
        unsigned long type;
        std::vector<unsigned char> data;
    };
    // A key of a removed tree, as it was: a registry link (a key made with REG_OPTION_CREATE_LINK, whose
    // "SymbolicLinkValue" names another key) is kept as the link it is, never as what it leads to. An ordinary
    // key holding such a value is an ordinary key.
    struct SavedKey
    {
        std::wstring path;
        bool link = false;
        std::vector<SavedValue> values;
    };
    struct SavedFile
    {
        std::wstring path;
        std::string bytes;
    };
    std::vector<SavedKey> m_removedKeys; // parents before their subkeys
    std::vector<SavedValue> m_removedValues;
    std::vector<std::wstring> m_removedFolders;
    std::vector<SavedFile> m_removedShortcuts;
    std::wstring m_registrationKept;
    void _keep(const std::wstring& what);
    // Deletes the key `top` (open as itself for reading and, where it may go, deleting; `key` its path below
    // HKEY_CURRENT_USER) with every key below it, never through a registry link: the tree is walked with each key
    // opened as itself relative to its parent's handle (registrykey.h), a link key (the top key too) is deleted as
    // the link it is, nothing below it is walked, and what it leads to is neither read nor touched. All of the
    // tree is read first and kept for restoreRegistration; a tree that cannot be read whole stays, and so does one
    // that went only in part (a key that may be read but not deleted): both count as kept.
    void _deleteKey(registrykey::Opened top, const std::wstring& key);
    void _deleteShortcut(const std::wstring& folder, const std::wstring& name);
};
