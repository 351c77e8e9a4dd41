/*
 * Starts programs as child processes with extra environment variables, waits for their end and
 * hands back their exit codes; it can also run a test case of this very program in a child. For
 * that, the parent passes the path of a temporary record through the environment, and the child's
 * case calls inChildRun(), which notes its beginning and adds a listener that notes its end.
 * ChildRun::exitCode() checks those notes once the child has ended. Waits go through the shared
 * safety net, so a hung child becomes a test failure.
 */
#include "talvotest/process.h"

#include "talvotest/files.h"
#include "talvotest/wait.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <mutex>

namespace talvotest
{
namespace
{
// CreateProcess takes the child's environment from this process's: the variables are set around the call,
// one start at a time.
std::mutex g_environmentLock;
} // namespace

std::wstring selfPath()
{
    wchar_t path[32768] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, 32768);
    return std::wstring(path, length);
}

ChildProcess::ChildProcess(const std::wstring& program, const std::wstring& arguments,
                           const Environment& environment, const std::wstring& folder)
    : m_program(program)
{
    // The quotes keep a path with spaces together: C:\a b\c.exe with the arguments -x gives "C:\a
    // b\c.exe" -x.
    start(L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments), environment, folder);
}

ChildProcess::ChildProcess(const std::wstring& program, const WholeCommandLine& commandLine,
                           const Environment& environment, const std::wstring& folder)
    : m_program(program)
{
    start(commandLine.text, environment, folder);
}

void ChildProcess::start(std::wstring line, const Environment& environment, const std::wstring& folder)
{
    // The environment belongs to the whole process, so setting, starting and restoring stay under
    // one lock; otherwise a start on another thread could inherit these variables or save them as
    // the original values.
    std::lock_guard<std::mutex> lock(g_environmentLock);
    std::vector<std::pair<std::wstring, std::wstring>> saved;
    std::vector<std::wstring> unset;
    for (const auto& [name, value] : environment)
    {
        // Without a buffer the call returns the size needed, terminator included: a variable set
        // to an empty string gives 1 and is restored as empty, while 0 means it was not set.
        if (GetEnvironmentVariableW(name.c_str(), nullptr, 0))
            saved.emplace_back(name, env(name.c_str()));
        else
            unset.push_back(name);
        SetEnvironmentVariableW(name.c_str(), value.c_str());
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    // CreateProcessW may write into the command line, so it gets this function's own copy.
    if (CreateProcessW(m_program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup, &m_process))
        CloseHandle(m_process.hThread);
    else
        m_process = {};
    for (const auto& [name, value] : saved)
        SetEnvironmentVariableW(name.c_str(), value.c_str());
    // A null value removes the variable, where an empty string would leave it defined.
    for (const std::wstring& name : unset)
        SetEnvironmentVariableW(name.c_str(), nullptr);
}

ChildProcess::~ChildProcess()
{
    if (!m_process.hProcess)
        return;
    // Closing the handle does not end a process, so a child still running is terminated first.
    if (running())
        terminate();
    CloseHandle(m_process.hProcess);
}

bool ChildProcess::running() const
{
    // A process handle is signalled once the process has ended, so a zero wait that times out
    // means it still runs.
    return m_process.hProcess && WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT;
}

bool ChildProcess::waitExit() const
{
    if (!m_process.hProcess)
        return false;
    return waitForHandle(m_process.hProcess, ("the end of " + narrow(m_program)).c_str());
}

DWORD ChildProcess::exitCode() const
{
    // The wait comes first because a running process reports STILL_ACTIVE as its code. A child
    // that never started or outlasted the safety net gives kNoExitCode.
    if (!waitExit())
        return kNoExitCode;
    DWORD code = kNoExitCode;
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

void ChildProcess::terminate(UINT code) const
{
    if (!m_process.hProcess)
        return;
    // TerminateProcess can return before the process is gone, hence the wait after it.
    TerminateProcess(m_process.hProcess, code);
    waitForHandle(m_process.hProcess, ("the end of terminated " + narrow(m_program)).c_str());
}

bool ChildProcess::waitStarted() const
{
    return waitUntil(
               [this]
               {
                   // A child that has already ended stops the wait here instead of using up the
                   // safety net; the running() after the wait then makes the result false.
                   if (!running())
                       return true;
                   // While the child is still being set up, the snapshot can fail or hold no
                   // module; both count as not ready and are tried again.
                   HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, m_process.dwProcessId);
                   if (modules == INVALID_HANDLE_VALUE)
                       return false;
                   MODULEENTRY32W module = {};
                   module.dwSize = sizeof(module);
                   bool ready = Module32FirstW(modules, &module);
                   CloseHandle(modules);
                   return ready;
               },
               ("the start of " + narrow(m_program)).c_str()) &&
           running();
}

namespace
{
DWORD runToTheEnd(const ChildProcess& child, const std::wstring& program)
{
    if (!child.started())
    {
        ADD_FAILURE() << "could not start " << narrow(program) << " (error " << GetLastError() << ")";
        return kNoExitCode;
    }
    return child.exitCode();
}
} // namespace

DWORD runProgram(const std::wstring& program, const std::wstring& arguments, const Environment& environment,
                 const std::wstring& folder)
{
    // The temporary child lives until this statement ends, so its handle stays open during the
    // wait, and its destructor terminates a child that outlasts the safety net.
    return runToTheEnd(ChildProcess(program, arguments, environment, folder), program);
}

DWORD runProgram(const std::wstring& program, const WholeCommandLine& commandLine,
                 const Environment& environment, const std::wstring& folder)
{
    return runToTheEnd(ChildProcess(program, commandLine, environment, folder), program);
}

namespace
{
// Names the record a child run writes: where the child notes which case it began and how that case ended.
const wchar_t kChildRecord[] = L"TALVOTEST_CHILD_RECORD";

std::string fullName(const ::testing::TestInfo& info)
{
    // The Suite.Name form that a test filter takes, so exitCode() can compare it with m_case.
    return std::string(info.test_suite_name()) + "." + info.name();
}

// Appends one line to the record (opened and closed for each line, so what was written stays when the child
// dies in the middle of its case).
void noteInRecord(const std::string& line)
{
    const std::wstring record = env(kChildRecord);
    HANDLE file = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(file);
}

// Notes how each case that began as a child's case ended.
class ChildRecordListener : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const ::testing::TestResult* result = info.result();
        // A skipped case has not failed either, so it is told apart before "passed" is the only
        // answer left. A line reads, for example, "passed SupportChild.Passes".
        noteInRecord((result->Skipped() ? "skipped " : result->Failed() ? "failed " : "passed ") + fullName(info));
    }
};
} // namespace

bool inChildRun()
{
    if (env(kChildRecord).empty())
        return false;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return false;
    // One listener serves the whole process: a second would note each end twice, and exitCode()
    // accepts exactly one "passed" line.
    static bool listening = false;
    if (!listening)
    {
        ::testing::UnitTest::GetInstance()->listeners().Append(new ChildRecordListener);
        listening = true;
    }
    // Written before the case goes on, so a child that dies in its body leaves a beginning without
    // an end.
    noteInRecord("began " + fullName(*info));
    return true;
}

ChildRun::ChildRun(const std::string& testCase, const Environment& environment, const std::wstring& arguments)
    : m_case(testCase)
{
    wchar_t folder[MAX_PATH + 1] = {}, record[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    // With 0 as its number, the call picks an unused name and creates the empty file.
    if (!GetTempFileNameW(folder, L"tcr", 0, record))
        ADD_FAILURE() << "no record for the child run of " << testCase << " (error " << GetLastError() << ")";
    m_record = record;
    Environment childEnvironment = environment;
    childEnvironment.emplace_back(kChildRecord, m_record);
    std::wstring line = L"--gtest_filter=" + widen(testCase) + L" --gtest_also_run_disabled_tests";
    if (!arguments.empty())
        line = arguments + L" " + line;
    m_process = std::make_unique<ChildProcess>(selfPath(), line, childEnvironment);
}

ChildRun::~ChildRun()
{
    // The child has to end before its record is deleted, since a late note would create the file
    // again.
    m_process.reset();
    if (!m_record.empty())
        DeleteFileW(m_record.c_str());
}

DWORD ChildRun::exitCode()
{
    const DWORD code = runToTheEnd(*m_process, selfPath());
    // The failed start or wait has already been reported, so the record is not judged as well.
    if (code == kNoExitCode)
        return code;
    std::vector<std::string> began, ended;
    const std::string text = readBytes(m_record);
    // Only lines closed by a newline count. "began A.B\npassed A.B\n" gives began = {"A.B"} and
    // ended = {"passed A.B"}.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    {
        const std::string line = text.substr(start, end - start);
        if (line.compare(0, 6, "began ") == 0)
            began.push_back(line.substr(6));
        else
            ended.push_back(line);
    }
    // The first mismatch is the one reported. How the case ended matters only for exit code 0; any
    // other code goes to the caller without a look at the ending.
    if (began.empty())
        ADD_FAILURE() << "the child run of " << m_case << " (exit code " << code
                      << ") began no case: no test has that name, or it does not begin with inChildRun()";
    else if (began != std::vector<std::string>{m_case})
        ADD_FAILURE() << "the child run of " << m_case << " began " << began.front() << " and " << began.size() - 1
                      << " more";
    else if (code == 0 && ended != std::vector<std::string>{"passed " + m_case})
        ADD_FAILURE() << "the child run of " << m_case << " exited with 0 but its case "
                      << (ended.empty() ? std::string("never ended") : "ended as " + ended.front());
    return code;
}

DWORD runSelf(const std::string& testCase, const Environment& environment, const std::wstring& arguments)
{
    return ChildRun(testCase, environment, arguments).exitCode();
}

} // namespace talvotest
