/*
 * Writes an archive's items to disk as a run that can be undone. begin() checks space and folder,
 * saves the install record and sets old folders aside. output() maps each item name to a path and
 * to the folder it must stay within, then writes it through the journal that all steps share.
 * verify() compares the written files with their expected sizes, and finish() commits the journal
 * or rolls it back. adoptMadeFolders() belongs before begin(), which relies on what it noted. The
 * static queries map names through a throw-away instance, so they follow the same rules as a real
 * run.
 */
#include "cdiskoutputer.h"

#include "clientdata.h"
#include "installrecord.h"
#include "isetuplistener.h"
#include "nofollow.h"
#include "productfolder.h"
#include "setuplog.h"
#include "setuppaths.h"

#include <shlobj.h>

#include <algorithm>

// When set, it is called between the disk steps of a run: after the record, after an item's
// folders, after a file is created, halfway through its data and after it is closed. Tests or
// callers can thus act at a point where the disk is half done.
void (*g_diskStepHook)() = nullptr;

namespace
{
constexpr int kMaxRetries = 5;
// Between two tries to move a busy file aside: a program that is ending lets go of it within moments.
constexpr DWORD kRetryWaitMs = 100;

void step()
{
    if (g_diskStepHook)
        g_diskStepHook();
}

// _mapItem splits names at '\' alone, so archive names with '/' must pass through here first, or
// their prefix folder would not be recognized.
std::wstring withBackslashes(std::wstring name)
{
    for (auto& c : name)
        if (c == L'/')
            c = L'\\';
    return name;
}

std::wstring parentOf(const std::wstring& path)
{
    size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

std::wstring envFolder(const wchar_t* name)
{
    wchar_t buffer[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    // The call returns 0 for an unset variable and the needed size when the buffer is too small.
    // Both give an empty folder, which makes _mapItem refuse the item.
    if (n == 0 || n >= MAX_PATH)
        return {};
    return std::wstring(buffer) + L"\\";
}

std::wstring kmqFolder()
{
    wchar_t appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData)))
        return {};
    return std::wstring(appData) + L"\\kestrova\\talvo\\business\\talvopip\\";
}
} // namespace

CDiskOutputer::CDiskOutputer(const std::wstring& baseFolder, ISetupListener* listener, ICancelSource* cancel)
    : m_baseFolder(withBackslashes(baseFolder)), m_listener(listener), m_cancel(cancel)
{
    // The closing '\' lets item names be appended directly and keeps comparisons with other folder
    // texts exact. An empty base stays empty, so items bound for it are refused instead of landing
    // at the root.
    if (!m_baseFolder.empty() && m_baseFolder.back() != L'\\')
        m_baseFolder += L'\\';
}

bool CDiskOutputer::wantItem(const wchar_t*)
{
    return true;
}

bool CDiskOutputer::keepGoing()
{
    return true;
}

void CDiskOutputer::progress(int32_t index, int32_t count)
{
    if (m_listener)
        m_listener->onProgress(index, count);
}

// An item that is nothing but one of these words stands for the target folder itself, so there is
// nothing to write. The match is exact, case included.
bool CDiskOutputer::_isPrefixFolder(const std::wstring& name)
{
    return name == L"InstallDir" || name == L"AppData" || name == L"TEMP" || name == L"Kmq";
}

// Refuses whatever could lead out of the target folder: a leading separator, a colon anywhere, or
// a part made of dots and blanks. "InstallDir\..\x" fails at its second part, while "a.b\c"
// passes.
bool CDiskOutputer::_isSafeItemPath(const std::wstring& name)
{
    if (name.empty() || name[0] == L'\\' || name[0] == L'/' || name.find(L':') != std::wstring::npos)
        return false;
    size_t start = 0;
    // Start may equal the size, so a name that ends in a separator gets one last, empty part,
    // which is accepted; the next step then ends the loop.
    while (start <= name.size())
    {
        size_t end = name.find_first_of(L"\\/", start);
        if (end == std::wstring::npos)
            end = name.size();
        std::wstring component = name.substr(start, end - start);
        // Windows drops trailing dots and blanks, so "..", ". ." and "..." all climb or stay.
        if (!component.empty() && component.find_first_not_of(L". ") == std::wstring::npos)
            return false;
        start = end + 1;
    }
    return true;
}

std::wstring CDiskOutputer::_mapItemPath(const std::wstring& name, bool* skip) const
{
    std::wstring within;
    return _mapItem(name, skip, &within);
}

// Three outcomes: *skip set means nothing to do, an empty result without it means refused,
// otherwise the result is the full path and *within the folder it may not leave. With the base
// "C:\T\", "InstallDir\a\b.dll" becomes "C:\T\a\b.dll".
std::wstring CDiskOutputer::_mapItem(const std::wstring& name, bool* skip, std::wstring* within) const
{
    *skip = false;
    if (_isPrefixFolder(name))
    {
        *skip = true;
        return {};
    }
    if (!_isSafeItemPath(name))
        return {};
    size_t slash = name.find(L'\\');
    if (slash == std::wstring::npos)
    {
        *within = m_baseFolder;
        return m_baseFolder.empty() ? std::wstring() : m_baseFolder + name;
    }
    std::wstring first = name.substr(0, slash);
    std::wstring rest = name.substr(slash + 1);
    std::wstring folder;
    if (first == L"InstallDir")
        folder = m_baseFolder;
    else if (first == L"AppData")
    {
        // A probe's base ("\") names no install folder, so no data folder either.
        folder = m_baseFolder.size() < 3 ? std::wstring() : getSetupDataPath(m_baseFolder);
    }
    else if (first == L"TEMP")
        folder = envFolder(L"TEMP");
    else if (first == L"Kmq")
        folder = kmqFolder();
    else
    {
        folder = m_baseFolder;
        // The first part is an ordinary folder here, so the whole name is kept: "x\y.txt" lands in
        // "C:\T\x\y.txt" for the base "C:\T\".
        rest = name;
    }
    // An unknown target folder would put the item at a drive root or the current folder.
    if (folder.empty() || rest.empty())
        return {};
    *within = folder;
    return folder + rest;
}

// Gives the length of the longest path below the install folder before that folder is chosen. With
// "\" as the base, "InstallDir\bin\a.dll" maps to "\bin\a.dll", 10 characters, and less the
// leading '\' that is 9. Items for other target folders do not count.
size_t CDiskOutputer::deepestInstallItem(const ArchiveSummary& summary)
{
    CDiskOutputer probe(L"\\", nullptr, nullptr);
    size_t deepest = 0;
    for (const ArchiveItem& item : summary.items)
    {
        std::wstring name = withBackslashes(item.name);
        bool skip = false;
        std::wstring within;
        std::wstring target = probe._mapItem(name, &skip, &within);
        if (!skip && within == L"\\" && target.size() > 1)
            deepest = std::max(deepest, target.size() - 1);
    }
    return deepest;
}

// Returns the first path of the payload that already exists in a folder without an earlier
// install, relative to that folder. Empty means no objection, which includes a folder that does
// not exist yet.
std::wstring CDiskOutputer::foreignEntry(const ArchiveSummary& summary, const std::wstring& folder)
{
    CDiskOutputer probe(folder, nullptr, nullptr);
    const std::wstring& base = probe.m_baseFolder;
    if (base.size() <= 3 || GetFileAttributesW(placeName(base).c_str()) == INVALID_FILE_ATTRIBUTES ||
        earlierInstall(summary, base))
        return {};
    std::vector<std::wstring> names;
    for (const ArchiveItem& item : summary.items)
    {
        bool skip = false;
        std::wstring within;
        std::wstring target = probe._mapItem(withBackslashes(item.name), &skip, &within);
        if (skip || target.empty() || within != base)
            continue;
        // The item and every folder on its way: a folder of the client's (its version folder) is deleted whole.
        std::wstring relative = target.substr(base.size());
        // For "bin\x\a.dll" this collects "bin\x\a.dll", then "bin\x", then "bin", and stops when
        // no '\' is left.
        for (size_t cut = relative.size(); cut != std::wstring::npos && cut > 0; cut = relative.find_last_of(L'\\'))
        {
            relative.resize(cut);
            names.push_back(relative);
        }
    }
    for (const std::wstring& name : names)
        if (entryListed(base + name))
            return name;
    return {};
}

// Uses the same code that fills the install record, so the list has the same form as a recorded
// one: files only, relative to the install folder.
std::vector<std::wstring> CDiskOutputer::payloadFiles(const ArchiveSummary& summary)
{
    InstallRecord record;
    CDiskOutputer(L"\\", nullptr, nullptr)._recordFiles(summary, &record);
    return record.files;
}

bool CDiskOutputer::earlierInstall(const ArchiveSummary& summary, const std::wstring& folder)
{
    // Any verdict other than NotTheProduct counts as an earlier install, so a verdict added later
    // would count too.
    return productfolder::judge(folder, payloadFiles(summary)) != productfolder::NotTheProduct;
}

// Every file is rounded up to whole clusters: 1 byte takes 4096, 4097 bytes take 8192 and an empty
// file none. Files already on disk are not deducted, because they are moved aside and not
// overwritten. The record is counted as it is written as well.
uint64_t CDiskOutputer::requiredBytes(const ArchiveSummary& summary)
{
    constexpr uint64_t kCluster = 4096;
    auto clusters = [](uint64_t bytes) { return (bytes + kCluster - 1) / kCluster * kCluster; };
    uint64_t bytes = 0;
    for (const ArchiveItem& item : summary.items)
        if (!item.isDir)
            bytes += clusters(item.size);
    InstallRecord record;
    CDiskOutputer(L"\\", nullptr, nullptr)._recordFiles(summary, &record);
    return bytes + clusters(record.serialize().size());
}

void CDiskOutputer::adoptMadeFolders(const std::vector<std::wstring>& folders)
{
    for (const std::wstring& folder : folders)
    {
        m_journal.adoptMadeFolder(folder, m_baseFolder);
        std::wstring full = folder;
        if (full.empty() || full.back() != L'\\')
            full += L'\\';
        // For the base "C:\A\B\" and the folders "C:\A" and "C:\A\B", the first counts as a parent
        // and the second sets the flag. Both facts end up in the install record.
        if (full == m_baseFolder)
            m_madeInstallFolder = true;
        else if (isPathBelow(m_baseFolder, full))
            ++m_madeParents; // made above the install folder
    }
}

bool CDiskOutputer::begin(const ArchiveSummary& summary)
{
    // Anything shorter than "C:\" has no drive root to ask for its free space.
    if (m_baseFolder.size() < 3)
        return false;
    const std::wstring root = m_baseFolder.substr(0, 3);
    ULARGE_INTEGER freeToCaller = {}, total = {}, totalFree = {};
    if (!GetDiskFreeSpaceExW(root.c_str(), &freeToCaller, &total, &totalFree))
    {
        setupLog(L"CDiskOutputer::begin, cannot read the free space of %s, last error is %d", root.c_str(),
                 int(GetLastError()));
        return false;
    }
    const uint64_t needed = requiredBytes(summary);
    // The figure available to the caller is used, as disk quotas can make it smaller than the free
    // space of the whole drive.
    if (freeToCaller.QuadPart < needed)
    {
        setupLog(L"CDiskOutputer::begin, not enough space on %s: %s bytes free, %s bytes needed", root.c_str(),
                 std::to_wstring(freeToCaller.QuadPart).c_str(), std::to_wstring(needed).c_str());
        return false;
    }
    // True for a folder that this run did not make but that a note from an earlier run claims for
    // the installer. _writeRecord needs it to set createdFolder.
    m_leftHalfMade = !m_madeInstallFolder && InstallRecord::madeByInstaller(m_baseFolder);
    // What a run that ended half-way left under the journal's names goes first.
    m_journal.setNote(InstallRecord::journalNotePath(m_baseFolder));
    m_journal.removeLeftovers({m_baseFolder, getSetupDataPath(m_baseFolder), envFolder(L"TEMP"), kmqFolder()});
    // A folder that this run has just made cannot hold anyone else's files, so the check is left
    // out.
    if (!m_madeInstallFolder)
    {
        const std::wstring entry = foreignEntry(summary, m_baseFolder);
        if (!entry.empty())
        {
            setupLog(L"CDiskOutputer::begin, %s already holds %s, and no earlier install of the client is recorded "
                     L"there: nothing in it is replaced.",
                     m_baseFolder.c_str(), entry.c_str());
            return false;
        }
    }
    // The record goes to disk before the first item, so a run that breaks off midway still leaves
    // a list of the files it meant to write.
    if (!_writeRecord(summary))
        return false;
    // An old folder that cannot be set aside does not fail the install: a real folder is emptied
    // as far as possible, anything else stays untouched.
    for (const std::wstring& folder : m_oldFolders)
    {
        DWORD error = 0;
        if (m_journal.moveAside(folder, m_baseFolder, &error))
            continue;
        if (!isRealFolder(folder, m_baseFolder))
        {
            // A busy file of an earlier install: it stays as it is (a link is never touched).
            setupLog(L"CDiskOutputer::begin, %s cannot be set aside (last error is %d): it stays.", folder.c_str(),
                     int(error));
            continue;
        }
        setupLog(L"CDiskOutputer::begin, %s cannot be set aside (last error is %d): it is emptied instead.",
                 folder.c_str(), int(error));
        deleteDirectoryContents(folder, m_baseFolder);
        removeEntry(folder, m_baseFolder);
    }
    return true;
}

void CDiskOutputer::_recordFiles(const ArchiveSummary& summary, InstallRecord* record) const
{
    for (const ArchiveItem& item : summary.items)
    {
        if (item.isDir)
            continue;
        std::wstring name = withBackslashes(item.name);
        bool skip = false;
        std::wstring within;
        std::wstring target = _mapItem(name, &skip, &within);
        // Items for the data, TEMP or other folders are left out: the record holds paths relative
        // to the install folder, and theirs would have none.
        if (!skip && !target.empty() && within == m_baseFolder)
            record->addFile(target.substr(m_baseFolder.size()));
    }
}

bool CDiskOutputer::_writeRecord(const ArchiveSummary& summary)
{
    const std::wstring folder = m_baseFolder.substr(0, m_baseFolder.size() - 1);
    InstallRecord record;
    // A folder that this run made is on disk already, yet it counts as new here, so no earlier
    // record is looked for in it.
    const bool existed = !m_madeInstallFolder && GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
    // A reinstall keeps what the first install knew: whether it made the folder, and the files it wrote.
    if (!existed || !record.load(m_baseFolder))
    {
        record = InstallRecord();
        // A folder left by an earlier run of this installer that ended before its record was kept.
        record.createdFolder = !existed || m_leftHalfMade;
        record.madeParents = m_madeParents;
    }
    // Adds to what a loaded record held, so files of the earlier install that the new archive no
    // longer carries stay listed.
    _recordFiles(summary, &record);
    // The client keyed its data by the text an earlier build registered for this folder (8.3 names and all): kept,
    // so that the uninstall takes what of it the carry-over to the one name's key could not move.
    const std::wstring registered = InstallRecord::registeredFolder();
    if (dataKeysOf(m_baseFolder, registered).size() > 1)
        record.addEarlierName(registered);
    DWORD error = 0;
    const std::wstring path = InstallRecord::pathIn(m_baseFolder);
    // The folder must exist before the file, and the second call is skipped if the first fails, so
    // the logged error belongs to the step that failed. Both go through the journal and are undone
    // with the rest.
    if (!m_journal.makeFolders(folder, m_baseFolder, &error) || !m_journal.replaceFile(path, record.serialize(), m_baseFolder, &error))
    {
        setupLog(L"CDiskOutputer::_writeRecord, write fail, file is %s, last error is %d", path.c_str(), int(error));
        return false;
    }
    step();
    return true;
}

bool CDiskOutputer::verify()
{
    // Holds the files output() completed, with the sizes their items had. Call this after the last
    // item and before finish(true), while a bad result can still lead to a rollback.
    for (const auto& [path, size] : m_written)
    {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        {
            setupLog(L"CDiskOutputer::verify, %s is missing, last error is %d", path.c_str(), int(GetLastError()));
            return false;
        }
        // The size comes in two 32-bit halves; the high one must be widened before the shift, or
        // files from 4 GB on would compare wrongly.
        const uint64_t onDisk = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if (onDisk != size)
        {
            setupLog(L"CDiskOutputer::verify, %s holds %s bytes, its item %s", path.c_str(),
                     std::to_wstring(onDisk).c_str(), std::to_wstring(size).c_str());
            return false;
        }
    }
    return true;
}

void CDiskOutputer::finish(bool ok)
{
    // The record (or the removed folder) now tells whether the installer made the folder.
    if (m_baseFolder.size() > 3)
        DeleteFileW(InstallRecord::madeNotePath(m_baseFolder).c_str());
    if (ok)
    {
        m_journal.commit();
        return;
    }
    // A run that failed before changing anything has nothing to undo, and the message about
    // removing files would mislead.
    if (m_journal.empty())
        return;
    setupLog(L"CDiskOutputer::finish, the install failed: what this run wrote is removed and what it moved aside "
             L"is put back.");
    m_journal.rollback();
}

bool CDiskOutputer::output(const wchar_t* name, bool isDir, const unsigned char* data, size_t* size)
{
    setupLog(L"CDiskOutputer::output, file is %s", name);
    std::wstring itemName = withBackslashes(name);
    bool skip = false;
    std::wstring within;
    std::wstring target = _mapItem(itemName, &skip, &within);
    // A bare prefix folder counts as done, so the archive goes on; a refused name below is a
    // failure.
    if (skip)
        return true;
    if (target.empty())
    {
        setupLog(L"CDiskOutputer::output, refused item %s: its path leaves its target folder", name);
        return false;
    }
    return _tryToDecompressItem(target, within, isDir, data, size ? *size : 0);
}

// Makes the folders, moves an existing file aside, creates a new one and writes the data in two
// halves. False leaves the clean-up to finish(false), so a half-written file can still be on disk
// when this returns.
bool CDiskOutputer::_tryToDecompressItem(const std::wstring& path, const std::wstring& within, bool isDir,
                                         const unsigned char* data, size_t size)
{
    DWORD error = 0;
    const std::wstring folder = isDir ? path : parentOf(path);
    if (!folder.empty() && !m_journal.makeFolders(folder, within, &error))
    {
        setupLog(L"CDiskOutputer::_tryToDecompressItem, cannot make folder %s (a link, or not a folder), last "
                 L"error is %d",
                 folder.c_str(), int(error));
        return false;
    }
    step();
    if (isDir)
        return true;

    // Counts two things in turn: failed moves first, then, after the reset below, fruitless
    // writes. The closing log line shows the count of the phase reached last.
    int tries = 0;
    bool result = false;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (entryListed(path) && !isEntryItself(path, within))
    {
        error = ERROR_CANT_ACCESS_FILE;
        setupLog(L"CDiskOutputer::_tryToDecompressItem, %s is a link; nothing is written through it.", path.c_str());
    }
    else
    {
        // An existing file is moved aside, never written over: a failed install puts it back.
        bool free = !entryListed(path);
        // The move is tried before the count is looked at, so a file that stays busy gets six
        // tries with five waits, about half a second in all.
        while (!free && !(free = m_journal.moveAside(path, within, &error)) && tries < kMaxRetries)
        {
            ++tries;
            Sleep(kRetryWaitMs);
        }
        // If the file could not be moved, the handle stays invalid and error keeps the reason from
        // the last try for the log.
        if (free)
            file = m_journal.createNewFile(path, within, &error);
    }
    if (file != INVALID_HANDLE_VALUE)
    {
        step();
        tries = 0;
        size_t written = 0;
        // Ten bytes go out as 5 and 5 with a step between them. One byte gives a half of 0, so it
        // is written at once, and an empty item makes a single write of 0 bytes.
        size_t half = size / 2;
        for (;;)
        {
            // After a short write only the missing bytes follow, so the file ends up holding exactly the item.
            size_t goal = written < half ? half : size;
            DWORD chunk = 0;
            BOOL ok = WriteFile(file, data + written, DWORD(goal - written), &chunk, nullptr);
            if (!ok)
                error = GetLastError();
            written += chunk;
            // The test on goal keeps this from repeating: once the second half is under way, a
            // write that moves nothing must fall through to the retry count instead of looping
            // here.
            if (written == half && half != size && goal == half)
            {
                step();
                continue;
            }
            if (ok && written == size)
            {
                // What the file holds, not what the writes said: a short file is a failed item.
                LARGE_INTEGER onDisk = {};
                const bool read = GetFileSizeEx(file, &onDisk);
                result = read && uint64_t(onDisk.QuadPart) == size;
                if (!result)
                {
                    error = read ? ERROR_WRITE_FAULT : GetLastError();
                    setupLog(L"CDiskOutputer::_tryToDecompressItem, %s holds %s bytes after writing %s",
                             path.c_str(), std::to_wstring(onDisk.QuadPart).c_str(), std::to_wstring(size).c_str());
                }
                break;
            }
            // A short write that moved some bytes costs no retry. Failed writes and those that
            // wrote nothing are counted, and the sixth of them ends the loop.
            if (ok && chunk > 0)
                continue;
            if (tries >= kMaxRetries)
                break;
            ++tries;
        }
        // Closed on success and failure alike, before the last step, so that an open handle does
        // not stand in the way of a later rename or removal.
        CloseHandle(file);
        if (result)
        {
            // Noted only once the size on disk has been confirmed, so verify() never meets an item
            // that failed here.
            m_written.emplace_back(path, size);
            step();
        }
    }
    setupLog(L"CDiskOutputer::_tryToDecompressItem, strFilePath=%s, nTryCount=%d, bResult=%d", path.c_str(),
             tries, result ? 1 : 0);
    if (!result)
        setupLog(L"CDiskOutputer::_tryToDecompressItem, write fail, file is %s, last error is %d", path.c_str(),
                 int(error));
    return result;
}
