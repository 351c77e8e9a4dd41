#include "talvofilecleaner.h"

#include "clientdata.h"
#include "installrecord.h"
#include "iuninstalllistener.h"
#include "movedaside.h"
#include "nofollow.h"
#include "processlookup.h"
#include "runexefile.h"
#include "setuplog.h"
#include "setuppaths.h"
#include "systemfolders.h"
#include "talvoinstallfolderguard.h"
#include "talvorunningchecker.h"
#include "uninstallproduct.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwchar>
#include <string>

namespace
{

// Written only by the one delete thread of a process.
int g_progressCounter = 0;

// The program of the process that started this one; empty when it has ended or cannot be read.
std::wstring parentProgram()
{
    const DWORD parent = parentProcessId();
    return parent ? programOfProcess(parent) : std::wstring();
}

std::wstring joinPath(const std::wstring& folder, const std::wstring& name)
{
    return (!folder.empty() && folder.back() == L'\\') ? folder + name : folder + L'\\' + name;
}

// Whether a file could be deleted now: it is not read-only, and no program holds it open without letting it
// be deleted.
bool deletableNow(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    HANDLE handle =
        CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

} // namespace

void TalvoFileCleaner::setPath(const std::wstring& installFolder)
{
    if (installFolder.empty())
    {
        setupLog(L"TalvoFileCleaner::setPath, path is empty.");
        return;
    }
    setupLog(L"TalvoFileCleaner::setPath, path is %ls.", visibleText(installFolder).c_str());
    m_path = installFolder;
}

int TalvoFileCleaner::progressCount()
{
    return g_progressCounter;
}

void TalvoFileCleaner::execute()
{
    setupLog(L"TalvoFileCleaner::execute begin.");
    _setWorkDirectory();
    if (m_path.empty())
    {
        // Nothing to delete, and nothing of the copy's own folder may be run in its place.
        setupLog(L"Exception case.");
        return;
    }
    productfolder::Ownership ownership = productfolder::NotTheProduct;
    // The folder's one name is made here, once: the guard judges that place, and everything below reads and
    // deletes there alone, never at another folder the path as given might name.
    m_place = Place(m_path);
    m_verdict = TalvoInstallFolderGuard::check(m_path, m_place, &ownership);
    if (m_verdict != TalvoInstallFolderGuard::Allowed)
    {
        setupLog(L"TalvoFileCleaner::execute, refuse to delete %ls: %ls.", visibleText(m_path).c_str(),
                 TalvoInstallFolderGuard::reasonText(m_verdict));
        m_outcome = Refused;
        if (m_listener)
            m_listener->onFinished();
        return;
    }

    m_path = m_place.folderText();
    m_uninstaller = m_place / uninstallproduct::kUninstallExe;
    m_recordFile = m_place / InstallRecord::kFileName;
    InstallRecord record;
    const bool recorded = record.load(m_place);
    // Without its record (a damaged install, a folder a run of the installer left half-made) everything the folder
    // holds is the client's own, as the guard has just seen: all of it goes, and the uninstall is complete only
    // when the folder is gone. Nothing above it is known to be the installer's. (A record that went since the
    // guard read it leaves only the payload's own names to go.)
    const bool allTheClients = ownership == productfolder::Damaged || ownership == productfolder::HalfMade;
    // A folder holding a known folder of the system (Documents redirected into it, say) is never deleted whole.
    m_wholeTree = (recorded ? record.createdFolder : allTheClients) && !holdsKnownFolder(m_place);
    m_madeParents = recorded && record.createdFolder ? record.madeParents : 0;
    if (!recorded)
    {
        setupLog(L"TalvoFileCleaner::execute, %ls holds no install record, and nothing but the client's own "
                 L"files: all of it is deleted.",
                 visibleText(m_path).c_str());
        record = InstallRecord();
        for (const std::wstring& file : TalvoInstallFolderGuard::payloadFiles())
            record.addFile(file);
    }
    m_recorded.clear();
    m_recordedPlaces.clear();
    if (!m_wholeTree)
        for (const std::wstring& file : record.files)
        {
            m_recorded.push_back(joinPath(m_path, file));
            m_recordedPlaces.push_back(m_place / file);
        }
    std::vector<std::wstring> installed;
    for (const std::wstring& file : record.files)
        installed.push_back(joinPath(m_path, file));

    _notifyProgress(m_path + L"UnInstall.exe");
    _startInstallstat();
    _startTalvoRun();
    _killProcessesInDirectory();

    setupLog(L"Begin delete files, directory is %ls", m_path.c_str());
    m_failures = 0;
    _deleteJournalCopies(installed);
    if (m_wholeTree)
        _deleteDirectory(m_path);
    else
        _deleteRecordedFiles();
    if (_onlyRerunEntriesLeft())
    {
        // The uninstaller and its record go only after what registers the install (finishRemoval).
        setupLog(L"End delete files.");
        m_outcome = Emptied;
        if (m_listener)
            m_listener->onFinished();
        return;
    }
    // The uninstall entry and the shortcuts stay as well: the user can run the uninstall again.
    _logKeptRerunEntries(L"not everything could be deleted");
    ++m_failures;
    setupLog(L"End delete files.");
    _removeFolder();
    if (m_listener)
        m_listener->onFinished();
}

void TalvoFileCleaner::finishRemoval()
{
    if (m_outcome != Emptied)
        return;
    _deleteRerunEntries();
    _removeFolder();
}

void TalvoFileCleaner::_removeFolder()
{
    DWORD error = 0;
    // A known folder of the system, or a folder holding one, stays whatever the record says.
    RemoveResult removed = holdsKnownFolder(m_place) ? RemoveResult::Failed : removeEntry(m_place, m_place, &error);
    if (removed == RemoveResult::Removed)
    {
        _removeMadeParents();
        m_outcome = Removed;
    }
    else if (!m_wholeTree && m_failures == 0)
    {
        // The folder held other things before the install, and they stay: everything installed is gone.
        setupLog(L"TalvoFileCleaner::execute, %ls stays: it holds things the installer did not put there.",
                 m_path.c_str());
        m_outcome = Removed;
    }
    else
    {
        setupLog(L"RemoveDirectory %ls fail, last error is %d", m_path.c_str(),
                 removed == RemoveResult::KeptLink ? int(ERROR_CANT_ACCESS_FILE) : int(error));
        m_outcome = Incomplete;
    }
}

void TalvoFileCleaner::_setWorkDirectory()
{
    std::wstring folder = modulePath();
    size_t slash = folder.find_last_of(L'\\');
    if (slash != std::wstring::npos)
        SetCurrentDirectoryW(folder.substr(0, slash).c_str());
}

int TalvoFileCleaner::_readProductInfo(const std::wstring& file)
{
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 1;
    char mark[3];
    DWORD got = 0;
    ReadFile(handle, mark, sizeof(mark), &got, nullptr);
    char line[1024] = {};
    got = 0;
    ReadFile(handle, line, 1023, &got, nullptr);
    CloseHandle(handle);

    std::string first(line, got);
    size_t feed = first.find('\n');
    if (feed != std::string::npos)
        first.resize(feed + 1);
    std::wstring text;
    int length = MultiByteToWideChar(CP_UTF8, 0, first.data(), int(first.size()), nullptr, 0);
    if (length > 0)
    {
        text.resize(size_t(length));
        MultiByteToWideChar(CP_UTF8, 0, first.data(), int(first.size()), text.data(), length);
    }
    size_t equals = text.find(L'=');
    if (equals == std::wstring::npos)
        return 1;
    int number = _wtoi(text.c_str() + equals + 1);
    return number == 0 ? 1 : number;
}

void TalvoFileCleaner::_startInstallstat()
{
    // The client's file, under the key it computes from the registered text.
    int count = _readProductInfo(dataPathOfKey(L"setup", dataKeysOf(m_path, InstallRecord::registeredFolder()).front()) +
                                 uninstallproduct::kProductInfoFile);
    std::wstring program = m_path + uninstallproduct::kVersion + L"\\" + uninstallproduct::kInstallStatExe;
    std::wstring parameters =
        L"\"|" + std::wstring(uninstallproduct::kVersion) + L"|" + std::to_wstring(count) + L"|u|\"";
    _notifyProgress(program);
    runExeFile(program, parameters, true, 0);
    setupLog(L"TalvoFileCleaner::_startInstallstat, path is %ls, parameter is %ls", program.c_str(),
             parameters.c_str());
}

void TalvoFileCleaner::_startTalvoRun()
{
    std::wstring program = m_path + uninstallproduct::kVersion + L"\\" + uninstallproduct::kRegisterExe;
    const std::wstring parameters = L"-unreg";
    _notifyProgress(program);
    runExeFile(program, parameters, true, 0);
    setupLog(L"TalvoFileCleaner::_startTalvoRun, path is %ls, parameter is %ls", program.c_str(),
             parameters.c_str());
}

void TalvoFileCleaner::_killProcessesInDirectory()
{
    HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (processes == INVALID_HANDLE_VALUE)
        return;
    const DWORD self = GetCurrentProcessId();
    PROCESSENTRY32W process = {};
    process.dwSize = sizeof(process);
    const DWORD parent = parentProcessId();
    for (BOOL more = Process32FirstW(processes, &process); more; more = Process32NextW(processes, &process))
    {
        // This process is never ended by itself: a copy started from the install folder would otherwise end
        // its own deletion and report it as done. Nor is the process that started it, which may be the
        // uninstaller waiting for this copy's outcome.
        if (process.th32ProcessID == self || (parent && process.th32ProcessID == parent))
            continue;
        // Anywhere below the install folder: a program of the version folder (one the finish page started, say)
        // keeps its files as one directly in the folder does.
        const Place program(programOfProcess(process.th32ProcessID));
        if (!isPathBelow(program, m_place))
            continue;
        // In a folder that held other programs before the install, only the installed ones are ended: the
        // recorded files and what runs from the client's version folder, which goes as a whole.
        if (!m_wholeTree)
        {
            bool installed = isPathBelow(program, m_place / uninstallproduct::kVersion);
            for (const Place& file : m_recordedPlaces)
                installed = installed || samePlace(file, program);
            if (!installed)
                continue;
        }
        HANDLE handle = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, process.th32ProcessID);
        if (!handle)
            continue;
        if (WaitForSingleObject(handle, 500) == WAIT_TIMEOUT)
            TerminateProcess(handle, 0);
        CloseHandle(handle);
    }
    CloseHandle(processes);
}

void TalvoFileCleaner::_deleteDirectory(const std::wstring& folder)
{
    if (folder.empty())
    {
        setupLog(L"TalvoFileCleaner::_deleteDirectory, directory is empty.");
        return;
    }
    // Checked again right before it is entered: a folder swapped for a link meanwhile is not followed.
    if (!isRealFolder(Place(folder), m_place))
    {
        setupLog(L"keep link %ls, its target is not touched", folder.c_str());
        return;
    }
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW(joinPath(folder, L"*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = joinPath(folder, name);
        if (_isRerunEntry(path))
            continue;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        {
            _deleteDirectory(path);
            removeEntry(Place(path), m_place);
        }
        else
        {
            _deleteEntry(path);
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

void TalvoFileCleaner::_deleteEntry(const std::wstring& path)
{
    DWORD error = 0;
    switch (removeEntry(Place(path), m_place, &error))
    {
    case RemoveResult::Removed:
        setupLog(L"delete file %ls success", path.c_str());
        break;
    case RemoveResult::KeptLink:
        setupLog(L"keep link %ls, its target is not touched", path.c_str());
        ++m_failures;
        break;
    case RemoveResult::Failed:
        setupLog(L"delete file %ls fail, last error is %d", path.c_str(), int(error));
        ++m_failures;
        break;
    }
    _notifyProgress(path);
}

void TalvoFileCleaner::_deleteRecordedFiles()
{
    setupLog(L"TalvoFileCleaner::_deleteRecordedFiles, the folder held other things before the install: only "
             L"the %d recorded files and the version folder are deleted.",
             int(m_recorded.size()));
    for (const std::wstring& path : m_recorded)
        if (!_isRerunEntry(path) && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            _deleteEntry(path);
    const Place version = m_place / uninstallproduct::kVersion;
    if (isRealFolder(version, m_place) && !holdsKnownFolder(version))
    {
        _deleteDirectory(version.name());
        removeEntry(version, m_place);
    }
    // Folders of recorded files go only when nothing else is left in them, deepest first.
    for (auto file = m_recorded.rbegin(); file != m_recorded.rend(); ++file)
    {
        std::wstring folder = *file;
        for (size_t cut = folder.find_last_of(L'\\'); cut != std::wstring::npos && cut + 1 > m_path.size();
             cut = folder.find_last_of(L'\\'))
        {
            folder.resize(cut);
            _removeIfEmpty(folder);
        }
    }
}

void TalvoFileCleaner::_deleteJournalCopies(const std::vector<std::wstring>& files)
{
    // The installed files and the folders on their way below the install folder (a reinstall sets a whole
    // version folder aside).
    std::vector<std::wstring> entries;
    for (const std::wstring& file : files)
    {
        entries.push_back(file);
        for (std::wstring folder = file.substr(0, file.find_last_of(L'\\')); isPathBelow(Place(folder), m_place);
             folder = folder.substr(0, folder.find_last_of(L'\\')))
            if (std::find(entries.begin(), entries.end(), folder) == entries.end())
                entries.push_back(folder);
    }
    for (const std::wstring& file : entries)
    {
        const std::wstring prefix = file + L".~setup";
        const std::wstring folder = file.substr(0, file.find_last_of(L'\\') + 1);
        const std::wstring stem = prefix.substr(folder.size());
        WIN32_FIND_DATAW entry = {};
        HANDLE find = FindFirstFileW((prefix + L"*").c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        std::vector<std::wstring> copies;
        do
        {
            // Matched by the long name only (a pattern also matches short names), and only the journal's names.
            const std::wstring name = entry.cFileName;
            if (name.size() > stem.size() && sameNameIgnoringCase(name.substr(0, stem.size()), stem) &&
                InstallRecord::isJournalName(name))
                copies.push_back(folder + name);
        } while (FindNextFileW(find, &entry));
        FindClose(find);
        for (const std::wstring& path : copies)
        {
            // A folder set aside goes with all it holds (never entered when it is a link).
            const Place place(path);
            if (isRealFolder(place, m_place))
                deleteDirectoryContents(place.name(), m_place.name(), true);
            DWORD error = 0;
            if (removeEntry(place, m_place, &error, true) == RemoveResult::Removed)
                setupLog(L"delete file %ls success", path.c_str());
            else
            {
                setupLog(L"delete file %ls fail, last error is %d", path.c_str(), int(error));
                ++m_failures;
            }
            _notifyProgress(path);
        }
    }
}

bool TalvoFileCleaner::_isRerunEntry(const std::wstring& path) const
{
    // Only a path ending in one of the two names can be one; that one is compared by its place.
    for (const Place* entry : {&m_uninstaller, &m_recordFile})
    {
        const std::wstring& name = entry->name();
        const std::wstring last = name.substr(name.find_last_of(L'\\') + 1);
        if (!entry->empty() && path.size() >= last.size() &&
            sameNameIgnoringCase(path.substr(path.size() - last.size()), last) && samePlace(Place(path), *entry))
            return true;
    }
    return false;
}

void TalvoFileCleaner::_logKeptRerunEntries(const wchar_t* why) const
{
    for (const std::wstring& path :
         {joinPath(m_path, uninstallproduct::kUninstallExe), InstallRecord::pathIn(m_path)})
        if (entryListed(path))
            setupLog(L"TalvoFileCleaner::execute, keep %ls: %ls, and the uninstall can be run again.", path.c_str(),
                     why);
}

bool TalvoFileCleaner::_onlyRerunEntriesLeft() const
{
    if (m_failures > 0)
        return false;
    // In a folder that held other things before the install, those stay; every failure to delete something
    // installed has been counted. A folder the installer made must hold nothing else.
    if (!m_wholeTree)
        return true;
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW(joinPath(m_path, L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return true;
    bool onlyThem = true;
    do
    {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L".." && !_isRerunEntry(joinPath(m_path, name)))
            onlyThem = false;
    } while (onlyThem && FindNextFileW(find, &entry));
    FindClose(find);
    return onlyThem;
}

void TalvoFileCleaner::_deleteRerunEntries()
{
    const std::wstring entries[] = {joinPath(m_path, uninstallproduct::kUninstallExe), InstallRecord::pathIn(m_path)};
    // The record goes after the uninstaller: a record that cannot go (read-only, held open) keeps both, so
    // the uninstall can be run again.
    if (entryListed(entries[1]) && !deletableNow(entries[1]))
    {
        _logKeptRerunEntries(L"the install record cannot be deleted");
        ++m_failures;
        return;
    }
    for (const std::wstring& path : entries)
    {
        if (!entryListed(path))
            continue;
        // The record lists the uninstaller: while that stays, so does the record that lets it run again.
        if (path == entries[1] && entryListed(entries[0]))
        {
            setupLog(L"TalvoFileCleaner::execute, keep %ls: the uninstaller stays.", path.c_str());
            continue;
        }
        if (path == entries[0] && _moveParentProgramAside(path))
            continue;
        _deleteEntry(path);
    }
}

bool TalvoFileCleaner::_moveParentProgramAside(const std::wstring& path)
{
    const std::wstring parent = parentProgram();
    if (parent.empty() || !samePlace(parent, path))
        return false;
    std::wstring own = modulePath();
    own.resize(own.find_last_of(L'\\') + 1);
    std::wstring above = m_place.name();
    above.resize(above.find_last_of(L'\\') + 1);
    wchar_t run[16] = {};
    swprintf(run, 16, L"%08x", unsigned(GetCurrentProcessId()));
    for (const std::wstring& aside : {own + L"Uninstall.first.exe", above + uninstallproduct::kUninstallExe +
                                                                       L".~uninstall" + run + L".old"})
    {
        DWORD error = 0;
        if (entryListed(aside) || !renameEntry(path, aside, false, m_path, &error))
        {
            setupLog(L"TalvoFileCleaner::execute, cannot move the running %ls to %ls, last error is %d", path.c_str(),
                     aside.c_str(), int(error));
            continue;
        }
        if (!MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
            setupLog(L"TalvoFileCleaner::execute, cannot mark %ls for deletion at the next start, last error is %d",
                     aside.c_str(), int(GetLastError()));
        // Beside the install folder it is in the user's way: a later setup program start deletes it once the folder
        // holds the client's install record again (removeMovedAside); the next start of Windows, whichever comes
        // first.
        if (isMovedAsideName(aside) && !noteMovedAside(own, m_place.name(), aside))
            setupLog(L"TalvoFileCleaner::execute, cannot note %ls for the next start, last error is %d",
                     aside.c_str(), int(GetLastError()));
        setupLog(L"TalvoFileCleaner::execute, moved the running %ls to %ls.", path.c_str(), aside.c_str());
        _notifyProgress(path);
        return true;
    }
    return false;
}

void TalvoFileCleaner::_removeMadeParents()
{
    // The folders the installer made above the install folder go when nothing else is in them, nearest first.
    std::wstring folder = m_path;
    for (int level = 0; level < m_madeParents; ++level)
    {
        while (!folder.empty() && folder.back() == L'\\')
            folder.pop_back();
        const size_t cut = folder.find_last_of(L'\\');
        if (cut == std::wstring::npos || cut < 3)
            return; // never a drive root
        folder.resize(cut);
        // A known folder of the system (Desktop, Saved Games, the profile), or one holding it, is never one the
        // installer made.
        if (isProtectedFolder(folder) || holdsKnownFolder(Place(folder)))
            return;
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !RemoveDirectoryW(folder.c_str()))
            return;
        setupLog(L"TalvoFileCleaner::execute, removed the empty folder %ls the installer made.", folder.c_str());
    }
}

void TalvoFileCleaner::_removeIfEmpty(const std::wstring& folder)
{
    const Place place(folder);
    if (isRealFolder(place, m_place) && !holdsKnownFolder(place))
        removeEntry(place, m_place);
}

void TalvoFileCleaner::_notifyProgress(const std::wstring& item)
{
    if (!m_listener)
        return;
    ++g_progressCounter;
    m_listener->onProgress(item, g_progressCounter, uninstallproduct::kProgressTotal);
}
