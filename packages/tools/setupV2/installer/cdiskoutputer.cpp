#include "cdiskoutputer.h"

#include "isetuplistener.h"
#include "setuplog.h"
#include "setuppaths.h"

#include <shlobj.h>

extern "C"
{
#include "7zFile.h"
}

namespace
{
constexpr int kMaxRetries = 5;

std::wstring envFolder(const wchar_t* name)
{
    wchar_t buffer[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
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
    : m_baseFolder(baseFolder), m_listener(listener), m_cancel(cancel)
{
    for (auto& c : m_baseFolder)
        if (c == L'/')
            c = L'\\';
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

bool CDiskOutputer::_isPrefixFolder(const std::wstring& name)
{
    return name == L"InstallDir" || name == L"AppData" || name == L"TEMP" || name == L"Kmq";
}

bool CDiskOutputer::_isSafeItemPath(const std::wstring& name)
{
    if (name.empty() || name[0] == L'\\' || name[0] == L'/' || name.find(L':') != std::wstring::npos)
        return false;
    size_t start = 0;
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
        return m_baseFolder.empty() ? std::wstring() : m_baseFolder + name;
    std::wstring first = name.substr(0, slash);
    std::wstring rest = name.substr(slash + 1);
    std::wstring folder;
    if (first == L"InstallDir")
        folder = m_baseFolder;
    else if (first == L"AppData")
        folder = m_baseFolder.empty() ? std::wstring() : getSetupDataPath(m_baseFolder);
    else if (first == L"TEMP")
        folder = envFolder(L"TEMP");
    else if (first == L"Kmq")
        folder = kmqFolder();
    else
    {
        folder = m_baseFolder;
        rest = name;
    }
    // An unknown target folder would put the item at a drive root or the current folder.
    if (folder.empty() || rest.empty())
        return {};
    return folder + rest;
}

bool CDiskOutputer::output(const wchar_t* name, bool isDir, const unsigned char* data, size_t* size)
{
    setupLog(L"CDiskOutputer::output, file is %s", name);
    std::wstring itemName = name;
    for (auto& c : itemName)
        if (c == L'/')
            c = L'\\';
    bool skip = false;
    std::wstring target = _mapItemPath(itemName, &skip);
    if (skip)
        return true;
    if (target.empty())
    {
        setupLog(L"CDiskOutputer::output, refused item %s: its path leaves its target folder", name);
        return false;
    }
    std::wstring folder = target.substr(0, 259);
    size_t cut = folder.find_last_of(L'\\');
    folder = cut == std::wstring::npos ? std::wstring() : folder.substr(0, cut);
    if (!folder.empty() && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
    {
        int r = SHCreateDirectory(nullptr, folder.c_str());
        if (r != ERROR_SUCCESS && r != ERROR_ALREADY_EXISTS && r != ERROR_FILE_EXISTS)
            setupLog(L"SHCreateDirectory fail, path is %s, last error is %d", folder.c_str(),
                     int(GetLastError()));
    }
    return _tryToDecompressItem(target, isDir, data, size ? *size : 0);
}

void CDiskOutputer::_moveAsideToOld(const std::wstring& path)
{
    std::wstring old = path + L".old";
    DeleteFileW(old.c_str());
    renameFile(path, old);
}

bool CDiskOutputer::_tryToDecompressItem(const std::wstring& path, bool isDir, const unsigned char* data,
                                         size_t size)
{
    if (isDir)
    {
        SHCreateDirectory(nullptr, path.c_str());
        return true;
    }
    CSzFile file;
    File_Construct(&file);
    int tries = 0;
    bool opened = false;
    for (;;)
    {
        if (OutFile_OpenW(&file, path.c_str()) == 0)
        {
            opened = true;
            break;
        }
        if (tries >= kMaxRetries)
            break;
        _moveAsideToOld(path);
        ++tries;
    }
    bool result = false;
    if (opened)
    {
        tries = 0;
        size_t written = 0;
        for (;;)
        {
            // After a short write only the missing bytes follow, so the file ends up holding exactly the
            // item.
            size_t chunk = size - written;
            WRes w = File_Write(&file, data + written, &chunk);
            written += chunk;
            if (w == 0 && written == size)
            {
                result = true;
                break;
            }
            if (tries >= kMaxRetries)
                break;
            _moveAsideToOld(path);
            ++tries;
        }
        File_Close(&file);
    }
    setupLog(L"CDiskOutputer::_tryToDecompressItem, strFilePath=%s, nTryCount=%d, bResult=%d", path.c_str(),
             tries, result ? 1 : 0);
    return result;
}
