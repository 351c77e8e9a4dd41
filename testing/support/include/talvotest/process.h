// Child processes of a test: a program (often this test program itself) started with extra environment
// variables, its exit code read back, and ended at the test's end if still running.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace talvotest
{

using Environment = std::vector<std::pair<std::wstring, std::wstring>>;

// The exit code reported for a program that could not be started or did not end within the safety net.
constexpr DWORD kNoExitCode = 0xFFFFFFFF;

// A command line given whole, for programs that must see exactly that (not their own path first).
struct WholeCommandLine
{
    std::wstring text;
};

// This test program's own path.
std::wstring selfPath();

class ChildProcess
{
public:
    // Starts `program` with the command line `"program" arguments`, the variables of `environment` added to
    // (or replacing those of) this process's environment, in `folder` (this process's when empty).
    ChildProcess(const std::wstring& program, const std::wstring& arguments = L"",
                 const Environment& environment = {}, const std::wstring& folder = L"");
    ChildProcess(const std::wstring& program, const WholeCommandLine& commandLine,
                 const Environment& environment = {}, const std::wstring& folder = L"");
    // Ends the program if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_process.hProcess != nullptr; }
    DWORD id() const { return m_process.dwProcessId; }
    HANDLE handle() const { return m_process.hProcess; }
    bool running() const;
    // Waits until the program ends; false (and a test failure naming the program) when it still runs after
    // the safety net.
    bool waitExit() const;
    // Waits for the end, then the exit code; kNoExitCode when it never started or never ended.
    DWORD exitCode() const;
    // Ends the program now (exit code `code`) and waits until it has gone.
    void terminate(UINT code = 1) const;
    // Waits until the started program has loaded its modules (a program just started cannot be told by its
    // modules yet); false when it ended first.
    bool waitStarted() const;

private:
    void start(std::wstring commandLine, const Environment& environment, const std::wstring& folder);

    std::wstring m_program;
    PROCESS_INFORMATION m_process = {};
};

// Runs the program to its end; its exit code (kNoExitCode when it could not start or never ended).
DWORD runProgram(const std::wstring& program, const std::wstring& arguments = L"",
                 const Environment& environment = {}, const std::wstring& folder = L"");
DWORD runProgram(const std::wstring& program, const WholeCommandLine& commandLine,
                 const Environment& environment = {}, const std::wstring& folder = L"");

// A run of this test program as a child of itself, for a case that needs a process of its own: only the test
// `testCase` (its full name, "Suite.Name", no pattern; a DISABLED_ one too) runs, with `arguments` and the
// variables of `environment`. The case proves that it ran: it begins with
//     if (!talvotest::inChildRun())
//         return; // only in the child run
// which holds only in such a run and notes the case's start (and, through GoogleTest, its end) in a record
// the parent reads. An exit code of 0 from a child that never began its case (a name that matches nothing, a
// case gated on something else) or that left it before its end (an exit from inside it, a skip) fails the
// parent's test.
class ChildRun
{
public:
    ChildRun(const std::string& testCase, const Environment& environment = {},
             const std::wstring& arguments = L"");
    ~ChildRun();
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    const ChildProcess& process() const { return *m_process; }
    // Waits for the end; the child's exit code, having failed the test unless the child began exactly its
    // case and, when the code is 0, ran it to its end.
    DWORD exitCode();

private:
    std::string m_case;
    std::wstring m_record;
    std::unique_ptr<ChildProcess> m_process;
};

// Runs `testCase` in a child run to its end (see ChildRun); its exit code, 0 when every check of the child
// held.
DWORD runSelf(const std::string& testCase, const Environment& environment = {},
              const std::wstring& arguments = L"");

// In a test case: whether this program runs as a child started by ChildRun; when it does, the case is noted
// as begun (and as ended when it ends).
bool inChildRun();

} // namespace talvotest
