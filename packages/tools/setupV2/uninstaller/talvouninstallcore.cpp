#include "talvouninstallcore.h"

#include "installrecord.h"
#include "processlookup.h"
#include "runexefile.h"
#include "setuplog.h"
#include "nofollow.h"
#include "registrykey.h"
#include "setuppaths.h"
#include "shortcutfile.h"
#include "talvorunningchecker.h"
#include "uninstallproduct.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

namespace
{

std::wstring shellFolder(int csidl)
{
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list)
        return std::wstring();
    wchar_t path[MAX_PATH] = {};
    BOOL found = SHGetPathFromIDListW(list, path);
    CoTaskMemFree(list);
    return found ? std::wstring(path) : std::wstring();
}

// Whether `path` is exactly the program `name` directly in `folder`.
bool isProgramIn(const std::wstring& path, const std::wstring& folder, const wchar_t* name)
{
    const std::wstring value = unquotedPath(path);
    return value.size() >= 3 && value[1] == L':' && samePlace(value, folder + name);
}

// The product's uninstall entry, below HKEY_CURRENT_USER.
std::wstring uninstallEntry()
{
    return std::wstring(uninstallproduct::kUninstallKey) + L"\\" + uninstallproduct::kRegisterName;
}

// The bytes of a small file; false when it cannot be read.
bool readBytes(const std::wstring& path, std::string* bytes)
{
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char buffer[4096];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof(buffer), &got, nullptr) != FALSE) && got)
        bytes->append(buffer, got);
    CloseHandle(file);
    return ok;
}

// The copies lock, held from the clean-up of the copies folder until the fresh copy runs; released by the
// destructor.
class CopiesLock
{
public:
    CopiesLock() = default;
    CopiesLock(const CopiesLock&) = delete;
    CopiesLock& operator=(const CopiesLock&) = delete;
    ~CopiesLock()
    {
        if (m_taken)
            ReleaseMutex(m_mutex);
        if (m_mutex)
            CloseHandle(m_mutex);
    }
    // False when another start holds it for longer than `ms` (or it cannot be made).
    bool take(DWORD ms)
    {
        m_mutex = CreateMutexW(nullptr, FALSE, TalvoUninstallCore::kCopiesLockName);
        if (!m_mutex)
            return false;
        DWORD waited = WaitForSingleObject(m_mutex, 0);
        if (waited == WAIT_TIMEOUT)
        {
            setupLog(L"TalvoUninstallCore::prepareUninstall, another uninstaller is making its copy: waiting for "
                     L"it.");
            waited = WaitForSingleObject(m_mutex, ms);
        }
        // A start ended while it held the lock leaves it abandoned, and then this one has it.
        m_taken = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        return m_taken;
    }

private:
    HANDLE m_mutex = nullptr;
    bool m_taken = false;
};

bool writeNewFile(const std::wstring& path, const std::string& bytes)
{
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

} // namespace

TalvoUninstallCore::TalvoUninstallCore(IUninstallListener* listener)
    : m_cleaner(new TalvoFileCleaner(listener)), m_checker(new TalvoRunningChecker(listener))
{
}

TalvoUninstallCore::~TalvoUninstallCore()
{
    if (m_copyProcess)
        CloseHandle(m_copyProcess);
    m_checker->stop();
    delete m_checker;
    m_cleaner->stop();
    delete m_cleaner;
}

void TalvoUninstallCore::setPath(const std::wstring& path)
{
    setupLog(L"TalvoUninstallCore::setPath, path is %ls", visibleText(path).c_str());
    m_path = path;
    if (m_path.empty() || m_path.back() != L'\\')
        m_path += L'\\';
}

void TalvoUninstallCore::setSilence(bool silence)
{
    m_silence = silence;
    if (silence)
    {
        m_checker->setListener(nullptr);
        m_cleaner->setListener(nullptr);
    }
}

void TalvoUninstallCore::startCheck()
{
    m_checker->start(m_path);
}

void TalvoUninstallCore::startClean(bool onThread)
{
    m_cleaner->setPath(m_path);
    m_cleaner->launch(onThread);
}

std::wstring TalvoUninstallCore::copyParameters(bool silence, const std::wstring& installFolder)
{
    std::wstring folder = installFolder;
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return std::wstring(silence ? L"-silencedelete" : L"-delete") + L" -path \"" + folder + L"\"";
}

TalvoUninstallCore::CopyStart TalvoUninstallCore::prepareUninstall()
{
    const std::wstring program = modulePath();
    const wchar_t* module = program.c_str();

    GUID guid = {};
    CoCreateGuid(&guid);
    wchar_t guidText[64] = {};
    StringFromGUID2(guid, guidText, 64);

    // Another start between its clean-up and the start of its copy holds the lock: its fresh folder and copy
    // are not yet in use, and a clean-up now would take them.
    CopiesLock lock;
    if (!lock.take(m_copiesLockWaitMs))
    {
        setupLog(L"TalvoUninstallCore::prepareUninstall, another uninstaller has kept the copies folder for %d "
                 L"ms: nothing is done.",
                 int(m_copiesLockWaitMs));
        return CopyStart::Busy;
    }
    // Copies left by earlier runs go first; one still running cannot be deleted and stays.
    const std::wstring copyRoot = getAppDataPath() + L"setup\\uninstall\\";
    deleteDirectoryContents(copyRoot);
    m_copyFolder = copyRoot + guidText;
    SHCreateDirectoryExW(nullptr, m_copyFolder.c_str(), nullptr);

    const std::wstring copy = m_copyFolder + L"\\uninstall.exe";
    bool copied = CopyFileW(module, copy.c_str(), FALSE) != FALSE;
    if (!copied)
        setupLog(L"TalvoUninstallCore::prepareUninstall, copy file fail dest file is %ls, last error is %d",
                 copy.c_str(), int(GetLastError()));
    // A copy cut short (a full drive) is never started: it is checked against the program before it runs.
    WIN32_FILE_ATTRIBUTE_DATA own = {}, made = {};
    if (copied && !(GetFileAttributesExW(module, GetFileExInfoStandard, &own) &&
                    GetFileAttributesExW(copy.c_str(), GetFileExInfoStandard, &made) &&
                    own.nFileSizeLow == made.nFileSizeLow && own.nFileSizeHigh == made.nFileSizeHigh))
    {
        setupLog(L"TalvoUninstallCore::prepareUninstall, the copy %ls is not the whole program.",
                 copy.c_str());
        copied = false;
    }
    if (m_copyProcess)
        CloseHandle(m_copyProcess);
    m_copyProcess = nullptr;
    if (!copied)
    {
        DeleteFileW(copy.c_str());
        return CopyStart::Failed;
    }

    const std::wstring parameters = copyParameters(m_silence, m_path);
    setupLog(L"para is %ls", visibleText(parameters).c_str());
    m_copyProcess = startExeFile(copy, parameters, 0);
    // The lock goes once the copy runs: from then on its program is in use and no clean-up can take it.
    return m_copyProcess ? CopyStart::Started : CopyStart::Failed;
}

int TalvoUninstallCore::waitForCopy(unsigned long ms, int unfinished)
{
    if (!m_copyProcess)
        return unfinished;
    DWORD code = 0;
    if (WaitForSingleObject(m_copyProcess, ms) == WAIT_OBJECT_0 && GetExitCodeProcess(m_copyProcess, &code))
        return int(code);
    setupLog(L"TalvoUninstallCore::waitForCopy, the copy has not ended after %d ms.", int(ms));
    return unfinished;
}

namespace
{

// Opens the key `name` below `parent` as itself for reading and deleting; one that may be read but not deleted
// is opened for reading (its deletion then fails, and it stays).
registrykey::Opened openForRemoval(HKEY parent, const std::wstring& name)
{
    registrykey::Opened opened = registrykey::openKeyAsItself(parent, name, KEY_READ | DELETE);
    if (opened.status == ERROR_ACCESS_DENIED)
        opened = registrykey::openKeyAsItself(parent, name, KEY_READ);
    return opened;
}

} // namespace

void TalvoUninstallCore::_cleanRegistry()
{
    // Each value or key goes only when it points at this install folder: those of an install elsewhere stay.
    // The Run key is opened as itself: a value is never read or deleted through a link.
    const registrykey::Opened run = registrykey::openKeyAsItself(HKEY_CURRENT_USER, uninstallproduct::kRunKey,
                                                                 KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (run.ok() && run.link)
        setupLog(L"TalvoUninstallCore::_cleanRegistry, keep the Run value: the Run key is a registry link.");
    else if (run.ok())
    {
        const std::wstring value = registrykey::stringValue(run.key.get(), std::wstring(), uninstallproduct::kRunValue);
        if (isProgramIn(value, m_path, uninstallproduct::kClientExe))
        {
            SavedValue saved{uninstallproduct::kRunKey, uninstallproduct::kRunValue, REG_SZ, {}};
            DWORD size = 0;
            if (RegQueryValueExW(run.key.get(), uninstallproduct::kRunValue, nullptr, &saved.type, nullptr, &size) ==
                ERROR_SUCCESS)
            {
                saved.data.resize(size);
                RegQueryValueExW(run.key.get(), uninstallproduct::kRunValue, nullptr, &saved.type, saved.data.data(),
                                 &size);
                saved.data.resize(size);
            }
            if (RegDeleteValueW(run.key.get(), uninstallproduct::kRunValue) == ERROR_SUCCESS)
                m_removedValues.push_back(saved);
        }
        else if (!value.empty())
            setupLog(L"TalvoUninstallCore::_cleanRegistry, keep the Run value %ls: it does not point into %ls.",
                     value.c_str(), m_path.c_str());
    }
    // Both keys are read as themselves, each through the one handle it is then deleted through. A link standing at
    // either key's own name is this product's name taken by another program: it goes as the link it is (the key it
    // leads to is never read, written or deleted). A key below a link on the way reads as absent and stays: that
    // link is not this product's.
    const std::wstring& folder = m_path;
    _removeOwnKey(uninstallproduct::kProductKey, uninstallproduct::kInstallDirValue,
                  [&folder](const std::wstring& installDir) {
                      if (!installDir.empty() && samePlace(unquotedPath(installDir), folder))
                          return true;
                      if (!installDir.empty())
                          setupLog(L"TalvoUninstallCore::_cleanRegistry, keep the product key: its install folder is "
                                   L"%ls.",
                                   installDir.c_str());
                      return false;
                  });
    _removeOwnKey(uninstallEntry(), L"UninstallString", [&folder](const std::wstring& command) {
        if (isProgramIn(command, folder, uninstallproduct::kUninstallExe))
            return true;
        if (!command.empty())
            setupLog(L"TalvoUninstallCore::_cleanRegistry, keep the uninstall entry: it runs %ls.", command.c_str());
        return false;
    });
}

void TalvoUninstallCore::_removeOwnKey(const std::wstring& path, const wchar_t* value,
                                       const std::function<bool(const std::wstring&)>& namesInstall)
{
    registrykey::Opened key = openForRemoval(HKEY_CURRENT_USER, path);
    if (key.status == ERROR_CANT_ACCESS_FILE)
        setupLog(L"TalvoUninstallCore::_cleanRegistry, %ls is not read: its path passes through a registry link.",
                 path.c_str());
    if (key.ok() && (key.link || namesInstall(registrykey::stringValue(key.key.get(), std::wstring(), value))))
        _deleteKey(std::move(key), path);
}

void TalvoUninstallCore::_keep(const std::wstring& what)
{
    m_registrationKept += (m_registrationKept.empty() ? L"" : L", ") + what;
}

void TalvoUninstallCore::_deleteKey(registrykey::Opened top, const std::wstring& key)
{
    // The key goes with its subkeys (the client keeps its settings below the product key), each read and kept
    // first, parents before their subkeys, so that restoreRegistration can put the tree back as it was. Every
    // key is opened as itself, relative to its parent's handle: a link below the product key (which any program
    // of the user can place there) is read, kept and deleted as the link it is, and the key it leads to (another
    // program's, or one of the machine's that only an elevated uninstaller could delete) is never opened.
    struct OpenKey
    {
        registrykey::Key handle;
        std::wstring path;
        bool link;
    };
    std::vector<OpenKey> tree;
    std::vector<SavedKey> saved;
    tree.push_back({std::move(top.key), key, top.link});
    bool whole = true;
    for (size_t at = 0; whole && at < tree.size(); ++at)
    {
        // Read breadth first: the tree's keys are appended as they are found, so each parent comes before its
        // subkeys.
        const HKEY handle = tree[at].handle.get();
        SavedKey kept;
        kept.path = tree[at].path;
        kept.link = tree[at].link;
        DWORD longestSubkey = 0, longestName = 0, longestData = 0;
        if (RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, &longestSubkey, nullptr, nullptr,
                             &longestName, &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        {
            whole = false;
            break;
        }
        for (DWORD index = 0;; ++index)
        {
            std::wstring name(longestName + 1, L'\0');
            DWORD nameLength = longestName + 1;
            SavedValue value{kept.path, std::wstring(), REG_NONE, std::vector<unsigned char>(longestData)};
            DWORD size = longestData;
            const LSTATUS read = RegEnumValueW(handle, index, name.data(), &nameLength, nullptr, &value.type,
                                               value.data.data(), &size);
            if (read == ERROR_NO_MORE_ITEMS)
                break;
            if (read != ERROR_SUCCESS)
            {
                whole = false;
                break;
            }
            value.name.assign(name.c_str(), nameLength);
            value.data.resize(size);
            kept.values.push_back(value);
        }
        // Nothing below a link is walked: its subkeys are those of the key it leads to.
        for (DWORD index = 0; whole && !kept.link; ++index)
        {
            std::wstring name(longestSubkey + 1, L'\0');
            DWORD nameLength = longestSubkey + 1;
            const LSTATUS read =
                RegEnumKeyExW(handle, index, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr);
            if (read == ERROR_NO_MORE_ITEMS)
                break;
            name.resize(nameLength);
            registrykey::Opened subkey = read == ERROR_SUCCESS ? openForRemoval(handle, name) : registrykey::Opened();
            if (!subkey.ok())
            {
                whole = false;
                break;
            }
            tree.push_back({std::move(subkey.key), kept.path + L"\\" + name, subkey.link});
        }
        saved.push_back(kept);
    }
    if (!whole)
    {
        setupLog(L"TalvoUninstallCore::_cleanRegistry, keep %ls: not all of it can be read.", key.c_str());
        _keep(key);
        return;
    }
    // Subkeys before their parents: the reverse of the order they were found in. A key deleted only in part (one
    // that cannot go, or a subkey added meanwhile) is put back whole with the rest, and counts as kept.
    bool gone = true;
    for (auto it = tree.rbegin(); it != tree.rend(); ++it)
    {
        const LSTATUS deleted = registrykey::deleteOpenKey(it->handle.get());
        gone = gone && deleted == ERROR_SUCCESS;
        if (deleted != ERROR_SUCCESS)
            setupLog(L"TalvoUninstallCore::_cleanRegistry, cannot delete %ls, error is %d", it->path.c_str(),
                     int(deleted));
        else if (it->link)
            setupLog(L"TalvoUninstallCore::_cleanRegistry, deleted the registry link %ls (not what it leads to).",
                     it->path.c_str());
    }
    m_removedKeys.insert(m_removedKeys.end(), saved.begin(), saved.end());
    if (!gone)
        _keep(key);
}

// Deletes a shortcut of the product only when it points at the install folder (its target or its icon lies
// there): a shortcut of the same name that leads elsewhere (another install, something of the user's) stays.
void TalvoUninstallCore::_deleteShortcut(const std::wstring& folder, const std::wstring& name)
{
    const std::wstring file = folder + L"\\" + name + L".lnk";
    if (!entryListed(file))
        return;
    if (!shortcutPointsInto(file, m_path))
    {
        setupLog(L"TalvoUninstallCore::_cleanShortcuts, keep %ls: it does not point into %ls.", file.c_str(),
                 m_path.c_str());
        return;
    }
    // Only a shortcut whose bytes are kept can be put back after an incomplete run.
    // It stays, and the run is incomplete: a later run removes it.
    SavedFile saved{file, std::string()};
    if (!readBytes(file, &saved.bytes))
    {
        setupLog(L"TalvoUninstallCore::_cleanShortcuts, keep %ls: it cannot be read, last error is %d",
                 file.c_str(), int(GetLastError()));
        _keep(file);
        return;
    }
    if (DeleteFileW(file.c_str()))
        m_removedShortcuts.push_back(saved);
}

void TalvoUninstallCore::removeRegistration()
{
    _cleanRegistry();
    _cleanShortcuts();
}

void TalvoUninstallCore::restoreRegistration()
{
    if (m_removedKeys.empty() && m_removedValues.empty() && m_removedShortcuts.empty())
        return;
    // The tree is put back parent by parent (they were kept parents first), each key made or opened as itself
    // relative to its parent's handle, a link made as a link; its values are written through the handle of the
    // key made, never through a name. Where a key on the way, or the key itself, is a link it was not (another
    // program made one meanwhile), nothing is written there or below it.
    for (const SavedKey& key : m_removedKeys)
    {
        const registrykey::Opened made = registrykey::createKeyAsItself(
            HKEY_CURRENT_USER, key.path, key.link ? REG_OPTION_CREATE_LINK : 0, KEY_WRITE);
        LSTATUS status = made.status;
        if (status == ERROR_CANT_ACCESS_FILE)
            setupLog(L"TalvoUninstallCore::restoreRegistration, not put back %ls: a key on its way is now a registry "
                     L"link.",
                     key.path.c_str());
        else if (made.ok() && made.link && !key.link)
        {
            setupLog(L"TalvoUninstallCore::restoreRegistration, not put back %ls: it is now a registry link.",
                     key.path.c_str());
            status = ERROR_CANT_ACCESS_FILE;
        }
        else if (made.ok() && key.link && !made.made)
            status = ERROR_ALREADY_EXISTS;
        for (const SavedValue& value : key.values)
            if (status == ERROR_SUCCESS)
                status = RegSetValueExW(made.key.get(), value.name.c_str(), 0, value.type, value.data.data(),
                                        DWORD(value.data.size()));
        if (status != ERROR_SUCCESS && status != ERROR_CANT_ACCESS_FILE)
            setupLog(L"TalvoUninstallCore::restoreRegistration, cannot put back %ls, error is %d", key.path.c_str(),
                     int(status));
    }
    for (const SavedValue& value : m_removedValues)
    {
        const registrykey::Opened made =
            registrykey::createKeyAsItself(HKEY_CURRENT_USER, value.key, 0, KEY_SET_VALUE);
        LSTATUS status = made.ok() && made.link ? ERROR_CANT_ACCESS_FILE : made.status;
        if (status == ERROR_SUCCESS)
            status = RegSetValueExW(made.key.get(), value.name.c_str(), 0, value.type, value.data.data(),
                                    DWORD(value.data.size()));
        if (status != ERROR_SUCCESS)
            setupLog(L"TalvoUninstallCore::restoreRegistration, cannot put back %ls\\%ls, error is %d",
                     value.key.c_str(), value.name.c_str(), int(status));
    }
    for (const std::wstring& folder : m_removedFolders)
        CreateDirectoryW(folder.c_str(), nullptr);
    for (const SavedFile& shortcut : m_removedShortcuts)
        if (!writeNewFile(shortcut.path, shortcut.bytes))
            setupLog(L"TalvoUninstallCore::restoreRegistration, cannot put back %ls, last error is %d",
                     shortcut.path.c_str(), int(GetLastError()));
    setupLog(
        L"TalvoUninstallCore::restoreRegistration, the registry entries and shortcuts of %ls are back: the "
        L"uninstaller or its record is left.",
        m_path.c_str());
    m_removedKeys.clear();
    m_removedValues.clear();
    m_removedFolders.clear();
    m_removedShortcuts.clear();
}

void TalvoUninstallCore::finishRemoval()
{
    m_cleaner->finishRemoval();
}

std::wstring TalvoUninstallCore::remainsOfInstall() const
{
    std::wstring left;
    auto add = [&left](const std::wstring& what) { left += (left.empty() ? L"" : L", ") + what; };
    for (const std::wstring& file : {InstallRecord::pathIn(m_path), m_path + uninstallproduct::kUninstallExe})
        if (entryListed(file))
            add(file);
    for (const std::wstring& key : keysNamingFolder())
        add(key == uninstallproduct::kProductKey ? L"the product key" : L"the uninstall entry");
    if (!m_registrationKept.empty())
        add(m_registrationKept);
    return left;
}

std::vector<std::wstring> TalvoUninstallCore::keysNamingFolder() const
{
    std::vector<std::wstring> keys;
    const std::wstring installDir = registrykey::stringValue(HKEY_CURRENT_USER, uninstallproduct::kProductKey,
                                                             uninstallproduct::kInstallDirValue);
    if (!installDir.empty() && samePlace(unquotedPath(installDir), m_path))
        keys.push_back(uninstallproduct::kProductKey);
    const std::wstring entry = uninstallEntry();
    if (isProgramIn(registrykey::stringValue(HKEY_CURRENT_USER, entry, L"UninstallString"), m_path,
                    uninstallproduct::kUninstallExe))
        keys.push_back(entry);
    return keys;
}

void TalvoUninstallCore::_cleanShortcuts()
{
    const std::wstring desktop = shellFolder(CSIDL_DESKTOPDIRECTORY);
    if (desktop.empty())
        return;
    const bool com = SUCCEEDED(CoInitialize(nullptr));
    for (const wchar_t* name : uninstallproduct::kDesktopShortcuts)
        _deleteShortcut(desktop, name);

    const std::wstring programs = shellFolder(CSIDL_PROGRAMS);
    if (!programs.empty())
    {
        const std::wstring group = programs + L"\\" + uninstallproduct::kProgramsGroup;
        for (const wchar_t* name : uninstallproduct::kProgramsShortcuts)
            _deleteShortcut(group, name);
        // Removed only when empty, and never through a link (that would remove the link's target).
        DWORD attributes = GetFileAttributesW(group.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            RemoveDirectoryW(group.c_str()))
            m_removedFolders.push_back(group);
        const std::wstring startMenu = shellFolder(CSIDL_STARTMENU);
        if (!startMenu.empty())
            _deleteShortcut(startMenu, uninstallproduct::kStartMenuShortcut);
    }
    if (com)
        CoUninitialize();
}

void TalvoUninstallCore::stopWorkers()
{
    m_checker->stop();
    m_cleaner->stop();
}

TalvoFileCleaner::Outcome TalvoUninstallCore::cleanOutcome() const
{
    return m_cleaner->outcome();
}

TalvoInstallFolderGuard::Verdict TalvoUninstallCore::cleanVerdict() const
{
    return m_cleaner->verdict();
}
