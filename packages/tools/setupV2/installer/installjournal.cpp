#include "installjournal.h"

#include "nofollow.h"
#include "setuplog.h"
#include "setuppaths.h"

namespace
{
bool isBelowOrAt(const std::wstring& path, const std::wstring& folder)
{
    if (folder.empty())
        return false;
    std::wstring base = fullPathNoSeparator(folder);
    std::wstring full = fullPathNoSeparator(path);
    if (samePlace(full, base))
        return true;
    base += L'\\';
    return full.size() > base.size() &&
           CompareStringOrdinal(full.c_str(), int(base.size()), base.c_str(), int(base.size()), TRUE) == CSTR_EQUAL;
}
} // namespace

bool InstallJournal::makeFolders(const std::wstring& folder, const std::wstring& within, DWORD* error)
{
    std::wstring full = fullPathNoSeparator(folder);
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
        m_steps.push_back({MadeFolder, part, {}, {}, isBelowOrAt(part, within) ? within : std::wstring(), false, {}});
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
    std::wstring full = fullPathNoSeparator(folder);
    m_steps.push_back({MadeFolder, full, {}, {}, isBelowOrAt(full, within) ? within : std::wstring(), false, {}});
}

bool InstallJournal::moveAside(const std::wstring& path, const std::wstring& within, DWORD* error)
{
    const std::wstring old = path + L".old";
    Step step = {MovedAside, path, old, {}, within, false, {}};
    if (entryListed(old))
    {
        std::wstring older = olderName(old, GetCurrentProcessId(), ++m_olderCount);
        if (!renameEntry(old, older, false, within, error))
            return false;
        step.older = older;
    }
    if (!renameEntry(path, old, false, within, error))
    {
        if (!step.older.empty())
            renameEntry(step.older, old, false, within, nullptr);
        return false;
    }
    m_steps.push_back(step);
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
    m_steps.push_back({NewFile, path, {}, {}, within, false, {}});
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
        m_steps.push_back({NewFile, path, {}, {}, within, false, {}});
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
    Step step = {Replaced, path, {}, {}, within, false, {}};
    if (entryListed(path))
    {
        if (!isEntryItself(path, within) || !readAll(path, &step.oldBytes))
        {
            *error = ERROR_CANT_ACCESS_FILE;
            return false;
        }
        step.hadOld = true;
    }
    const std::wstring temporary = path + L".new";
    // Left by a run that ended half-way: it is this installer's own.
    if (entryListed(temporary))
        removeEntry(temporary, within);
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

std::wstring InstallJournal::olderName(const std::wstring& oldPath, unsigned long pid, unsigned n)
{
    return oldPath + L"." + std::to_wstring(pid) + L"-" + std::to_wstring(n);
}

bool InstallJournal::isOlderName(const std::wstring& oldPath, const std::wstring& candidate)
{
    if (candidate.size() <= oldPath.size() + 1 ||
        CompareStringOrdinal(candidate.c_str(), int(oldPath.size()), oldPath.c_str(), int(oldPath.size()), TRUE) !=
            CSTR_EQUAL ||
        candidate[oldPath.size()] != L'.')
        return false;
    // "<pid>-<n>": digits, one '-', digits.
    const std::wstring rest = candidate.substr(oldPath.size() + 1);
    const size_t dash = rest.find(L'-');
    auto digits = [](const std::wstring& text) {
        return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
    };
    return dash != std::wstring::npos && digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

namespace
{

void removeTree(const std::wstring& path, const std::wstring& within)
{
    // A moved-aside program that still runs cannot go; it stays under its ".old" name.
    if (isRealFolder(path, within))
        deleteDirectoryContents(path, within);
    removeEntry(path, within);
}

} // namespace

void InstallJournal::commit()
{
    for (const Step& step : m_steps)
    {
        if (step.kind != MovedAside)
            continue;
        removeTree(step.moved, step.within);
        // This run's older ".old", and those that runs ended half way left beside it.
        const size_t slash = step.moved.find_last_of(L'\\');
        WIN32_FIND_DATAW entry = {};
        HANDLE find = FindFirstFileW((step.moved + L".*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE && slash != std::wstring::npos)
        {
            std::vector<std::wstring> older;
            do
            {
                const std::wstring path = step.moved.substr(0, slash + 1) + entry.cFileName;
                if (isOlderName(step.moved, path))
                    older.push_back(path);
            } while (FindNextFileW(find, &entry));
            FindClose(find);
            for (const std::wstring& path : older)
                removeTree(path, step.within);
        }
        else if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
    }
    m_steps.clear();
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
            if (ok && !step->older.empty())
                ok = renameEntry(step->older, step->moved, false, step->within, &error);
            break;
        case Replaced:
            if (!step->hadOld)
                ok = removeEntry(step->path, step->within, &error) == RemoveResult::Removed;
            else if ((ok = writeNew(step->path + L".new", step->oldBytes, step->within, &error, false)))
                ok = renameEntry(step->path + L".new", step->path, true, step->within, &error);
            break;
        }
        if (!ok)
            setupLog(L"InstallJournal::rollback, cannot undo %s, last error is %d", step->path.c_str(), int(error));
    }
    m_steps.clear();
    m_knownFolders.clear();
}
