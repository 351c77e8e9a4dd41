// A fresh folder of the test's own under the temporary folder, removed with its contents at the end.
#pragma once

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class TestFolder
{
public:
    explicit TestFolder(const std::wstring& name)
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_path =
            std::wstring(temp) + L"talvo_" + name + L"_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        remove(m_path);
        CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~TestFolder() { remove(m_path); }
    const std::wstring& path() const { return m_path; }

    static void remove(const std::wstring& folder)
    {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((folder + L"*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE)
        {
            do
            {
                std::wstring n = fd.cFileName;
                if (n == L"." || n == L"..")
                    continue;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    remove(folder + n + L"\\");
                else
                    DeleteFileW((folder + n).c_str());
            } while (FindNextFileW(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryW(folder.c_str());
    }

private:
    std::wstring m_path;
};

inline std::string readBytes(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::wstring& path, const std::string& bytes)
{
    std::ofstream out(path.c_str(), std::ios::binary);
    out << bytes;
}

inline bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
