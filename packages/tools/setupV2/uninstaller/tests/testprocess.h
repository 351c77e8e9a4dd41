// Test helper: a program started for a test (with extra environment variables), ended at the test's end: the
// shared child process of testing/support, returned once the program has started.
#pragma once

#include "talvotest/files.h"
#include "talvotest/process.h"

#include <string>

class TestProcess : public talvotest::ChildProcess
{
public:
    TestProcess(const std::wstring& program, const std::wstring& commandLine = L"",
                const talvotest::Environment& environment = {})
        : talvotest::ChildProcess(program, commandLine, environment)
    {
        waitStarted();
    }
    // Whether the program has ended (it is not waited for).
    bool ended() const { return started() && !running(); }
    void end() const { terminate(0); }
};

// The folder of the client stand-ins (Talvo.exe and the recording helper programs), from the environment.
inline std::wstring standinFolder()
{
    return talvotest::env(L"TALVO_STANDIN_BIN");
}
