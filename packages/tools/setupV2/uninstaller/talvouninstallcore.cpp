#include "talvouninstallcore.h"

#include "runexefile.h"
#include "setuplog.h"
#include "nofollow.h"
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

std::wstring stringValue(HKEY root, const std::wstring& key, const wchar_t* name)
{
    wchar_t value[2048] = {};
    DWORD size = sizeof(value) - sizeof(wchar_t);
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return std::wstring();
    return value;
}

// Deletes a shortcut of the product only when it points at the install folder (its target or its icon lies
// there): a shortcut of the same name that leads elsewhere (another install, something of the user's) stays.
void deleteShortcut(const std::wstring& folder, const std::wstring& name, const std::wstring& installFolder)
{
    const std::wstring file = folder + L"\\" + name + L".lnk";
    if (!entryListed(file))
        return;
    if (shortcutPointsInto(file, installFolder))
    {
        DeleteFileW(file.c_str());
        return;
    }
    setupLog(L"TalvoUninstallCore::_cleanShortcuts, keep %ls: it does not point into %ls.", file.c_str(),
             installFolder.c_str());
}

} // namespace

TalvoUninstallCore::TalvoUninstallCore(IUninstallListener* listener)
    : m_cleaner(new TalvoFileCleaner(listener)), m_checker(new TalvoRunningChecker(listener))
{
    // The registration and the shortcuts go only with the files, and before the uninstaller itself.
    m_cleaner->setBeforeRerunEntries([this] {
        _cleanRegistry();
        _cleanShortcuts();
    });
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

bool TalvoUninstallCore::prepareUninstall()
{
    const std::wstring program = modulePath();
    const wchar_t* module = program.c_str();

    GUID guid = {};
    CoCreateGuid(&guid);
    wchar_t guidText[64] = {};
    StringFromGUID2(guid, guidText, 64);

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

    const std::wstring parameters = copyParameters(m_silence, m_path);
    setupLog(L"para is %ls", visibleText(parameters).c_str());
    if (m_copyProcess)
        CloseHandle(m_copyProcess);
    m_copyProcess = startExeFile(copy, parameters, 0);
    return copied && m_copyProcess;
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

void TalvoUninstallCore::_cleanRegistry()
{
    // Each value or key goes only when it points at this install folder: those of an install elsewhere stay.
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, uninstallproduct::kRunKey, 0, KEY_ALL_ACCESS, &run) == ERROR_SUCCESS)
    {
        const std::wstring value = stringValue(HKEY_CURRENT_USER, uninstallproduct::kRunKey, uninstallproduct::kRunValue);
        if (isProgramIn(value, m_path, uninstallproduct::kClientExe))
            RegDeleteValueW(run, uninstallproduct::kRunValue);
        else if (!value.empty())
            setupLog(L"TalvoUninstallCore::_cleanRegistry, keep the Run value %ls: it does not point into %ls.",
                     value.c_str(), m_path.c_str());
        RegCloseKey(run);
    }
    const std::wstring installDir =
        stringValue(HKEY_CURRENT_USER, uninstallproduct::kProductKey, uninstallproduct::kInstallDirValue);
    if (!installDir.empty() && samePlace(unquotedPath(installDir), m_path))
        RegDeleteKeyW(HKEY_CURRENT_USER, uninstallproduct::kProductKey);
    else if (!installDir.empty())
        setupLog(L"TalvoUninstallCore::_cleanRegistry, keep the product key: its install folder is %ls.",
                 installDir.c_str());
    const std::wstring entry =
        std::wstring(uninstallproduct::kUninstallKey) + L"\\" + uninstallproduct::kRegisterName;
    const std::wstring command = stringValue(HKEY_CURRENT_USER, entry, L"UninstallString");
    if (isProgramIn(command, m_path, uninstallproduct::kUninstallExe))
        RegDeleteKeyW(HKEY_CURRENT_USER, entry.c_str());
    else if (!command.empty())
        setupLog(L"TalvoUninstallCore::_cleanRegistry, keep the uninstall entry: it runs %ls.", command.c_str());
}

void TalvoUninstallCore::_cleanShortcuts()
{
    const std::wstring desktop = shellFolder(CSIDL_DESKTOPDIRECTORY);
    if (desktop.empty())
        return;
    const bool com = SUCCEEDED(CoInitialize(nullptr));
    for (const wchar_t* name : uninstallproduct::kDesktopShortcuts)
        deleteShortcut(desktop, name, m_path);

    const std::wstring programs = shellFolder(CSIDL_PROGRAMS);
    if (!programs.empty())
    {
        const std::wstring group = programs + L"\\" + uninstallproduct::kProgramsGroup;
        for (const wchar_t* name : uninstallproduct::kProgramsShortcuts)
            deleteShortcut(group, name, m_path);
        // Removed only when empty, and never through a link (that would remove the link's target).
        DWORD attributes = GetFileAttributesW(group.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            RemoveDirectoryW(group.c_str());
        const std::wstring startMenu = shellFolder(CSIDL_STARTMENU);
        if (!startMenu.empty())
            deleteShortcut(startMenu, uninstallproduct::kStartMenuShortcut, m_path);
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
