// Helpers shared by the setup library's tests: scratch folders, files, and reading the setup log.
#pragma once

#include "setuplog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <map>
#include <vector>

namespace testsupport
{

inline std::wstring widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// A host path handed in through the environment, as Wine sees it ("Z:\...").
inline std::wstring hostPathFromEnv(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || !*value)
        return std::wstring();
    std::wstring path = widen(value);
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path.size() > 1 && path[1] == L':' ? path : L"Z:" + path;
}

inline std::wstring tempRoot()
{
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    return temp;
}

inline void removeTree(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    {
        WIN32_FIND_DATAW entry;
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
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

// A fresh, empty folder under %TEMP% for one test (no trailing '\').
inline std::wstring scratchFolder(const std::wstring& name)
{
    std::wstring path = tempRoot() + L"talvo-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
    removeTree(path);
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

inline std::string readBytes(const std::wstring& path)
{
    std::string bytes;
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[65536];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read)
        bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

inline bool writeBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

inline bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// UTF-16LE bytes (after an optional mark) as text.
inline std::wstring utf16(const std::string& bytes, size_t from = 0)
{
    std::wstring text;
    for (size_t i = from; i + 1 < bytes.size(); i += 2)
        text += (wchar_t)((unsigned char)bytes[i] | ((unsigned char)bytes[i + 1] << 8));
    return text;
}

// The process log of one test program: a file of its own, started empty, whose messages (time stamps
// taken off) the test reads back.
class ProcessLog
{
public:
    explicit ProcessLog(const std::wstring& name)
    {
        m_path = CSetupLog::instance().GetFolder() + name;
        DeleteFileW(m_path.c_str());
        setupLogSetFileName(name.c_str());
    }
    const std::wstring& path() const { return m_path; }

    // Every message written so far (a line's "[YYYY-MM-DD hh:mm:ss] " and CR LF taken off).
    std::vector<std::wstring> messages() const
    {
        std::wstring text = utf16(readBytes(m_path), 2);
        std::vector<std::wstring> result;
        size_t begin = 0;
        for (size_t end = text.find(L"\r\n"); end != std::wstring::npos; end = text.find(L"\r\n", begin))
        {
            std::wstring line = text.substr(begin, end - begin);
            result.push_back(line.size() >= 22 ? line.substr(22) : line);
            begin = end + 2;
        }
        return result;
    }
    size_t count() const { return messages().size(); }
    // The messages after the first `from`.
    std::vector<std::wstring> messagesSince(size_t from) const
    {
        std::vector<std::wstring> all = messages();
        return from < all.size() ? std::vector<std::wstring>(all.begin() + (ptrdiff_t)from, all.end())
                                 : std::vector<std::wstring>();
    }

private:
    std::wstring m_path;
};

} // namespace testsupport
