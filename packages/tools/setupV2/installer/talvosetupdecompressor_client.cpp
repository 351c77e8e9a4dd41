// The extraction task's steps before any item is written: the running client, the processes of the version
// folder, caches and former files, and the folders of older client versions named in Launcher.xml.
#include "cdiskoutputer.h"
#include "clientdata.h"
#include "formerfiles.h"
#include "installrecord.h"
#include "nofollow.h"
#include "installedclient.h"
#include "processlookup.h"
#include "setuplog.h"
#include "setuppaths.h"
#include "xmlreader.h"
#include "talvosetupdecompressor.h"

#include <tlhelp32.h>

namespace
{
bool isDirectory(const std::wstring& path, DWORD* attributes = nullptr)
{
    DWORD a = GetFileAttributesW(path.c_str());
    if (attributes)
        *attributes = a;
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A client that can be neither asked, opened nor ended would make the quit loop spin for ever.
constexpr int kMaxQuitPasses = 10;
} // namespace

bool TalvoSetupDecompressor::_isTalvoRunning(DWORD* processId) const
{
    // Compared by place: the client may have been started through another spelling of the folder (another
    // case, 8.3 names) than the one typed.
    *processId = processRunningAt(installedclient::kClientExe, Place(m_installDir) / installedclient::kClientExe);
    return *processId != 0;
}

void TalvoSetupDecompressor::_waitForQuit()
{
    for (;;)
    {
        if (isStopRequested())
            return;
        if (m_forceQuit)
        {
            _quitAllTalvo();
            return;
        }
        Sleep(10);
    }
}

void TalvoSetupDecompressor::_quitAllTalvo()
{
    DWORD pid = 0;
    for (int pass = 0; _isTalvoRunning(&pid); ++pass)
    {
        if (pass == kMaxQuitPasses)
        {
            setupLog(L"TalvoSetupDecompressor::_quitAllTalvo, Talvo cannot be ended, give up.");
            return;
        }
        _quitTalvo(pid);
    }
}

void TalvoSetupDecompressor::_quitTalvo(DWORD processId)
{
    if (HWND window = findWindowByProcess(processId, installedclient::kMainWindowClass))
    {
        PostMessageW(window, installedclient::kQuitMessage, 0, 0);
        setupLog(L"TalvoSetupDecompressor::_quitTalvo, post message (WM_APP + 601) to Talvo for quit.");
    }
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId);
    if (!process)
    {
        setupLog(L"TalvoSetupDecompressor::_quitTalvo, OpenProcess return NULL, Talvo already quit.");
        // Give a process that cannot be opened a moment, so that the caller's passes are not spent at once.
        Sleep(installedclient::kQuitWaitMs / 10);
        return;
    }
    if (WaitForSingleObject(process, installedclient::kQuitWaitMs) == WAIT_TIMEOUT)
    {
        setupLog(
            L"TalvoSetupDecompressor::_quitTalvo, WaitForSingleObject time-out, will terminate process.");
        TerminateProcess(process, 0);
        WaitForSingleObject(process, installedclient::kQuitWaitMs);
    }
    CloseHandle(process);
}

void TalvoSetupDecompressor::_terminateVersionProcesses()
{
    if (m_installDir.empty())
        return;
    const Place versionFolder = Place(m_installDir) / installedclient::kVersion;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32W pe{};
    pe.dwSize = sizeof(pe);
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snap, &pe); more; more = Process32NextW(snap, &pe))
    {
        // An installer started from the version folder never ends itself (and then reports success).
        if (pe.th32ProcessID == self)
            continue;
        const std::wstring path = programOfProcess(pe.th32ProcessID);
        const size_t cut = path.find_last_of(L'\\');
        if (cut == std::wstring::npos || !samePlace(Place(path.substr(0, cut)), versionFolder))
            continue;
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pe.th32ProcessID);
        if (!process)
            continue;
        bool ended = TerminateProcess(process, 0) != FALSE;
        if (ended)
            WaitForSingleObject(process, installedclient::kQuitWaitMs);
        CloseHandle(process);
        setupLog(ended ? L"Terminate %s success.\n" : L"Terminate %s fail.\n", path.c_str());
    }
    CloseHandle(snap);
}

void TalvoSetupDecompressor::cleanUpFile()
{
    const std::wstring& p = m_installDir;
    // The client's data of this folder, under the key of the registered text (an earlier build's, carried over
    // to the one name's after the extraction) as well as the one name's.
    const std::vector<std::wstring> keys = dataKeysOf(p, InstallRecord::registeredFolder());
    for (const std::wstring& key : keys)
    {
        const std::wstring d = dataPathOfKey(L"setup", key);
        std::wstring path = d + L"temp";
        deleteDirectoryContents(path);
        setupLog(L"TalvoSetupCore::cleanUpFile, delete temp directory %s", path.c_str());
        path = d + L"updatefiles";
        deleteDirectoryContents(path);
        setupLog(L"TalvoSetupCore::cleanUpFile, Delete temp directory %s", path.c_str());
        path = dataPathOfKey(L"update", key);
        deleteDirectoryContents(path);
        setupLog(L"TalvoSetupCore::cleanUpFile, strUpdateCachePath=%s", path.c_str());
    }
    m_versionFolders.clear();
    // What lies in the install folder itself is the client's only where an earlier install is known; it goes
    // with the extraction's journal, so that a failed install puts it back.
    ArchiveSummary summary;
    const bool earlier = _readSummary(&summary) && CDiskOutputer::earlierInstall(summary, p);
    std::wstring path = p + L"oem.txt";
    if (earlier && entryListed(path) && isEntryItself(path, p))
        m_versionFolders.push_back(path);
    setupLog(L"TalvoSetupCore::cleanUpFile, Delete temp directory %s", path.c_str());
    for (const std::wstring& key : keys)
    {
        path = dataPathOfKey(L"setup", key) + L"ProductInfo.txt";
        DeleteFileW(path.c_str());
        setupLog(L"TalvoSetupCore::cleanUpFile, Delete temp directory %s", path.c_str());
    }
    if (!earlier)
    {
        setupLog(L"TalvoSetupCore::cleanUpFile, no earlier install is recorded in %s: nothing in it is removed.",
                 p.c_str());
        return;
    }
    _cleanSingleDirectoryFiles(p);
    setupLog(L"TalvoSetupCore::cleanUpFile, clean single directory old files.");
    _cleanOldVersionFolders(p);
    setupLog(L"TalvoSetupCore::cleanUpFile, clean old directories before install.");
}

void TalvoSetupDecompressor::_cleanSingleDirectoryFiles(const std::wstring& folder)
{
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'\\')
        base += L'\\';
    for (const wchar_t* name : g_formerFiles)
    {
        std::wstring path = base + name;
        // A link is left alone, its target untouched.
        if (entryListed(path) && isEntryItself(path, base))
            m_versionFolders.push_back(path);
    }
}

bool TalvoSetupDecompressor::_isSafeVersionPath(const std::wstring& talvoPath)
{
    // Only a non-empty path below the install folder: an empty or "." value would name the install folder
    // itself, ".." or an absolute path a folder outside it.
    if (talvoPath.empty() || talvoPath.find(L':') != std::wstring::npos || talvoPath[0] == L'\\' ||
        talvoPath[0] == L'/')
        return false;
    size_t start = 0;
    bool hasName = false;
    while (start <= talvoPath.size())
    {
        size_t end = talvoPath.find_first_of(L"\\/", start);
        if (end == std::wstring::npos)
            end = talvoPath.size();
        std::wstring component = talvoPath.substr(start, end - start);
        if (!component.empty())
        {
            if (component.find_first_not_of(L". ") == std::wstring::npos)
                return false;
            hasName = true;
        }
        start = end + 1;
    }
    return hasName;
}

std::vector<std::wstring> TalvoSetupDecompressor::_readLauncherXml(const std::wstring& folder)
{
    std::vector<std::wstring> kept;
    std::wstring base = folder;
    if (!base.empty() && base.back() == L'\\')
        base.pop_back();
    CXmlReader reader;
    if (!reader.Load(base + L"\\Launcher.xml") || !reader.FindElement(L"LauncherInfo"))
        return kept;
    reader.EnterElement();
    // _readVersionFolders
    while (reader.FindElement(L"VersionInfo"))
    {
        std::wstring value = reader.GetAttribute(reader.GetCurrentPosition(), L"talvoPath");
        if (!_isSafeVersionPath(value))
            continue;
        std::wstring candidate = base + L"\\" + value;
        if (isDirectory(candidate))
            kept.push_back(candidate);
    }
    reader.LeaveElement();
    return kept;
}

void TalvoSetupDecompressor::_cleanOldVersionFolders(const std::wstring& folder)
{
    // Set aside now and removed once the new files are in place, so that a failed install can put them back
    // (the disk writer does both). Nothing behind a link, at the folder or on the way to it, is touched.
    for (const std::wstring& path : _readLauncherXml(folder))
        if (isRealFolder(path, folder))
            m_versionFolders.push_back(path);
}
