// The page commands that reach the machine, under Wine against scratch trees in the product's app-data folder,
// in the install folder (this program's folder) and outside both, with a helper program built for the test:
// what is allowed happens (a program inside the install folder starts in its folder and is ended, files and
// folders inside the app-data folder are deleted, the shell is asked to open web addresses and the product's
// files), and each refused form (outside paths, UNC and device paths, switches, a link inside an allowed folder
// pointing out, the host's own process, a .bat) answers as a failure with nothing touched.
#include "commandutil.h"
#include "fakev8/fakev8.h"
#include "hostbuildconfig.h"
#include "hostconfine.h"
#include "jsbridge.h"
#include "logline.h"
#include "msghandlerregistry.h"
#include "pageorigin.h"
#include "pagetestsupport.h"
#include "windowmgr.h"
#include "../../../talvohost/tests/logcapture.h"
#include "talvotest/files.h"
#include "talvotest/process.h"
#include "talvotest/scratch.h"
#include "talvotest/wait.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string js(const std::wstring& text)
{
    std::string out = "'";
    for (char c : utf8(text))
        out += c == '\\' ? std::string("\\\\") : c == '\'' ? std::string("\\'") : std::string(1, c);
    return out + "'";
}

bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void writeFile(const std::wstring& path, const char* bytes = "x")
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes, (DWORD)strlen(bytes), &written, nullptr);
    CloseHandle(h);
}

std::wstring readFile(const std::wstring& path)
{
    std::wstring out;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    wchar_t buffer[1024];
    DWORD read = 0;
    if (ReadFile(h, buffer, sizeof buffer, &read, nullptr))
        out.assign(buffer, read / sizeof(wchar_t));
    CloseHandle(h);
    return out;
}

// Processes running the image of that name.
std::vector<DWORD> processesNamed(const wchar_t* name)
{
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, name) == 0)
            ids.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return ids;
}

// Every entry under the folder with its size, links not entered: what a refused command must leave as it was.
std::vector<std::wstring> listing(const std::wstring& folder, const std::wstring& prefix = L"")
{
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return out;
    do
    {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        out.push_back(prefix + name + L" " + std::to_wstring(found.nFileSizeLow));
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            for (const std::wstring& inner : listing(folder + L"\\" + name, prefix + name + L"\\"))
                out.push_back(inner);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(out.begin(), out.end());
    return out;
}

std::wstring selfImage()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::vector<std::wstring> g_shell;
void recordShell(const std::wstring& file, const std::wstring& parameters, int show)
{
    g_shell.push_back(file + L"|" + parameters + L"|" + std::to_wstring(show));
}

const wchar_t* const kHelper = L"pagecmdhelper.exe";

class MachineCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_exitFlag = false;
        pageorigin::setBrowserOrigins(7, {L"http://127.0.0.1"});
        fakev8::onRenderer([&] {
            browser = new fakev8::Browser(7);
            context = fakev8::page(browser.get(), "http://127.0.0.1/page.html");
            JsBridge::getInstance()->onContextCreated(browser.get(), nullptr, context.get());
        });
        const std::wstring tag = L"pagecmdtest-" + std::to_wstring(GetCurrentProcessId());
        install = selfFolder();
        installScratch = install + L"\\" + tag;
        appScratch = hostconfine::appDataFolder() + L"\\" + tag;
        ASSERT_TRUE(talvotest::makeFolders(installScratch));
        ASSERT_TRUE(talvotest::makeFolders(appScratch));
        g_shell.clear();
        hostconfine::setShellOpen(recordShell);
        hostconfine::shellBudget().refillForTest();
        started = outside / L"started.txt";
        SetEnvironmentVariableW(L"PAGECMDHELPER_STARTED", started.c_str());
    }
    void TearDown() override
    {
        hostconfine::setShellOpen(nullptr);
        SetEnvironmentVariableW(L"PAGECMDHELPER_STARTED", nullptr);
        talvotest::removeTree(installScratch);
        talvotest::removeTree(appScratch);
        fakev8::onRenderer([&] {
            JsBridge::getInstance()->onContextReleased(context.get());
            context = nullptr;
        });
    }

    std::string run(const std::string& script)
    {
        std::string out;
        fakev8::onRenderer([&] {
            CefRefPtr<CefV8Value> value;
            CefRefPtr<CefV8Exception> error;
            out = context->Eval(script, value, error)
                      ? fakev8::dump(value)
                      : "throw:" + (error ? error->GetMessage().ToString() : std::string("?"));
        });
        return out;
    }
    std::string command(const char* name, const std::string& parameters)
    {
        return run(std::string("dataRequest({command:'") + name + "', parameters:{" + parameters + "}})");
    }

    CefRefPtr<fakev8::Browser> browser;
    CefRefPtr<CefV8Context> context;
    std::wstring install, installScratch, appScratch;
    talvotest::ScratchFolder outside{L"pagecmd"};
    std::wstring started; // where the helper program records each start
};
} // namespace

TEST_F(MachineCommands, DeletesOnlyInsideTheProductsFolders)
{
    const std::wstring a = appScratch + L"\\a.txt";
    writeFile(a);
    EXPECT_EQ(command("talvo.inner.deletefile", "filepath:" + js(a)), "{ret:i0}");
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(command("talvo.inner.deletefile", "filepath:" + js(a)), "{ret:i-1}"); // gone: a failure

    const std::wstring tree = appScratch + L"\\tree";
    talvotest::makeFolders(tree + L"\\sub");
    writeFile(tree + L"\\x.txt");
    writeFile(tree + L"\\sub\\y.txt");
    EXPECT_EQ(command("talvo.inner.deletedir", "dirpath:" + js(tree + L"\\") + ", isdel:false"), "{ret:i0}");
    EXPECT_TRUE(exists(tree));
    EXPECT_FALSE(exists(tree + L"\\x.txt") || exists(tree + L"\\sub"));
    EXPECT_EQ(command("talvo.inner.deletedir", "dirpath:" + js(tree) + ", isdel:true"), "{ret:i0}");
    EXPECT_FALSE(exists(tree));
    // An entry that stays is a failure, never "done": a read-only file keeps its folder. One in the folder
    // emptied itself fails the call as well, though no folder's removal fails after it.
    talvotest::makeFolders(tree);
    writeFile(tree + L"\\ro.txt");
    writeFile(tree + L"\\x.txt");
    SetFileAttributesW((tree + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(command("talvo.inner.deletedir", "dirpath:" + js(tree) + ", isdel:false"), "{ret:i-1}");
    EXPECT_TRUE(exists(tree + L"\\ro.txt"));
    EXPECT_FALSE(exists(tree + L"\\x.txt"));
    SetFileAttributesW((tree + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    talvotest::makeFolders(tree + L"\\sub");
    writeFile(tree + L"\\sub\\ro.txt");
    SetFileAttributesW((tree + L"\\sub\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(command("talvo.inner.deletedir", "dirpath:" + js(tree) + ", isdel:true"), "{ret:i-1}");
    EXPECT_TRUE(exists(tree + L"\\sub\\ro.txt"));
    SetFileAttributesW((tree + L"\\sub\\ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(command("talvo.inner.deletedir", "dirpath:" + js(tree) + ", isdel:true"), "{ret:i0}");
    EXPECT_FALSE(exists(tree));

    const std::wstring inInstall = installScratch + L"\\f.txt";
    writeFile(inInstall);
    EXPECT_EQ(command("talvo.inner.deletefile", "filepath:" + js(inInstall)), "{ret:i0}");
    EXPECT_FALSE(exists(inInstall));

    // Refused: nothing is touched.
    const std::wstring kept = outside.write(L"kept.txt");
    const std::wstring keptInApp = appScratch + L"\\kept.txt";
    writeFile(keptInApp);
    const bool linked = talvotest::makeFolderLink(appScratch + L"\\link", outside.path());
    for (const std::wstring& path :
         {kept, L"\\\\?\\" + kept, L"\\\\.\\" + kept, L"\\\\127.0.0.1\\c$\\" + kept.substr(3),
          appScratch + L"\\..\\" + appScratch.substr(appScratch.rfind(L'\\') + 1) + L"\\..\\..\\kept.txt",
          std::wstring(L"kept.txt"), std::wstring(L"/kept.txt"), std::wstring(), appScratch + L"\\link\\kept.txt"})
        EXPECT_EQ(command("talvo.inner.deletefile", "filepath:" + js(path)), "{ret:i-1}") << utf8(path);
    for (const std::wstring& path :
         {outside.path(), hostconfine::appDataFolder(), install, install + L"\\", L"\\\\?\\" + appScratch,
          appScratch + L"\\link", std::wstring(L"C:\\"), std::wstring(L"..")})
        EXPECT_EQ(command("talvo.inner.deletedir", "dirpath:" + js(path) + ", isdel:true"), "{ret:i-1}")
            << utf8(path);
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.deletefile'})"), "throw:need object parameter");
    EXPECT_TRUE(exists(kept));
    EXPECT_TRUE(exists(keptInApp));
    EXPECT_TRUE(exists(install + L"\\pagecmdhelper.exe"));
    EXPECT_TRUE(linked);

    // Emptying a folder that holds a link never enters it: what it points to stays (Wine cannot remove a host
    // link through the system's calls, so the link itself may stay as well).
    const std::wstring emptyTarget = outside.folder(L"empty");
    ASSERT_TRUE(talvotest::makeFolderLink(appScratch + L"\\emptylink", emptyTarget));
    const std::string emptied = command("talvo.inner.deletedir", "dirpath:" + js(appScratch) + ", isdel:false");
    EXPECT_EQ(emptied, exists(appScratch + L"\\emptylink") ? "{ret:i-1}" : "{ret:i0}")
        << "the answer says whether the link stayed";
    EXPECT_TRUE(exists(emptyTarget)); // an empty folder a link points to stays too
    EXPECT_FALSE(exists(keptInApp));
    EXPECT_TRUE(exists(kept));
}

TEST_F(MachineCommands, StartsAndEndsOnlyTheProductsPrograms)
{
    const std::wstring helper = install + L"\\" + kHelper;
    ASSERT_TRUE(processesNamed(kHelper).empty());
    // Two programs started by the page, each in the program's folder; one call by name ends both.
    for (const wchar_t* name : {L"\\first.txt", L"\\second.txt"})
    {
        const std::wstring marker = appScratch + name;
        EXPECT_EQ(command("talvo.inner.runapp", "filename:" + js(helper) + ", commandline:" +
                                                    js(L"pagecmdhelper.exe \"" + marker + L"\"")),
                  "{ret:i0}");
        ASSERT_TRUE(talvotest::waitUntil([&] { return !readFile(marker).empty(); },
                                         "the started program writes its folder"));
        EXPECT_EQ(readFile(marker), install);
    }
    EXPECT_EQ(processesNamed(kHelper).size(), 2u);
    EXPECT_EQ(command("talvo.inner.terminateprocessbyname", "processname:'PAGECMDHELPER.EXE'"), "{ret:i0}");
    EXPECT_TRUE(talvotest::waitUntil([] { return processesNamed(kHelper).empty(); }, "the program ends"));
    EXPECT_EQ(command("talvo.inner.terminateprocessbyname", "processname:'pagecmdhelper.exe'"), "{ret:i-1}");

    {
        talvotest::ChildProcess child(helper);
        ASSERT_TRUE(child.waitStarted());
        EXPECT_EQ(command("talvo.inner.terminateprocess", "processid:" + std::to_string(GetProcessId(child.handle()))),
                  "{ret:i0}");
        EXPECT_EQ(child.exitCode(), 0u);
    }

    // Refused: a copy outside the install folder is neither started nor ended, nor is the host, nor a .bat.
    const std::wstring outsideHelper = outside / kHelper;
    ASSERT_TRUE(CopyFileW(helper.c_str(), outsideHelper.c_str(), FALSE));
    const std::wstring bat = installScratch + L"\\run.bat";
    writeFile(bat, "echo x > started.txt\r\n");
    for (const std::wstring& program : {outsideHelper, bat, L"\\\\?\\" + helper, std::wstring(L"\\\\127.0.0.1\\c$\\x.exe"),
                                        std::wstring(kHelper), installScratch, install + L"\\missing.exe"})
        EXPECT_EQ(command("talvo.inner.runapp", "filename:" + js(program) + ", commandline:''"), "{ret:i5}")
            << utf8(program);
    EXPECT_TRUE(processesNamed(kHelper).empty());
    EXPECT_FALSE(exists(installScratch + L"\\started.txt"));

    talvotest::ChildProcess stranger(outsideHelper);
    ASSERT_TRUE(stranger.waitStarted());
    const DWORD strangerId = GetProcessId(stranger.handle());
    EXPECT_EQ(command("talvo.inner.terminateprocessbyname", "processname:'pagecmdhelper.exe'"), "{ret:i-1}");
    EXPECT_EQ(command("talvo.inner.terminateprocess", "processid:" + std::to_string(strangerId)), "{ret:i5}");
    EXPECT_EQ(command("talvo.inner.terminateprocess", "processid:" + std::to_string(GetCurrentProcessId())),
              "{ret:i5}");
    EXPECT_EQ(WaitForSingleObject(stranger.handle(), 0), (DWORD)WAIT_TIMEOUT);
    stranger.terminate();
    // A process that does not exist answers Windows' own error (invalid parameter).
    EXPECT_EQ(command("talvo.inner.terminateprocess", "processid:4294967292"), "{ret:i87}");
}

TEST_F(MachineCommands, ShellOpensOnlyWebAddressesAndTheProductsFiles)
{
    for (const char* url : {"http://a.example/x?y=1", "HTTPS://a.example/", "mailto:someone@a.example"})
    {
        hostconfine::shellBudget().refillForTest(); // each opening is judged on its address alone
        EXPECT_EQ(command("talvo.inner.openurl", std::string("url:'") + url + "'"), "{ret:i0}") << url;
    }
    for (const char* url : {"file:///C:/windows/notepad.exe", "C:\\\\windows\\\\notepad.exe", "\\\\\\\\host\\\\s\\\\x.exe",
                            "javascript:alert(1)", "ms-settings:", "http:", "", "shell:startup"})
        EXPECT_EQ(command("talvo.inner.openurl", std::string("url:'") + url + "'"), "{ret:i-1}") << url;

    const std::wstring doc = appScratch + L"\\doc.txt";
    writeFile(doc);
    const std::wstring kept = outside.write(L"kept.txt");
    talvotest::makeFolderLink(appScratch + L"\\link", outside.path());
    hostconfine::shellBudget().refillForTest();
    EXPECT_EQ(command("talvo.inner.openfile", "filename:" + js(doc)), "{ret:i0}");
    hostconfine::shellBudget().refillForTest();
    EXPECT_EQ(command("talvo.inner.openfile", "filename:" + js(installScratch)), "{ret:i0}");
    for (const std::wstring& path :
         {kept, std::wstring(L"/root,C:\\windows"), std::wstring(L"-e"), L"\\\\?\\" + doc, std::wstring(L"\\\\host\\share\\x"),
          appScratch + L"\\missing.txt", appScratch + L"\\link\\kept.txt", std::wstring(L"C:\\windows\\notepad.exe")})
        EXPECT_EQ(command("talvo.inner.openfile", "filename:" + js(path)), "{ret:i-1}") << utf8(path);
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.openurl'})"), "throw:need object parameter");

    EXPECT_EQ(g_shell, (std::vector<std::wstring>{L"http://a.example/x?y=1||5", L"https://a.example/||5",
                                                  L"mailto:someone@a.example||5",
                                                  L"explorer.exe|\"" + doc + L"\"|1",
                                                  L"explorer.exe|\"" + installScratch + L"\"|1"}));
}

// "openfile" opens documents of the known kinds (text, pictures, sound, video, PDF, macro-free office documents)
// and nothing else: every other type, however harmless its name looks, may be registered to a program that runs,
// installs or mounts what it opens; office formats that can carry macros or embedded programs are no documents.
// Nor is a file whose content is a program, whatever its name: a shell that looks at content would run it.
TEST_F(MachineCommands, OpensOnlyDocumentsOfKnownTypes)
{
    const wchar_t* const documents[] = {L"notes.txt", L"photo.JPG", L"picture.png", L"song.mp3", L"clip.mp4",
                                        L"manual.pdf", L"letter.docx", L"sheet.xlsx", L"slides.pptx"};
    const wchar_t* const others[] = {
        L"x.msix", L"x.msixbundle", L"x.appx", L"x.appinstaller", L"x.jnlp", L"x.xll",  L"x.wsc",
        L"x.msu",  L"x.cab",        L"x.rdp",  L"x.cer",          L"x.iqy",  L"x.slk",  L"x.py",
        L"x.pyw",  L"x.mdb",        L"x.mde",  L"x.ade",          L"x.theme", L"x.vhd", L"x.iso",
        L"x.docm", L"x.xlsm",       L"x.html", L"x.svg",          L"noextension", L"x.txt.lnk",
        L"old.doc", L"old.xls",     L"old.ppt", L"x.rtf",         L"x.csv",  L"x.odt",  L"x.ods", L"x.odp"};
    // Programs under a document's name (the content is what counts): Windows, Linux, a script.
    const std::pair<const wchar_t*, const char*> programs[] = {
        {L"a.exe.pdf", "MZ\x90\x00"}, {L"b.pdf", "\x7f" "ELF\x01"}, {L"run.txt", "#!/bin/sh\nx\n"}};
    std::vector<std::wstring> expected;
    for (const wchar_t* name : documents)
    {
        const std::wstring path = appScratch + L"\\" + name;
        writeFile(path);
        hostconfine::shellBudget().refillForTest(); // each opening is judged on its type alone
        EXPECT_EQ(command("talvo.inner.openfile", "filename:" + js(path)), "{ret:i0}") << utf8(name);
        expected.push_back(L"explorer.exe|\"" + path + L"\"|1");
    }
    for (const wchar_t* name : others)
    {
        const std::wstring path = appScratch + L"\\" + name;
        writeFile(path);
        hostconfine::shellBudget().refillForTest();
        EXPECT_EQ(command("talvo.inner.openfile", "filename:" + js(path)), "{ret:i-1}") << utf8(name);
    }
    for (const auto& program : programs)
    {
        const std::wstring path = appScratch + L"\\" + program.first;
        writeFile(path, program.second);
        hostconfine::shellBudget().refillForTest();
        EXPECT_EQ(command("talvo.inner.openfile", "filename:" + js(path)), "{ret:i-1}") << utf8(program.first);
    }
    EXPECT_EQ(g_shell, expected);
}

// A hostile page's table: each form answers as a refusal, and afterwards nothing was started (the helper records
// every start, under any name), ended, opened or deleted: the trees read as before.
TEST_F(MachineCommands, HostilePagesStartAndTouchNothing)
{
    const std::wstring helper = install + L"\\" + kHelper;
    for (const wchar_t* name : {L"Uninstall.exe", L"TalvoSetup.exe", L"talvohost.exe"})
        ASSERT_TRUE(CopyFileW(helper.c_str(), (installScratch + L"\\" + name).c_str(), FALSE));
    const std::wstring doc = appScratch + L"\\doc.txt";
    writeFile(doc);
    const wchar_t* const programTypes[] = {L".exe", L".bat", L".cmd", L".lnk", L".url", L".hta", L".vbs",
                                           L".js",  L".msi", L".scr", L".ps1", L".EXE", L".com", L".reg"};
    for (const wchar_t* type : programTypes)
        writeFile(appScratch + L"\\x" + type, "x");
    // A link inside the app-data folder to a file outside it, beside a file of the product's own.
    const std::wstring target = outside.write(L"target.txt", "keep me");
    const std::wstring tree = appScratch + L"\\tree";
    ASSERT_TRUE(talvotest::makeFolders(tree));
    writeFile(tree + L"\\own.txt");
    ASSERT_TRUE(talvotest::makeFileLink(tree + L"\\link.txt", target));
    // A process under the host's name (as the host's sub-processes run), which it records apart.
    const std::wstring runningRecord = outside / L"running.txt";
    SetEnvironmentVariableW(L"PAGECMDHELPER_STARTED", runningRecord.c_str());
    talvotest::ChildProcess running(installScratch + L"\\talvohost.exe");
    // The record is whole once its line is there: the file is there, empty, from the moment the helper opens it
    // (its line is written at once when the helper closes it).
    ASSERT_TRUE(talvotest::waitUntil(
        [&] {
            const std::string text = talvotest::readBytes(runningRecord);
            return text.find('\n') != std::string::npos;
        },
        "the host-named process runs"));
    SetEnvironmentVariableW(L"PAGECMDHELPER_STARTED", started.c_str());

    const std::vector<std::wstring> outsideBefore = listing(outside.path()), installBefore = listing(installScratch);
    const std::string self = std::to_string(GetCurrentProcessId());
    struct Row
    {
        const char* command;
        std::string parameters;
        const char* answer;
    };
    std::vector<Row> rows = {
        // The setup programs and the host itself, whatever the command line.
        {"talvo.inner.runapp", "filename:" + js(installScratch + L"\\Uninstall.exe") + ", commandline:'Uninstall.exe -silence'", "{ret:i5}"},
        {"talvo.inner.runapp", "filename:" + js(installScratch + L"\\UNINSTALL.EXE") + ", commandline:''", "{ret:i5}"},
        {"talvo.inner.runapp", "filename:" + js(installScratch + L"\\TalvoSetup.exe") + ", commandline:'/S'", "{ret:i5}"},
        {"talvo.inner.runapp", "filename:" + js(installScratch + L"\\talvohost.exe") +
                                   ", commandline:'talvohost.exe --renderer-cmd-prefix=\"cmd /c x\"'", "{ret:i5}"},
        {"talvo.inner.runapp", "filename:" + js(selfImage()) + ", commandline:'x --gpu-launcher=x.exe --utility-cmd-prefix=x " +
                                   "--browser-subprocess-path=x.exe'", "{ret:i5}"},
        // Documents only: nothing the shell would run, however the name is written.
        {"talvo.inner.openfile", "filename:" + js(doc + L":x.exe"), "{ret:i-1}"},
        {"talvo.inner.openfile", "filename:" + js(appScratch + L"\\x.exe."), "{ret:i-1}"},
        {"talvo.inner.openfile", "filename:" + js(appScratch + L"\\x.exe "), "{ret:i-1}"},
        // Web and mail addresses only, read as the browser reads them.
        {"talvo.inner.openurl", "url:'fi\\tle:///C:/windows/notepad.exe#http://'", "{ret:i-1}"},
        {"talvo.inner.openurl", "url:'java\\nscript:alert(1)'", "{ret:i-1}"},
        {"talvo.inner.openurl", "url:'mailto:a@b.test\\\" -x'", "{ret:i-1}"},
        // Never a process of the host.
        {"talvo.inner.terminateprocess", "processid:" + self, "{ret:i5}"},
        {"talvo.inner.terminateprocess", "processid:" + std::to_string(GetProcessId(running.handle())), "{ret:i5}"},
        {"talvo.inner.terminateprocessbyname", "processname:'TALVOHOST.EXE'", "{ret:i-1}"},
        {"talvo.inner.terminateprocessbyname", "processname:" + js(selfImage().substr(selfImage().rfind(L'\\') + 1)), "{ret:i-1}"},
        // A link is never followed.
        {"talvo.inner.deletefile", "filepath:" + js(tree + L"\\link.txt"), "{ret:i-1}"},
    };
    for (const wchar_t* type : programTypes)
        rows.push_back({"talvo.inner.openfile", "filename:" + js(appScratch + L"\\x" + type), "{ret:i-1}"});
    for (const Row& row : rows)
        EXPECT_EQ(command(row.command, row.parameters), row.answer) << row.command << " " << row.parameters;
    // Emptying the folder that holds the link deletes the product's own file and leaves the target alone.
    const std::string emptied = command("talvo.inner.deletedir", "dirpath:" + js(tree) + ", isdel:true");
    EXPECT_EQ(emptied, exists(tree) ? "{ret:i-1}" : "{ret:i0}") << "the answer says whether the link stayed";
    EXPECT_FALSE(exists(tree + L"\\own.txt"));

    EXPECT_EQ(listing(outside.path()), outsideBefore) << "outside the product nothing changed";
    EXPECT_EQ(listing(installScratch), installBefore);
    EXPECT_FALSE(exists(started)) << "no program was started";
    EXPECT_TRUE(g_shell.empty());
    EXPECT_EQ(WaitForSingleObject(running.handle(), 0), (DWORD)WAIT_TIMEOUT) << "nothing was ended";
    running.terminate();
}

// The setup programs and the host are known by what they are, not by their names: a renamed copy of each in
// the install folder is never started. (Judged first without starting anything, so a build that would start one
// stops here.)
TEST_F(MachineCommands, NeverStartsTheSetupProgramsOrTheHostUnderAnotherName)
{
    std::wstring programs = TALVO_SETUP_PROGRAMS;
    int copies = 0;
    for (size_t at = 0; at <= programs.size(); ++copies)
    {
        const size_t bar = std::min(programs.find(L'|', at), programs.size());
        std::wstring original = programs.substr(at, bar - at);
        std::replace(original.begin(), original.end(), L'/', L'\\');
        at = bar + 1;
        const std::wstring copy = installScratch + L"\\tool" + std::to_wstring(copies) + L".exe";
        ASSERT_TRUE(CopyFileW(original.c_str(), copy.c_str(), FALSE)) << utf8(original);
        ASSERT_EQ(hostconfine::startableProgram(copy), L"") << utf8(original) << " copied as " << utf8(copy);
        EXPECT_EQ(command("talvo.inner.runapp", "filename:" + js(copy) + ", commandline:'x -silence'"), "{ret:i5}");
    }
    EXPECT_EQ(copies, 3);
    // The client's own programs still start (the helper carries no such resource).
    const std::wstring helperCopy = installScratch + L"\\tool.exe";
    ASSERT_TRUE(CopyFileW((install + L"\\" + kHelper).c_str(), helperCopy.c_str(), FALSE));
    EXPECT_EQ(hostconfine::startableProgram(helperCopy), helperCopy);
}

// The host's numeric file version carries its version and build whole (four numbers of 16 bits: major,
// minor * 100 + patch, build / 10000, build % 10000) and its text one says the version as it is.
TEST(HostProgram, ItsFileVersionHoldsTheVersionAndBuildWhole)
{
    std::wstring host = TALVO_SETUP_PROGRAMS;
    host = host.substr(host.rfind(L'|') + 1);
    std::replace(host.begin(), host.end(), L'/', L'\\');
    DWORD ignored = 0;
    std::vector<BYTE> data(GetFileVersionInfoSizeW(host.c_str(), &ignored));
    ASSERT_FALSE(data.empty()) << utf8(host);
    ASSERT_TRUE(GetFileVersionInfoW(host.c_str(), 0, (DWORD)data.size(), data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &size) && fixed);
    const unsigned major = HIWORD(fixed->dwFileVersionMS), minorPatch = LOWORD(fixed->dwFileVersionMS);
    const unsigned buildHigh = HIWORD(fixed->dwFileVersionLS), buildLow = LOWORD(fixed->dwFileVersionLS);
    EXPECT_LT(buildLow, 10000u);
    wchar_t version[64];
    swprintf(version, 64, L"%u.%u.%u", major, minorPatch / 100, minorPatch % 100);
    EXPECT_EQ(std::wstring(version), std::wstring(TALVO_HOST_VERSION));
    EXPECT_EQ(buildHigh * 10000u + buildLow, (unsigned)TALVO_HOST_BUILD);
    wchar_t* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040904b0\\FileVersion",
                               reinterpret_cast<void**>(&text), &size) && text);
    EXPECT_EQ(std::wstring(text), std::wstring(TALVO_HOST_VERSION) + L"." + std::to_wstring(TALVO_HOST_BUILD));
}

// A program outside the install folder is refused on its place alone: nothing of it is read (its last access
// time, set long ago, stays). A file beside it, read the same way, shows that the file system keeps access times.
TEST_F(MachineCommands, ReadsNothingOfAProgramOutsideTheInstallFolder)
{
    SYSTEMTIME longAgo = {2001, 1, 1, 1, 0, 0, 0, 0};
    FILETIME then = {};
    SystemTimeToFileTime(&longAgo, &then);
    const uint64_t thenValue = (uint64_t)then.dwHighDateTime << 32 | then.dwLowDateTime;
    auto lastAccess = [](const std::wstring& path) {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
        return (uint64_t)data.ftLastAccessTime.dwHighDateTime << 32 | data.ftLastAccessTime.dwLowDateTime;
    };
    auto copyUnread = [&](const std::wstring& path) {
        ASSERT_TRUE(CopyFileW((install + L"\\" + kHelper).c_str(), path.c_str(), FALSE));
        HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(SetFileTime(h, nullptr, &then, nullptr));
        CloseHandle(h);
        ASSERT_EQ(lastAccess(path), thenValue);
    };
    const std::wstring probe = outside / L"probe.exe", program = outside / L"tool.exe";
    copyUnread(probe);
    copyUnread(program);
    DWORD ignored = 0;
    GetFileVersionInfoSizeW(probe.c_str(), &ignored);
    if (lastAccess(probe) == thenValue)
        GTEST_SKIP() << "this file system keeps no access times: whether the program was read cannot be seen";
    EXPECT_EQ(hostconfine::startableProgram(program), L"");
    EXPECT_EQ(command("talvo.inner.runapp", "filename:" + js(program) + ", commandline:''"), "{ret:i5}");
    EXPECT_EQ(lastAccess(program), thenValue) << "the program outside the install folder was read";
}

// Starting a program is a launch like the shell's: once the page's share of the budget is spent, "runapp" starts
// nothing either.
TEST_F(MachineCommands, StartingAProgramTakesFromTheLaunchBudget)
{
    // A slow machine gives no launch back meanwhile.
    hostconfine::shellBudget().setRefillMsForTest(INFINITE, INFINITE);
    hostconfine::shellBudget().refillForTest();
    for (unsigned i = 0; i < hostconfine::kPageLaunchBurst; ++i)
        EXPECT_EQ(command("talvo.inner.openurl", "url:'http://a.example/" + std::to_string(i) + "'"), "{ret:i0}");
    const std::wstring helper = install + L"\\" + kHelper;
    EXPECT_EQ(command("talvo.inner.runapp", "filename:" + js(helper) + ", commandline:''"), "{ret:i5}");
    hostconfine::shellBudget().setRefillMsForTest(hostconfine::kShellRefillMs, hostconfine::kPageLaunchRefillMs);
    hostconfine::shellBudget().refillForTest();
    for (DWORD id : processesNamed(kHelper)) // a build that started it anyway leaves nothing running
        if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id))
        {
            TerminateProcess(h, 0);
            WaitForSingleObject(h, INFINITE);
            CloseHandle(h);
        }
    EXPECT_FALSE(exists(started)) << "the program was started";
}

// The repeat gates' clock stands still for a test, far from the ticks earlier tests saw: each gate starts a
// window of its own and stays in it.
uint32_t g_stillTick = 0;
uint32_t stillClock()
{
    return g_stillTick;
}

// A page that repeats refused calls does not grow the log with them: each kind of refusal passes a few times and
// the rest are left out.
TEST_F(MachineCommands, RefusalsAPageRepeatsGrowTheLogByAFewLines)
{
    g_stillTick = GetTickCount() + 0x80000000u;
    LogRepeatGate::setClock(&stillClock);
    LogCapture capture(1);
    const std::wstring kept = outside.write(L"kept.txt");
    const int calls = 300;
    for (int i = 0; i < calls; ++i)
    {
        command("talvo.inner.openfile", "filename:" + js(kept));
        command("talvo.inner.runapp", "filename:" + js(kept) + ", commandline:''");
        command("talvo.inner.loadurl", "url:'file:///C:/windows/win.ini'");
        command("talvo.inner.openurl", "url:'ms-settings:'");
    }
    LogRepeatGate::setClock(nullptr);
    const std::vector<std::wstring> lines = capture.texts("CEF");
    for (const wchar_t* refusal : {L"openfile refused", L"runapp refused", L"loadurl refused", L"openurl refused"})
    {
        const auto count = std::count_if(lines.begin(), lines.end(),
                                         [&](const std::wstring& l) { return l.rfind(refusal, 0) == 0; });
        EXPECT_GE(count, 1) << utf8(refusal);
        EXPECT_LE(count, 20) << utf8(refusal) << ": " << count << " lines for " << calls << " refusals";
    }
}

// A string longer than any command takes is refused before it goes anywhere, whatever the command; a string at
// the bound is taken. (The bound is the URL length browsers stop at, 2 MB.)
TEST_F(MachineCommands, RefusesAPageStringOverTwoMegabytes)
{
    const size_t bound = 2u << 20;
    auto text = [](size_t length) { return "new Array(" + std::to_string(length + 1) + ").join('a')"; };
    struct Row
    {
        std::string call;
        const char* answer;
    };
    const Row rows[] = {
        {"{command:'talvo.inner.loadurl', parameters:{url:'http://a.example/' + " + text(bound - 17) + "}}", "{ret:i0}"},
        {"{command:'talvo.inner.loadurl', parameters:{url:'http://a.example/' + " + text(bound - 16) + "}}",
         "{ret:i-1,errorstr:s\"parameter too long\"}"},
        {"{command:'talvo.inner.openfile', parameters:{filename:'C:\\\\' + " + text(bound) + "}}",
         "{ret:i-1,errorstr:s\"parameter too long\"}"},
        {"{command:'talvo.inner.gettickcount', parameters:{unused:" + text(bound + 1) + "}}",
         "{ret:i-1,errorstr:s\"parameter too long\"}"},
        {"{command:" + text(bound + 1) + "}", "{ret:i-1,errorstr:s\"parameter too long\"}"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(run("dataRequest(" + row.call + ")"), row.answer) << row.call.substr(0, 80);
    EXPECT_TRUE(g_shell.empty());
}

// A member is read from the page's object once: the value checked against the bound is the value the command
// acts on. A getter that answers a short text first and a long one afterwards is asked once.
TEST_F(MachineCommands, ReadsEachParameterOnceForTheBoundAndTheCommand)
{
    const std::string longText = "new Array(" + std::to_string((3u << 20) + 1) + ").join('a')";
    struct Row
    {
        const char* command;
        const char* member;
        const char* shortText;
        const char* answer;
    };
    const Row rows[] = {
        {"talvo.inner.loadurl", "url", "http://a.example/", "s\"0 reads=1\""},
        {"talvo.inner.openurl", "url", "ms-settings:", "s\"-1 reads=1\""},
    };
    for (const Row& row : rows)
    {
        const std::string script = std::string("(function () { var reads = 0; var p = {};") +
                                   " Object.defineProperty(p, '" + row.member + "', {enumerable: true, get: function () {" +
                                   " return reads++ ? 'http://a.example/' + " + longText + " : '" + row.shortText + "'; }});" +
                                   " var r = dataRequest({command: '" + row.command + "', parameters: p});" +
                                   " return r.ret + ' reads=' + reads; })()";
        EXPECT_EQ(run(script), row.answer) << row.command;
    }
    EXPECT_TRUE(g_shell.empty());
}

// Pages cannot make the shell start things without limit: a burst, then one more every few seconds.
TEST(LaunchBudget, GivesABurstThenOneLaunchPerRefill)
{
    for (DWORD start : {0ul, 0xFFFFF000ul}) // the tick count wraps
    {
        hostconfine::LaunchBudget budget(5, 3000);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(budget.take(1, start + i));
        EXPECT_FALSE(budget.take(1, start + 10));
        EXPECT_FALSE(budget.take(1, start + 2999));
        EXPECT_TRUE(budget.take(1, start + 3000));
        EXPECT_FALSE(budget.take(1, start + 3001));
        // A long quiet time gives back the burst, never more.
        int given = 0;
        while (budget.take(1, start + 600000))
            ++given;
        EXPECT_EQ(given, 5) << start;
    }
}

// Each page launches within a share of its own, so that one page cannot spend what the others may launch; the
// host's ceiling bounds them all together. A ceiling of 6 (one back a second) and shares of 2 (one back every
// 10 s): the launches of a few pages at the given ticks, and the answers.
TEST(LaunchBudget, EachPageLaunchesWithinItsOwnShareUnderTheHostsCeiling)
{
    struct Launch
    {
        int page;
        DWORD at;
        bool allowed;
    };
    struct Case
    {
        const char* name;
        std::vector<Launch> launches;
    };
    const Case cases[] = {
        {"a page's loop leaves the others their shares",
         {{1, 0, true}, {1, 1, true}, {1, 2, false}, {1, 3, false}, {1, 4, false}, {2, 5, true}, {3, 6, true}}},
        {"a page's share comes back one launch every 10 s",
         {{1, 0, true}, {1, 0, true}, {1, 9999, false}, {1, 10000, true}, {1, 10001, false}, {1, 30000, true},
          {1, 30000, true}, {1, 30000, false}}},
        {"the ceiling bounds every page together, and a refused launch costs no page its share",
         {{1, 0, true}, {1, 0, true}, {2, 0, true}, {2, 0, true}, {3, 0, true}, {3, 0, true}, {4, 0, false},
          {4, 999, false}, {4, 2000, true}, {4, 2000, true}, {5, 2000, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        hostconfine::LaunchBudget budget(6, 1000, 2000, 2, 10000);
        for (size_t i = 0; i < c.launches.size(); ++i)
        {
            const Launch& l = c.launches[i];
            EXPECT_EQ(budget.take(l.page, l.at), l.allowed) << "launch " << i << ": page " << l.page << " at " << l.at;
        }
    }
}

// The host's own figures: eight tasks' pages that each open four windows every 10 s for a minute launch their
// shares and no more, and a ninth page that launches once every 10 s meanwhile is never refused.
TEST(LaunchBudget, EightPagesLaunchingAtTheirPaceLeaveANinthItsLaunches)
{
    hostconfine::LaunchBudget budget(hostconfine::kShellBurst, hostconfine::kShellRefillMs, 2000,
                                     hostconfine::kPageLaunchBurst, hostconfine::kPageLaunchRefillMs);
    std::vector<int> launched(9, 0);
    for (DWORD at = 0; at < 60000; at += 100)
    {
        if (at % 2500 == 0)
        {
            for (int page = 1; page <= 8; ++page)
                launched[page - 1] += budget.take(page, at + page);
        }
        if (at % 10000 == 5000)
        {
            EXPECT_TRUE(budget.take(9, at)) << "the ninth page at " << at << " ms";
        }
    }
    for (int page = 1; page <= 8; ++page)
        EXPECT_EQ(launched[page - 1], (int)hostconfine::kPageLaunchBurst + 5) << "page " << page;
}

// The pages' shares are kept in a bounded table: a page whose share is whole again gives its place to another,
// and past the places in use a new page is refused until one comes free.
TEST(LaunchBudget, KeepsTheSharesOfABoundedNumberOfPages)
{
    const unsigned pages = hostconfine::LaunchBudget::kPages;
    hostconfine::LaunchBudget budget(pages * 4, 1, 2000, 2, 10000);
    for (unsigned page = 1; page <= pages; ++page)
        EXPECT_TRUE(budget.take((int)page, 0)) << page;
    EXPECT_FALSE(budget.take((int)pages + 1, 0)) << "every place holds a share in use";
    EXPECT_TRUE(budget.take(1, 0)) << "a page with a place keeps its share";
    EXPECT_FALSE(budget.take(1, 0));
    // Ten seconds on, every page but the first has its share whole again: their places are free.
    EXPECT_TRUE(budget.take((int)pages + 1, 10000));
    EXPECT_TRUE(budget.take((int)pages + 1, 10000));
    EXPECT_FALSE(budget.take((int)pages + 1, 10000)) << "the new page's share is its own";
    EXPECT_TRUE(budget.take(1, 10000)) << "the first page kept its place and its count";
    EXPECT_FALSE(budget.take(1, 10000));
}

namespace
{
// The budget's shared lock held by another program: a thread of its own takes it (so the mutex is not the test
// thread's) and holds it until release().
class ForeignLock
{
public:
    explicit ForeignLock(const std::wstring& name)
        : m_held(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_release(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        m_thread = std::thread([this, name] {
            HANDLE lock = CreateMutexW(nullptr, FALSE, name.c_str());
            WaitForSingleObject(lock, INFINITE);
            SetEvent(m_held);
            WaitForSingleObject(m_release, INFINITE);
            ReleaseMutex(lock);
            CloseHandle(lock);
        });
        WaitForSingleObject(m_held, INFINITE);
    }
    ~ForeignLock()
    {
        release();
        CloseHandle(m_held);
        CloseHandle(m_release);
    }
    void release()
    {
        SetEvent(m_release);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    HANDLE m_held, m_release;
    std::thread m_thread;
};
} // namespace

// The shared count's lock has a name any local program can take: one that holds it makes a launch fail after a
// while instead of stopping the page (and the host's thread) for good.
TEST(SharedLaunchBudget, ALockHeldByAnotherProgramRefusesTheLaunch)
{
    const std::wstring name = L"hostconfine-test-" + std::to_wstring(GetCurrentProcessId());
    hostconfine::LaunchBudget budget(5, INFINITE);
    ASSERT_TRUE(budget.share(name));
    ForeignLock other(name + L"-lock");
    std::atomic<int> answer{-1};
    HANDLE answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread launch([&] {
        answer = budget.take(1, GetTickCount()) ? 1 : 0;
        SetEvent(answered);
    });
    // The safety net is far above the lock's bound: only a launch that waits for ever runs into it.
    talvotest::waitForHandle(answered, "the launch's answer while the lock is held elsewhere");
    EXPECT_EQ(answer.load(), 0) << "a launch while the lock is held elsewhere";
    other.release();
    launch.join(); // after the safety net, the release lets a waiting launch end too
    EXPECT_TRUE(budget.take(1, GetTickCount())) << "the lock free again, launches go on";
    CloseHandle(answered);
}

// A launch waiting for the shared lock another program holds keeps no other caller of the budget waiting: here
// the launch would wait for ever, and the budget is set meanwhile from another thread.
TEST(SharedLaunchBudget, ALaunchWaitingForTheLockHoldsUpNoOtherCaller)
{
    const std::wstring name = L"hostconfine-wait-test-" + std::to_wstring(GetCurrentProcessId());
    hostconfine::LaunchBudget budget(5, INFINITE, INFINITE);
    ASSERT_TRUE(budget.share(name));
    ForeignLock other(name + L"-lock");
    HANDLE waiting = CreateEventW(nullptr, TRUE, FALSE, nullptr), set = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    budget.setBeforeSharedWaitForTest([&] { SetEvent(waiting); });
    std::atomic<int> answer{-1};
    std::thread launch([&] { answer = budget.take(1, GetTickCount()) ? 1 : 0; });
    ASSERT_TRUE(talvotest::waitForHandle(waiting, "the launch waiting for the lock"));
    std::thread caller([&] {
        budget.setRefillMsForTest(3000, 10000);
        SetEvent(set);
    });
    EXPECT_TRUE(talvotest::waitForHandle(set, "another caller of the budget while a launch waits for the lock"));
    EXPECT_EQ(answer.load(), -1) << "the launch ended before the lock was free";
    other.release();
    launch.join();
    caller.join();
    EXPECT_EQ(answer.load(), 1) << "the lock free, the launch goes on";
    for (HANDLE h : {waiting, set})
        CloseHandle(h);
}

// Run only as a child of the test below: a renderer sub-process of the host whose browser process is
// HOSTCONFINE_BROWSER. Of HOSTCONFINE_TRIES launches of the helper program by page HOSTCONFINE_PAGE, exactly
// HOSTCONFINE_ALLOWED start it.
TEST(SharedLaunchBudget, DISABLED_RendererProcess)
{
    if (!talvotest::inChildRun())
        return;
    auto number = [](const wchar_t* name) {
        wchar_t text[32] = {};
        GetEnvironmentVariableW(name, text, 32);
        return (DWORD)wcstoul(text, nullptr, 10);
    };
    // A slow machine gives no launch back meanwhile.
    hostconfine::shellBudget().setRefillMsForTest(INFINITE, INFINITE);
    ASSERT_TRUE(hostconfine::shareShellBudget(number(L"HOSTCONFINE_BROWSER")));
    const std::wstring helper = selfFolder() + L"\\" + kHelper;
    DWORD allowed = 0;
    for (DWORD i = 0; i < number(L"HOSTCONFINE_TRIES"); ++i)
        allowed += hostconfine::shellOpen((int)number(L"HOSTCONFINE_PAGE"), helper, L"", SW_HIDE);
    EXPECT_EQ(allowed, number(L"HOSTCONFINE_ALLOWED"));
}

// The renderer sub-processes of one host take from the budget of its browser process: a page's share spent in
// one renderer is spent in the next one and in the browser process too, and another page still has its own. The
// helper program records every start it makes.
TEST(SharedLaunchBudget, RendererProcessesOfOneHostTakeFromOneBudget)
{
    hostconfine::shellBudget().setRefillMsForTest(INFINITE, INFINITE);
    ASSERT_TRUE(hostconfine::shareShellBudget(GetCurrentProcessId())); // this process is the browser process
    hostconfine::shellBudget().refillForTest();
    talvotest::ScratchFolder scratch{L"sharedbudget"};
    const std::wstring record = scratch / L"started.txt";
    struct Row
    {
        int page, tries, allowed;
    };
    // Shares of two (README): page 1 takes its two, then none in another renderer; page 2 its own two.
    const Row renderers[] = {{1, 3, 2}, {1, 2, 0}, {2, 3, 2}};
    for (const Row& row : renderers)
    {
        EXPECT_EQ(talvotest::runSelf("SharedLaunchBudget.DISABLED_RendererProcess",
                                     {{L"HOSTCONFINE_BROWSER", std::to_wstring(GetCurrentProcessId())},
                                      {L"HOSTCONFINE_PAGE", std::to_wstring(row.page)},
                                      {L"HOSTCONFINE_TRIES", std::to_wstring(row.tries)},
                                      {L"HOSTCONFINE_ALLOWED", std::to_wstring(row.allowed)},
                                      {L"PAGECMDHELPER_STARTED", record}}),
                  0u)
            << "page " << row.page << ": " << row.tries << " tries, " << row.allowed << " allowed";
    }
    EXPECT_FALSE(hostconfine::shellLaunchAllowed(2)) << "the browser process shares the spent share";
    EXPECT_TRUE(hostconfine::shellLaunchAllowed(3)) << "another page has a share of its own";
    auto starts = [&] {
        const std::string text = talvotest::readBytes(record);
        return (size_t)std::count(text.begin(), text.end(), '\n');
    };
    // Every launch let through has started the helper once it recorded; the children have ended, so no launch
    // is still to come.
    EXPECT_TRUE(talvotest::waitUntil([&] { return starts() >= 4; }, "the helper's starts"));
    EXPECT_EQ(starts(), 4u);
    for (DWORD id : processesNamed(kHelper))
        if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id))
        {
            TerminateProcess(h, 0);
            WaitForSingleObject(h, INFINITE);
            CloseHandle(h);
        }
    hostconfine::shellBudget().setRefillMsForTest(hostconfine::kShellRefillMs, hostconfine::kPageLaunchRefillMs);
    hostconfine::shellBudget().refillForTest();
}

TEST_F(MachineCommands, TheShellIsNotStartedWithoutLimit)
{
    int opened = 0;
    for (int i = 0; i < 50; ++i)
        opened += command("talvo.inner.openurl", "url:'http://a.example/" + std::to_string(i) + "'") == "{ret:i0}";
    EXPECT_GE(opened, (int)hostconfine::kPageLaunchBurst) << "a page's share of two (README)";
    EXPECT_LT(opened, 50);
    EXPECT_EQ(g_shell.size(), (size_t)opened);
}
