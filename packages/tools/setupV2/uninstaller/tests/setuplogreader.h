// Test helper: reads back the lines this process writes to its setup log, without their time stamps.
// The log of a test program persists between runs, so only lines written after `mark` are returned.
#pragma once

#include "setuplog.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

class SetupLogReader
{
public:
    // Names the process log (before its first line) and marks its current end.
    explicit SetupLogReader(const wchar_t* fileName)
    {
        setupLogSetFileName(fileName);
        wchar_t appData[MAX_PATH] = {};
        SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
        m_path = std::wstring(appData) + L"\\kestrova\\talvo\\setup\\" + fileName;
        mark();
    }

    const std::wstring& path() const { return m_path; }

    void mark() { m_offset = readAll().size(); }

    // The lines written since the last mark, each without "[yyyy-mm-dd hh:mm:ss] " and CR LF.
    std::vector<std::wstring> lines() const
    {
        std::wstring text = readAll();
        text = text.substr(std::min(m_offset, text.size()));
        std::vector<std::wstring> result;
        size_t begin = 0;
        for (size_t end; (end = text.find(L"\r\n", begin)) != std::wstring::npos; begin = end + 2)
        {
            std::wstring line = text.substr(begin, end - begin);
            if (line.size() >= 22 && line[0] == L'[' && line[20] == L']')
                line = line.substr(22);
            result.push_back(line);
        }
        return result;
    }

    // How often exactly `line` was written since the mark.
    int count(const std::wstring& line) const
    {
        auto all = lines();
        return int(std::count(all.begin(), all.end(), line));
    }

    bool contains(const std::wstring& line) const { return count(line) > 0; }

    // How many lines written since the mark begin with `prefix`.
    int countStartingWith(const std::wstring& prefix) const
    {
        int found = 0;
        for (const std::wstring& line : lines())
            found += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return found;
    }

private:
    std::wstring readAll() const
    {
        HANDLE file = CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return std::wstring();
        std::string bytes;
        char buffer[65536];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got)
            bytes.append(buffer, got);
        CloseHandle(file);
        size_t skip = bytes.compare(0, 2, "\xFF\xFE") == 0 ? 2 : 0;
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + skip), (bytes.size() - skip) / 2);
    }

    std::wstring m_path;
    size_t m_offset = 0;
};
