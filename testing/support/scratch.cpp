#include "talvotest/scratch.h"

#include "talvotest/files.h"
#include "talvotest/wait.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

namespace talvotest
{
namespace
{
typedef char*(CDECL* UnixName)(const wchar_t*);

// Wine's own call that names a path on the host, or null outside Wine.
UnixName wineUnixName()
{
    return reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

bool isFolderLink(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes a link itself, never its target. Wine shows a host symbolic link as a link but cannot remove it
// safely (as a folder it looks into the target, and an empty target can go with it): there the host removes
// it (rm without -r removes the link, never what it points to).
void removeLink(const std::wstring& path, DWORD attributes)
{
    if (!wineUnixName())
    {
        if (!((attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str())
                                                      : DeleteFileW(path.c_str())))
            DeleteFileW(path.c_str());
        return;
    }
    std::string host = hostPath(path);
    if (host.empty())
        return;
    while (host.size() > 1 && host.back() == '/')
        host.pop_back();
    if (startHostProgram("Z:\\bin\\rm", "/bin/rm -f \"" + host + "\""))
        waitUntil([&] { return !exists(path); }, "the host's removal of a folder link");
}
// Whether opening the file reaches another place than its path: a host symbolic link as Wine shows it (a plain
// file, without the reparse-point attribute).
bool opensElsewhere(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    wchar_t opened[1024], full[1024];
    DWORD n = GetFinalPathNameByHandleW(h, opened, 1024, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    DWORD m = GetFullPathNameW(path.c_str(), 1024, full, nullptr);
    if (n == 0 || n >= 1024 || m == 0 || m >= 1024)
        return false;
    std::wstring a(opened, n);
    if (a.rfind(L"\\\\?\\", 0) == 0)
        a = a.substr(4);
    return CompareStringOrdinal(a.c_str(), -1, full, -1, TRUE) != CSTR_EQUAL;
}
} // namespace

std::string hostPath(const std::wstring& path)
{
    UnixName unixName = wineUnixName();
    char* host = unixName ? unixName(path.c_str()) : nullptr;
    if (!host)
        return std::string();
    std::string result = host;
    HeapFree(GetProcessHeap(), 0, host);
    return result;
}

bool startHostProgram(const char* program, std::string commandLine)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void removeTree(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    {
        removeLink(path, attributes);
        return;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    {
        WIN32_FIND_DATAW entry = {};
        HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE)
        {
            do
            {
                std::wstring name = entry.cFileName;
                if (name != L"." && name != L"..")
                    removeTree(path + L"\\" + name);
            } while (FindNextFileW(find, &entry));
            FindClose(find);
        }
        RemoveDirectoryW(path.c_str());
        return;
    }
    if (wineUnixName() && opensElsewhere(path))
    {
        removeLink(path, attributes);
        return;
    }
    DeleteFileW(path.c_str());
}

bool makeFolders(const std::wstring& path)
{
    if (path.empty() || isFolder(path))
        return !path.empty();
    size_t slash = path.find_last_of(L"\\/");
    if (slash != std::wstring::npos && slash > 0)
        makeFolders(path.substr(0, slash));
    CreateDirectoryW(path.c_str(), nullptr);
    return isFolder(path);
}

bool makeJunction(const std::wstring& link, const std::wstring& target)
{
    if (!CreateDirectoryW(link.c_str(), nullptr))
        return false;
    // A mount-point reparse buffer on the empty folder.
    HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder != INVALID_HANDLE_VALUE)
    {
        std::wstring substitute = L"\\??\\" + target;
        WORD bytes = (WORD)(substitute.size() * sizeof(wchar_t));
        std::vector<BYTE> buffer(8 + 8 + bytes + 2 + 2, 0);
        DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
        WORD dataLength = (WORD)(buffer.size() - 8);
        // substitute name offset and length, print name offset (empty) and length
        WORD lengths[4] = {0, bytes, (WORD)(bytes + 2), 0};
        memcpy(&buffer[0], &tag, 4);
        memcpy(&buffer[4], &dataLength, 2);
        memcpy(&buffer[8], lengths, sizeof lengths);
        memcpy(&buffer[16], substitute.data(), bytes);
        DWORD returned = 0;
        DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), (DWORD)buffer.size(), nullptr, 0,
                        &returned, nullptr);
        CloseHandle(folder);
    }
    if (isFolderLink(link))
        return true;
    RemoveDirectoryW(link.c_str());
    return false;
}

namespace
{
// Asks the host (Wine) for a symbolic link; whether `made` then holds.
bool hostLink(const std::wstring& link, const std::wstring& target, const std::function<bool()>& made)
{
    size_t slash = link.rfind(L'\\');
    const std::string hostTarget = hostPath(target);
    const std::string hostFolder = hostPath(link.substr(0, slash));
    if (hostTarget.empty() || hostFolder.empty())
        return false;
    // Wine hands a host program its arguments split by the Windows rules.
    std::string command =
        "/bin/ln -s \"" + hostTarget + "\" \"" + hostFolder + "/" + narrow(link.substr(slash + 1)) + "\"";
    return startHostProgram("Z:\\bin\\ln", command) && waitUntil(made, "the host's link");
}
} // namespace

bool makeFolderLink(const std::wstring& link, const std::wstring& target)
{
    if (makeJunction(link, target))
        return true;
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && isFolderLink(link))
        return true;
    return hostLink(link, target, [&] { return isFolderLink(link); });
}

bool makeFileLink(const std::wstring& link, const std::wstring& target)
{
    auto made = [&] { return GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; };
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(), 0) && made())
        return true;
    return hostLink(link, target, made);
}

ScratchFolder::ScratchFolder(const std::wstring& tag)
{
    static std::atomic<unsigned> serial{0};
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring base = std::wstring(temp) + L"talvo-" + tag + L"-" + std::to_wstring(GetCurrentProcessId()) +
                        L"-" + std::to_wstring(++serial);
    // A folder left by a crashed run of an earlier process with the same id goes first.
    removeTree(base);
    m_path = base;
    makeFolders(m_path);
}

ScratchFolder::~ScratchFolder()
{
    removeTree(m_path);
}

std::wstring ScratchFolder::write(const std::wstring& relative, const std::string& bytes) const
{
    std::wstring path = *this / relative;
    size_t slash = path.find_last_of(L'\\');
    makeFolders(path.substr(0, slash));
    writeBytes(path, bytes);
    return path;
}

std::wstring ScratchFolder::folder(const std::wstring& relative) const
{
    std::wstring path = *this / relative;
    makeFolders(path);
    return path;
}

void ScratchFolder::clear() const
{
    removeTree(m_path);
    makeFolders(m_path);
}

} // namespace talvotest
