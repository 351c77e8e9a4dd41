#include "installrecord.h"

#include "nofollow.h"
#include "registrykey.h"
#include "setuppaths.h"
#include "textconv.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>

namespace
{
const char kFirstLine[] = "TalvoInstallRecord 1";
const char kCreated[] = "CreatedFolder=";
const char kFile[] = "File=";
const char kMadeParents[] = "MadeParents=";
const char kEarlierName[] = "EarlierName=";
const char kEnd[] = "End";
// A record is small; anything larger is not one.
constexpr DWORD kMaxRecordBytes = 4 * 1024 * 1024;

const char kMadeNoteFirstLine[] = "TalvoFolderMade 1";

// What tells one folder from another made later under the same name: its volume and its file index, as text (the
// creation time is no help: some file systems report the last change in its place). Empty when the folder cannot
// be opened as itself (a link is no folder the installer made).
std::string folderIdentity(const Place& folder)
{
    if (!isRealFolder(folder))
        return std::string();
    const std::wstring identity = entryIdentity(folder.name());
    return std::string(identity.begin(), identity.end()); // hexadecimal digits and a dash
}

// Whether a folder holds entries of the installer journal's names and nothing else. An empty folder does not: it
// shows nothing of the installer's work, and the file system may have given the index of the folder a run made
// to a folder made since (ext4 hands a freed index out again at once).
bool holdsOnlyJournalEntries(const Place& folder)
{
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW((folder.folderText() + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool only = true;
    bool any = false;
    do
    {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        any = true;
        only = InstallRecord::isJournalName(name);
    } while (only && FindNextFileW(find, &entry));
    FindClose(find);
    return only && any;
}

bool lessIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_LESS_THAN;
}
} // namespace

std::wstring InstallRecord::pathIn(const std::wstring& installFolder)
{
    std::wstring folder = installFolder;
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder + kFileName;
}

std::wstring InstallRecord::madeNotePath(const std::wstring& installFolder)
{
    std::wstring folder = installFolder;
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return getSetupDataPath(folder) + L"InstallFolderMade";
}

bool InstallRecord::noteMadeFolder(const std::wstring& installFolder)
{
    const std::string identity = folderIdentity(Place(installFolder));
    // The note's writer makes its folder: asking for the path makes nothing.
    if (identity.empty() || makeSetupDataPath(installFolder).empty())
        return false;
    const std::string text = std::string(kMadeNoteFirstLine) + "\r\n" + identity + "\r\n";
    HANDLE note = CreateFileW(madeNotePath(installFolder).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (note == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(note, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(note);
    return ok;
}

bool InstallRecord::madeByInstaller(const std::wstring& installFolder)
{
    return madeByInstaller(Place(installFolder));
}

bool InstallRecord::madeByInstaller(const Place& installFolder)
{
    if (installFolder.empty())
        return false;
    HANDLE note = CreateFileW(madeNotePath(installFolder.folderText()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (note == INVALID_HANDLE_VALUE)
        return false;
    char bytes[128] = {};
    DWORD read = 0;
    const bool ok = ReadFile(note, bytes, sizeof(bytes) - 1, &read, nullptr) != FALSE;
    CloseHandle(note);
    const std::string identity = folderIdentity(installFolder);
    // The run that made the folder writes its record there before anything else: a folder without a record that
    // holds more than the journal's own entries has been filled by someone else since, and an empty one may be
    // another folder that the file system gave the same index.
    return ok && !identity.empty() &&
           std::string(bytes, read) == std::string(kMadeNoteFirstLine) + "\r\n" + identity + "\r\n" &&
           holdsOnlyJournalEntries(installFolder);
}

std::wstring InstallRecord::journalNotePath(const std::wstring& installFolder)
{
    std::wstring folder = installFolder;
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return getSetupDataPath(folder) + L"InstallJournal";
}

std::wstring InstallRecord::registeredFolder()
{
    // The product key read as itself: a link there leads to another program's key, whose "InstallDir" is none of
    // this product's.
    return registrykey::stringValue(HKEY_CURRENT_USER, L"Software\\kestrova\\talvo", L"InstallDir",
                                    MAX_PATH - 1);
}

bool InstallRecord::load(const std::wstring& installFolder)
{
    return load(Place(installFolder));
}

bool InstallRecord::load(const Place& installFolder)
{
    if (installFolder.empty())
        return false;
    const Place path = installFolder / kFileName;
    if (!isEntryItself(path, installFolder))
        return false;
    HANDLE file = CreateFileW(path.name().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    std::string bytes;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxRecordBytes;
    if (ok)
    {
        bytes.resize(size_t(size.QuadPart));
        DWORD read = 0;
        ok = bytes.empty() || (ReadFile(file, &bytes[0], DWORD(bytes.size()), &read, nullptr) && read == bytes.size());
    }
    CloseHandle(file);
    if (!ok || !parse(bytes))
        return false;
    // Made parents are folders the record's own path names above it, never its drive root: a damaged count names
    // no more than there are.
    const std::wstring& full = installFolder.name();
    int above = 0;
    for (size_t at = full.find(L'\\', 3); at != std::wstring::npos; at = full.find(L'\\', at + 1))
        ++above;
    madeParents = std::min(madeParents, above);
    return true;
}

bool InstallRecord::parse(const std::string& bytes)
{
    createdFolder = false;
    madeParents = 0;
    files.clear();
    earlierNames.clear();
    size_t begin = 0;
    bool first = true;
    bool ended = false;
    while (begin < bytes.size())
    {
        size_t end = bytes.find('\n', begin);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(begin, end - begin);
        begin = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first)
        {
            if (line != kFirstLine)
                return false;
            first = false;
        }
        else if (line == kEnd)
        {
            ended = true;
            break;
        }
        else if (line.compare(0, sizeof(kCreated) - 1, kCreated) == 0)
            createdFolder = line.substr(sizeof(kCreated) - 1) == "1";
        else if (line.compare(0, sizeof(kMadeParents) - 1, kMadeParents) == 0)
        {
            // A small count of folders; anything else made nothing above the install folder.
            const std::string count = line.substr(sizeof(kMadeParents) - 1);
            madeParents = count.size() == 1 && count[0] >= '0' && count[0] <= '9' ? count[0] - '0' : 0;
        }
        else if (line.compare(0, sizeof(kFile) - 1, kFile) == 0)
            addFile(multiByteToUnicode(line.substr(sizeof(kFile) - 1), CP_UTF8));
        else if (line.compare(0, sizeof(kEarlierName) - 1, kEarlierName) == 0)
            addEarlierName(multiByteToUnicode(line.substr(sizeof(kEarlierName) - 1), CP_UTF8));
    }
    return ended;
}

std::string InstallRecord::serialize() const
{
    std::string text = std::string(kFirstLine) + "\r\n" + kCreated + (createdFolder ? "1" : "0") + "\r\n";
    if (madeParents > 0)
        text += kMadeParents + std::to_string(std::min(madeParents, 9)) + "\r\n";
    for (const std::wstring& file : files)
        text += kFile + unicodeToMultiByte(file, CP_UTF8) + "\r\n";
    for (const std::wstring& name : earlierNames)
        text += kEarlierName + unicodeToMultiByte(name, CP_UTF8) + "\r\n";
    return text + kEnd + "\r\n";
}

void InstallRecord::addFile(const std::wstring& relative)
{
    std::wstring name = relative;
    std::replace(name.begin(), name.end(), L'/', L'\\');
    if (name.empty())
        return;
    auto at = std::lower_bound(files.begin(), files.end(), name, lessIgnoringCase);
    if (at != files.end() && !lessIgnoringCase(name, *at))
        return;
    files.insert(at, name);
}

void InstallRecord::addEarlierName(const std::wstring& text)
{
    if (text.empty())
        return;
    const std::wstring key = getPathKey(text);
    for (const std::wstring& name : earlierNames)
        if (getPathKey(name) == key)
            return;
    earlierNames.push_back(text);
}

bool InstallRecord::isJournalName(const std::wstring& path)
{
    // "<name>.~setup" 8 hex digits "-" digits ".old" or ".new"
    const size_t slash = path.find_last_of(L'\\');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t mark = name.rfind(L".~setup");
    if (mark == std::wstring::npos || mark == 0 || name.size() < mark + 7 + 8 + 2 + 4)
        return false;
    size_t at = mark + 7;
    for (size_t end = at + 8; at < end; ++at)
        if (!iswxdigit(name[at]))
            return false;
    if (name[at++] != L'-')
        return false;
    const size_t digits = at;
    while (at < name.size() && name[at] >= L'0' && name[at] <= L'9')
        ++at;
    const std::wstring suffix = name.substr(at);
    return at > digits && (suffix == L".old" || suffix == L".new");
}
