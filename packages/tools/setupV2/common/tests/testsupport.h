// The setup library's tests on the shared test support (testing/support): scratch folders, files, and the
// process log of a test program.
#pragma once

#include "setuplog.h"

#include "talvotest/files.h"
#include "talvotest/scratch.h"
#include "talvotest/setuplog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport
{

using talvotest::exists;
using talvotest::readBytes;
using talvotest::removeTree;
using talvotest::utf16;
using talvotest::writeBytes;

inline std::wstring widen(const std::string& text)
{
    return talvotest::widen(text);
}

// A host path handed in through the environment, as Wine sees it ("Z:\...").
inline std::wstring hostPathFromEnv(const char* variable)
{
    return talvotest::hostPathFromEnv(widen(variable).c_str());
}

// A fresh, empty folder under %TEMP% for one test (no trailing '\'), for tests that keep it to the end.
inline std::wstring scratchFolder(const std::wstring& name)
{
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring path = std::wstring(temp) + L"talvo-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
    removeTree(path);
    talvotest::makeFolders(path);
    return path;
}

// The process log of one test program: a file of its own, started empty, whose messages (time stamps
// taken off) the test reads back.
class ProcessLog
{
public:
    explicit ProcessLog(const std::wstring& name)
        : m_path(CSetupLog::instance().GetFolder() + name), m_reader((DeleteFileW(m_path.c_str()), m_path))
    {
        setupLogSetFileName(name.c_str());
    }
    const std::wstring& path() const { return m_path; }

    // Every message written so far.
    std::vector<std::wstring> messages() const { return m_reader.lines(); }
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
    talvotest::SetupLogReader m_reader;
};

} // namespace testsupport
