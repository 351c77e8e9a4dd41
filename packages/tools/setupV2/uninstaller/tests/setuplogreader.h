// Test helper: reads back the lines this process writes to its setup log, without their time stamps (the
// shared reader of testing/support). The log of a test program persists between runs, so only lines written
// after the mark are returned.
#pragma once

#include "setuplog.h"

#include "talvotest/setuplog.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

class SetupLogReader : public talvotest::SetupLogReader
{
public:
    // Names the process log (before its first line) and marks its current end.
    explicit SetupLogReader(const wchar_t* fileName) : talvotest::SetupLogReader(logPath(fileName))
    {
        setupLogSetFileName(fileName);
    }

private:
    static std::wstring logPath(const wchar_t* fileName)
    {
        wchar_t appData[MAX_PATH] = {};
        SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
        return std::wstring(appData) + L"\\kestrova\\talvo\\setup\\" + fileName;
    }
};
