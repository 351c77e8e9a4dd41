// Test helper: a fresh folder under the temporary folder, removed with everything in it at the end
// (links are removed as links, their targets never entered).
#pragma once

#include <windows.h>

#include <string>

class TestFolder
{
public:
    explicit TestFolder(const std::wstring& tag)
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        GUID guid = {};
        CoCreateGuid(&guid);
        wchar_t text[64] = {};
        StringFromGUID2(guid, text, 64);
        m_path = std::wstring(temp) + tag + L"-" + std::wstring(text).substr(1, 8);
        CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~TestFolder() { removeTree(m_path); }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // The folder, without a closing '\'.
    const std::wstring& path() const { return m_path; }
    std::wstring operator/(const std::wstring& relative) const { return m_path + L"\\" + relative; }

    // Creates the file (and its missing folders) with the given bytes.
    std::wstring write(const std::wstring& relative, const std::string& bytes = "x") const
    {
        return writeAt(*this / relative, bytes);
    }

    static std::wstring writeAt(const std::wstring& path, const std::string& bytes)
    {
        makeFolders(path.substr(0, path.find_last_of(L'\\')));
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(file);
        return path;
    }

    std::wstring folder(const std::wstring& relative) const
    {
        std::wstring path = *this / relative;
        makeFolders(path);
        return path;
    }

    static bool exists(const std::wstring& path)
    {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    static void makeFolders(const std::wstring& path)
    {
        if (path.empty() || exists(path))
            return;
        size_t slash = path.find_last_of(L'\\');
        if (slash != std::wstring::npos)
            makeFolders(path.substr(0, slash));
        CreateDirectoryW(path.c_str(), nullptr);
    }

    static void removeTree(const std::wstring& path)
    {
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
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
        }
        else if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        {
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        }
    }

private:
    std::wstring m_path;
};
