#include "installjournal.h"

#include "installrecord.h"
#include "nofollow.h"
#include "setuplog.h"
#include "setuppaths.h"
#include "textconv.h"

#include <shlobj.h>

#include <cwchar>
#include <cwctype>

namespace
{
bool isBelowOrAt(const std::wstring& path, const std::wstring& folder)
{
    return samePlace(path, folder) || isPathBelow(path, folder);
}
} // namespace

HANDLE InstallJournal::openNote(DWORD access, DWORD disposition)
{
    // The note's folder (the install's setup data folder) is made by its writer, the first time it writes.
    if (!m_noteFolderMade)
    {
        const size_t cut = m_note.find_last_of(L'\\');
        if (cut != std::wstring::npos)
            SHCreateDirectory(nullptr, m_note.substr(0, cut).c_str());
        m_noteFolderMade = true;
    }
    return CreateFileW(m_note.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool InstallJournal::makeFolders(const std::wstring& folder, const std::wstring& within, DWORD* error)
{
    std::wstring full = placeName(folder);
    if (m_knownFolders.count(full))
        return true;
    // The chain from the drive down: "D:\", "D:\Games", "D:\Games\Talvo", ...
    std::vector<std::wstring> chain;
    for (std::wstring part = full; part.size() > 3; part = part.substr(0, part.find_last_of(L'\\')))
    {
        chain.insert(chain.begin(), part);
        if (part.find_last_of(L'\\') == std::wstring::npos)
            break;
    }
    for (const std::wstring& part : chain)
    {
        DWORD attributes = GetFileAttributesW(part.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
        {
            // Above the item's folder a link may lead the way (a moved install); below it none may.
            if (isBelowOrAt(part, within) && !samePlace(part, within) && !isRealFolder(part, within))
            {
                *error = ERROR_CANT_ACCESS_FILE;
                return false;
            }
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            {
                *error = ERROR_DIRECTORY;
                return false;
            }
            continue;
        }
        if (!CreateDirectoryW(part.c_str(), nullptr))
        {
            *error = GetLastError();
            return false;
        }
        // A folder made above the item's folder is checked as itself when it is undone.
        m_steps.push_back({MadeFolder, part, {}, isBelowOrAt(part, within) ? within : std::wstring(), false, {}});
    }
    // Made or found, the folder must be itself where the item's folder says it is.
    if (!within.empty() && isBelowOrAt(full, within) && !isEntryItself(full, within))
    {
        *error = ERROR_CANT_ACCESS_FILE;
        return false;
    }
    m_knownFolders.insert(full);
    return true;
}

void InstallJournal::adoptMadeFolder(const std::wstring& folder, const std::wstring& within)
{
    std::wstring full = placeName(folder);
    m_steps.push_back({MadeFolder, full, {}, isBelowOrAt(full, within) ? within : std::wstring(), false, {}});
}

bool InstallJournal::isJournalName(const std::wstring& path)
{
    return InstallRecord::isJournalName(path);
}

std::wstring InstallJournal::journalName(const std::wstring& path, const wchar_t* suffix, const std::wstring& within)
{
    wchar_t run[16] = {};
    swprintf(run, 16, L"%08x", unsigned(GetCurrentProcessId()));
    std::wstring name;
    do
        name = path + L".~setup" + run + L"-" + std::to_wstring(++m_nameCount) + suffix;
    while (entryListed(name));
    m_named.push_back({name, within});
    if (!m_note.empty())
    {
        // Listed before it exists: a run ended at any point leaves nothing of its own unlisted.
        HANDLE note = openNote(FILE_APPEND_DATA, OPEN_ALWAYS);
        if (note != INVALID_HANDLE_VALUE)
        {
            const std::string line = unicodeToMultiByte(name + L"\t" + within, CP_UTF8) + "\r\n";
            DWORD written = 0;
            WriteFile(note, line.data(), DWORD(line.size()), &written, nullptr);
            CloseHandle(note);
        }
    }
    return name;
}

void InstallJournal::rewriteNote()
{
    std::string text;
    std::vector<std::pair<std::wstring, std::wstring>> left;
    for (const auto& entry : m_named)
        if (entryListed(entry.first))
        {
            left.push_back(entry);
            text += unicodeToMultiByte(entry.first + L"\t" + entry.second, CP_UTF8) + "\r\n";
        }
    m_named = left;
    if (m_note.empty())
        return;
    if (text.empty())
    {
        DeleteFileW(m_note.c_str());
        return;
    }
    HANDLE note = openNote(GENERIC_WRITE, CREATE_ALWAYS);
    if (note == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(note, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(note);
}

void InstallJournal::removeLeftovers(const std::vector<std::wstring>& folders)
{
    std::string bytes;
    if (m_note.empty() || !readAll(m_note, &bytes))
        return;
    const std::wstring text = multiByteToUnicode(bytes, CP_UTF8);
    for (size_t begin = 0; begin < text.size();)
    {
        size_t end = text.find(L'\n', begin);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(begin, end - begin);
        begin = end + 1;
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        const size_t tab = line.find(L'\t');
        if (tab == std::wstring::npos)
            continue;
        const std::wstring path = line.substr(0, tab);
        const std::wstring within = line.substr(tab + 1);
        // Only the journal's own names, only inside the folder they were made in, and that folder one of this
        // install's: the note lies in a folder the user may write.
        bool known = false;
        for (const std::wstring& folder : folders)
            known = known || (!folder.empty() && samePlace(folder, within));
        if (!known || !isJournalName(path) || !isBelowOrAt(path, within) || samePlace(path, within) ||
            !entryListed(path))
            continue;
        if (isRealFolder(path, within))
            deleteDirectoryContents(path, within, true);
        if (removeEntry(path, within, nullptr, true) == RemoveResult::Removed)
            setupLog(L"InstallJournal::removeLeftovers, removed %s, left by an earlier run", path.c_str());
        else
            m_named.push_back({path, within});
    }
    // What could not go yet (a program still running) stays listed for the next run.
    rewriteNote();
}

bool InstallJournal::moveAside(const std::wstring& path, const std::wstring& within, DWORD* error)
{
    const std::wstring aside = journalName(path, L".old", within);
    if (!renameEntry(path, aside, false, within, error))
        return false;
    m_steps.push_back({MovedAside, path, aside, within, false, {}});
    return true;
}

HANDLE InstallJournal::createNewFile(const std::wstring& path, const std::wstring& within, DWORD* error)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        *error = GetLastError();
        return file;
    }
    m_steps.push_back({NewFile, path, {}, within, false, {}});
    return file;
}

bool InstallJournal::readAll(const std::wstring& path, std::string* bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char chunk[4096];
    DWORD got = 0;
    bytes->clear();
    while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got)
        bytes->append(chunk, got);
    CloseHandle(file);
    return true;
}

bool InstallJournal::writeNew(const std::wstring& path, const std::string& bytes, const std::wstring& within,
                              DWORD* error, bool journal)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        *error = GetLastError();
        return false;
    }
    if (journal)
        m_steps.push_back({NewFile, path, {}, within, false, {}});
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    if (!ok)
        *error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    CloseHandle(file);
    return ok;
}

bool InstallJournal::replaceFile(const std::wstring& path, const std::string& bytes, const std::wstring& within,
                                 DWORD* error)
{
    Step step = {Replaced, path, {}, within, false, {}};
    if (entryListed(path))
    {
        if (!isEntryItself(path, within) || !readAll(path, &step.oldBytes))
        {
            *error = ERROR_CANT_ACCESS_FILE;
            return false;
        }
        step.hadOld = true;
    }
    const std::wstring temporary = journalName(path, L".new", within);
    if (!writeNew(temporary, bytes, within, error, false))
    {
        removeEntry(temporary, within);
        return false;
    }
    if (!renameEntry(temporary, path, true, within, error))
    {
        removeEntry(temporary, within);
        return false;
    }
    m_steps.push_back(step);
    return true;
}

void InstallJournal::commit()
{
    for (const Step& step : m_steps)
    {
        if (step.kind != MovedAside)
            continue;
        // A moved-aside program that still runs cannot go; it stays as "<name>.old". A read-only one goes, at any
        // depth of a folder set aside: the attribute was the installed file's, and the copy is the journal's own.
        if (isRealFolder(step.moved, step.within))
            deleteDirectoryContents(step.moved, step.within, true);
        removeEntry(step.moved, step.within, nullptr, true);
    }
    m_steps.clear();
    rewriteNote();
}

void InstallJournal::rollback()
{
    for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step)
    {
        DWORD error = 0;
        bool ok = true;
        switch (step->kind)
        {
        case NewFile:
        case MadeFolder:
            ok = removeEntry(step->path, step->within, &error) == RemoveResult::Removed;
            break;
        case MovedAside:
            // A folder set aside comes back in place of what this run made there (already removed above, unless
            // it holds things this run did not write).
            if (isRealFolder(step->path, step->within))
                removeEntry(step->path, step->within);
            ok = renameEntry(step->moved, step->path, true, step->within, &error);
            break;
        case Replaced:
            if (!step->hadOld)
                ok = removeEntry(step->path, step->within, &error) == RemoveResult::Removed;
            else
            {
                const std::wstring temporary = journalName(step->path, L".new", step->within);
                if ((ok = writeNew(temporary, step->oldBytes, step->within, &error, false)))
                    ok = renameEntry(temporary, step->path, true, step->within, &error);
                if (!ok)
                    removeEntry(temporary, step->within);
            }
            break;
        }
        if (!ok)
            setupLog(L"InstallJournal::rollback, cannot undo %s, last error is %d", step->path.c_str(), int(error));
    }
    m_steps.clear();
    m_knownFolders.clear();
    rewriteNote();
}
