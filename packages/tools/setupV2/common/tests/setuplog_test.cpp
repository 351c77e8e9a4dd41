// The setup log: file, mark and line format, the restart rule, cut messages, failures of its own file,
// and two processes sharing one log.
#include "setuplog.h"

#include "testsupport.h"

#include "talvotest/process.h"
#include "talvotest/wait.h"

#include <shlobj.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <set>

using namespace testsupport;

namespace
{
const std::string kMark("\xFF\xFE", 2);

std::wstring appData()
{
    wchar_t path[MAX_PATH + 1] = {0};
    SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE);
    return path;
}

// A log object of its own, writing into a file of the given name that starts out with `existing`
// (or does not exist for a negative size).
std::wstring prepare(const std::wstring& name, int64_t existing)
{
    std::wstring path = CSetupLog::instance().GetFolder() + name;
    DeleteFileW(path.c_str());
    if (existing >= 0)
    {
        EXPECT_TRUE(writeBytes(path, std::string((size_t)existing, 'A')));
    }
    return path;
}

// The process log of this program (it can be named only once, before its first line).
ProcessLog& processLog()
{
    static ProcessLog log(L"setuplog_test.log");
    return log;
}

const std::wregex kLine(LR"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] (.*))");
} // namespace

TEST(SetupLog, ProcessLogIsBuiltBeforeMainWithItsFolder)
{
    const std::wstring folder = appData() + L"\\kestrova\\talvo\\setup\\";
    EXPECT_EQ(CSetupLog::instance().GetFolder(), folder);
    DWORD attributes = GetFileAttributesW(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);

    // The installer's default name, the uninstaller's name: two files in the same folder.
    CSetupLog installer, uninstaller;
    EXPECT_EQ(installer.GetFilePath(), folder + L"setupV2.log");
    uninstaller.SetFileName(L"unistV2.log");
    EXPECT_EQ(uninstaller.GetFilePath(), folder + L"unistV2.log");
}

TEST(SetupLog, FirstLineCreatesTheFileWithMarkAndStampedLine)
{
    std::wstring path = prepare(L"setuplog_test_first.log", -1);
    SYSTEMTIME before;
    GetLocalTime(&before);
    {
        CSetupLog log;
        log.SetFileName(L"setuplog_test_first.log");
        EXPECT_FALSE(exists(path)); // opened only by the first line
        log.WriteLine(L"hello \u4F60\u597D");
        log.WriteLine(L"second");
        log.SetFileName(L"ignored.log"); // no effect once open
        EXPECT_EQ(log.GetFilePath(), path);
    }
    std::string bytes = readBytes(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), kMark);
    EXPECT_EQ(bytes.back(), '\0'); // UTF-16LE "\n", no terminating NUL unit after it
    std::wstring text = utf16(bytes, 2);
    ASSERT_EQ(text.size() * 2 + 2, bytes.size());
    std::wsmatch match;
    std::wstring first = text.substr(0, text.find(L"\r\n"));
    ASSERT_TRUE(std::regex_match(first, match, kLine)) << first.c_str();
    EXPECT_EQ(match[1].str(), L"hello \u4F60\u597D");
    wchar_t year[8];
    swprintf(year, 8, L"[%4d-", before.wYear);
    EXPECT_EQ(first.substr(0, 6), year);
    EXPECT_EQ(text.substr(text.find(L"\r\n") + 2 + 22), L"second\r\n");
}

TEST(SetupLog, RestartRuleAtFirstOpen)
{
    struct Row
    {
        int64_t existing; // -1: no file
        bool restart;
    } rows[] = {{-1, true}, {0, true}, {1, false}, {1048576, false}, {1048577, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.existing);
        std::wstring name = L"setuplog_test_rule.log";
        std::wstring path = prepare(name, row.existing);
        {
            CSetupLog log;
            log.SetFileName(name);
            log.WriteLine(L"row");
        }
        std::string bytes = readBytes(path);
        std::string before = row.restart ? kMark : std::string((size_t)row.existing, 'A');
        ASSERT_GT(bytes.size(), before.size());
        EXPECT_EQ(bytes.substr(0, before.size()), before);
        std::wstring line = utf16(bytes, before.size());
        EXPECT_TRUE(std::regex_match(line, std::wregex(LR"(\[[-0-9: ]{19}\] row\r\n)")));
        EXPECT_EQ(bytes.size(), before.size() + (22 + 5) * 2);
    }
}

// A log this object started goes again when nothing failed, or only an optional step did; one that told of a
// failure, or that other runs had written before, stays.
TEST(SetupLog, AnUneventfulLogStartedHereCanBeDiscarded)
{
    enum Step
    {
        Plain,    // the line is written outside any optional step
        Optional, // inside one
        After     // after an optional step has ended
    };
    struct Case
    {
        const char* what;
        bool existedBefore;
        const wchar_t* line;
        Step step;
        bool removed;
    } cases[] = {
        {"nothing failed", false, L"TalvoMainWindow::onClose, page 0", Plain, true},
        {"a failure", false, L"runExeFile,Error in CreateProcess x, last error is 2.", Plain, false},
        {"a failure in other words", false, L"TalvoSetupControl::onDecompressFinish, FAIL.", Plain, false},
        {"earlier runs' lines", true, L"TalvoMainWindow::onClose, page 0", Plain, false},
        {"an optional step failed", false, L"end download setting url failed.", Optional, true},
        {"a failure after an optional step", false, L"runExeFile,Error in CreateProcess x, last error is 2.", After,
         false},
    };
    for (const Case& c : cases)
    {
        const std::wstring name = L"discard_test.log";
        const std::wstring path = CSetupLog::instance().GetFolder() + name;
        DeleteFileW(path.c_str());
        if (c.existedBefore)
        {
            CSetupLog earlier;
            earlier.SetFileName(name);
            earlier.WriteLine(L"an earlier run");
        }
        CSetupLog log;
        log.SetFileName(name);
        if (c.step == Plain)
            log.WriteLine(c.line);
        else
        {
            {
                SetupLogOptionalStep optional;
                log.WriteLine(c.step == Optional ? c.line : L"start to dwonload setting url");
            }
            if (c.step == After)
                log.WriteLine(c.line);
        }
        EXPECT_EQ(log.DiscardIfUneventful(), c.removed) << c.what;
        EXPECT_EQ(GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES, c.removed) << c.what;
        log.WriteLine(L"after the end");
        EXPECT_EQ(GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES, c.removed)
            << c.what << ": a discarded log is not written again";
        DeleteFileW(path.c_str());
    }
}

TEST(SetupLog, LongMessageIsCutAndKeepsItsLineEnd)
{
    size_t mark = processLog().count();
    std::wstring longText(3000, L'x');
    EXPECT_EQ(formatString(L"%s", longText.c_str()), std::wstring(2047, L'x'));
    EXPECT_EQ(formatString(L"%s=%d", L"n", 5), L"n=5");

    setupLog(L"%s", longText.c_str());
    setupLog(L"next %d", 2);
    // A message's own line end is not doubled.
    setupLog(L"with newline\n");
    std::vector<std::wstring> messages = processLog().messagesSince(mark);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], std::wstring(2047, L'x'));
    EXPECT_EQ(messages[1], L"next 2");
    EXPECT_EQ(messages[2], L"with newline");
}

TEST(SetupLog, OutsideTextStaysOnItsLineWithEveryCharacterVisible)
{
    const struct
    {
        std::wstring text;
        std::wstring shown;
    } cases[] = {
        {L"C:\\Games\\Talvo", L"C:\\Games\\Talvo"}, // separators and plain text as they are
        {L"C:\\a\r\nb\x1b[2Jc\tq\x7f", L"C:\\a\\x0d\\x0ab\\x1b[2Jc\\x09q\\x7f"},
        {std::wstring(L"a\0b", 3), L"a\\x00b"},                          // a NUL does not end the text
        {L"x\x85y\x9f\xa0z", L"x\\x85y\\x9f\xa0z"},                  // C1 controls; a no-break space is text
        {L"p\x2028q\x2029", L"p\\u2028q\\u2029"},                    // line and paragraph separators
        {L"安装\\目录", L"安装\\目录"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(visibleText(c.text), c.shown) << "case " << (&c - cases);

    size_t mark = processLog().count();
    setupLog(L"path %s refused", visibleText(cases[1].text).c_str());
    EXPECT_EQ(processLog().messagesSince(mark), std::vector<std::wstring>{L"path " + cases[1].shown + L" refused"});
}

TEST(SetupLog, FileStreamFailuresAreLoggedExactly)
{
    size_t mark = processLog().count();
    std::wstring folder = scratchFolder(L"stream");
    std::wstring missing = folder + L"\\no-folder\\f.txt";
    std::wstring file = folder + L"\\f.txt";
    ASSERT_TRUE(writeBytes(file, "abc"));

    CFileStream stream;
    EXPECT_FALSE(stream.Create(missing, GENERIC_WRITE));
    EXPECT_EQ(stream.Write("x", 1), 0u); // closed: nothing, no message
    EXPECT_EQ(stream.Seek(5, CFileStream::SeekBegin), 0);
    ASSERT_TRUE(stream.Create(file, GENERIC_READ));
    EXPECT_EQ(stream.GetSize(), 3);
    EXPECT_EQ(stream.Write("x", 1), 0u);
    EXPECT_EQ(stream.Seek(-5, CFileStream::SeekBegin), -1);
    stream.Close();

    CFileStream::setFailureLogging(false); // the uninstaller's form
    EXPECT_FALSE(stream.Create(missing, GENERIC_WRITE));
    CFileStream::setFailureLogging(true);

    std::vector<std::wstring> expected = {
        L"CFileStream::Create, Open " + missing + L" fail, Error: 3.",
        L"Write file " + file + L" error: 5.",
        L"CFileStream::Seek, Seek file " + file + L" to -5 error: 131.",
    };
    EXPECT_EQ(processLog().messagesSince(mark), expected);
    removeTree(folder);
}

TEST(SetupLog, FileStreamOpensExistingAndCreatesMissing)
{
    std::wstring folder = scratchFolder(L"stream2");
    std::wstring file = folder + L"\\f.txt";
    ASSERT_TRUE(writeBytes(file, "abcdef"));
    CFileStream stream;
    ASSERT_TRUE(stream.Create(file, GENERIC_WRITE));
    EXPECT_EQ(stream.GetSize(), 6); // not truncated
    EXPECT_EQ(stream.Seek(0, CFileStream::SeekEnd), 6);
    EXPECT_EQ(stream.Write("gh", 2), 2u);
    EXPECT_EQ(stream.Seek(1, CFileStream::SeekBegin), 1);
    EXPECT_EQ(stream.GetSize(), 8);
    EXPECT_EQ(stream.Seek(0, CFileStream::SeekCurrent), 1); // GetSize keeps the position
    EXPECT_TRUE(stream.Truncate());
    EXPECT_EQ(stream.GetSize(), 0);
    ASSERT_TRUE(stream.Create(folder + L"\\new.txt", GENERIC_WRITE)); // reopening closes the first
    EXPECT_EQ(stream.GetPath(), folder + L"\\new.txt");
    stream.Close();
    EXPECT_TRUE(isFileExist(file));
    EXPECT_TRUE(isFileExist(folder + L"\\new.txt"));
    EXPECT_FALSE(isFileExist(folder)); // a folder is no file
    EXPECT_FALSE(isFileExist(folder + L"\\none.txt"));
    removeTree(folder);
}

TEST(SetupLog, UnopenableFileLosesTheLineAndIsTriedAgain)
{
    std::wstring name = L"setuplog_test_blocked.log";
    std::wstring path = prepare(name, -1);
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)); // a folder where the file should be
    size_t mark = processLog().count();
    {
        CSetupLog log;
        log.SetFileName(name);
        log.WriteLine(L"lost"); // the open fails; its failure message must not re-enter any log
        RemoveDirectoryW(path.c_str());
        log.WriteLine(L"kept");
    }
    std::string bytes = readBytes(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), kMark);
    EXPECT_EQ(utf16(bytes, 2).substr(22), L"kept\r\n");
    // The failure message of the log's own file is dropped, not written into any log.
    EXPECT_TRUE(processLog().messagesSince(mark).empty());
}

// Child side of the two-process test: writes numbered lines through the process log.
TEST(LogChild, WriteLines)
{
    if (!talvotest::inChildRun())
        return; // run by SetupLog.TwoProcessesShareOneLog
    const char* setting = std::getenv("TALVO_LOG_CHILD");
    ASSERT_NE(setting, nullptr);
    std::string text = setting; // name;tag;count;event
    size_t a = text.find(';'), b = text.find(';', a + 1), c = text.find(';', b + 1);
    std::wstring name = widen(text.substr(0, a));
    std::wstring tag = widen(text.substr(a + 1, b - a - 1));
    int count = std::atoi(text.substr(b + 1, c - b - 1).c_str());
    std::wstring event = widen(text.substr(c + 1));
    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, event.c_str());
    HANDLE ready = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, (event + L"-ready").c_str());
    ASSERT_TRUE(go && ready);
    setupLogSetFileName(name.c_str());
    ReleaseSemaphore(ready, 1, nullptr);
    ASSERT_TRUE(talvotest::waitForHandle(go, "the parent's go")); // both children start writing together
    CloseHandle(go);
    CloseHandle(ready);
    for (int i = 0; i < count; ++i)
        setupLog(L"child %s line %d", tag.c_str(), i);
}

TEST(SetupLog, TwoProcessesShareOneLogWithoutLosingLines)
{
    const int kCount = 3000;
    std::wstring name = L"setuplog_test_shared.log";
    std::wstring path = prepare(name, -1);
    {
        CSetupLog first;
        first.SetFileName(name);
        first.WriteLine(L"parent");
    }
    std::wstring event = L"Local\\talvo-setuplog-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
    HANDLE ready = CreateSemaphoreW(nullptr, 0, 2, (event + L"-ready").c_str());
    ASSERT_TRUE(go && ready);

    std::vector<std::unique_ptr<talvotest::ChildRun>> children;
    for (const wchar_t* tag : {L"A", L"B"})
    {
        std::wstring setting = name + L";" + tag + L";" + std::to_wstring(kCount) + L";" + event;
        children.push_back(std::make_unique<talvotest::ChildRun>(
            "LogChild.WriteLines", talvotest::Environment{{L"TALVO_LOG_CHILD", setting}}));
        ASSERT_TRUE(children.back()->process().started());
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(talvotest::waitForHandle(ready, "a child ready to write"));
    SetEvent(go);
    for (const auto& child : children)
        EXPECT_EQ(child->exitCode(), 0u);
    CloseHandle(go);
    CloseHandle(ready);

    std::string bytes = readBytes(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), kMark);
    std::wstring text = utf16(bytes, 2);
    EXPECT_EQ(text.find(L'\xFEFF'), std::wstring::npos);
    std::map<std::wstring, std::set<int>> seen;
    size_t lines = 0, begin = 0;
    for (size_t end = text.find(L"\r\n"); end != std::wstring::npos; end = text.find(L"\r\n", begin))
    {
        std::wstring line = text.substr(begin, end - begin);
        begin = end + 2;
        ++lines;
        std::wsmatch match;
        ASSERT_TRUE(std::regex_match(line, match, kLine)) << "torn line " << lines;
        std::wstring message = match[1].str();
        if (message == L"parent")
            continue;
        wchar_t tag[8];
        int number = -1;
        ASSERT_EQ(swscanf(message.c_str(), L"child %1ls line %d", tag, &number), 2) << "line " << lines;
        EXPECT_TRUE(seen[tag].insert(number).second);
    }
    EXPECT_EQ(begin, text.size()); // nothing after the last CR LF
    EXPECT_EQ(lines, 1u + 2 * kCount);
    EXPECT_EQ(seen[L"A"].size(), (size_t)kCount);
    EXPECT_EQ(seen[L"B"].size(), (size_t)kCount);
}
