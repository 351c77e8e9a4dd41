// The inner commands that give a page the machine's own facilities: the time (from a registered handler),
// screen metrics, the tick count, the host's folder, the CEF version, the shell, programs, processes and
// deletions. They run at once on the page's thread. What reaches the machine is confined (hostconfine.h): a
// refused request answers as a failed one and touches nothing.
#include "ceftalvoutils.h"
#include "clientcommandrows.h"
#include "hostconfine.h"
#include "innercommands.h"
#include "logline.h"
#include "msghandlerregistry.h"

#include <windows.h>
#include <tlhelp32.h>

#include <memory>
#include <vector>

namespace innercommands
{
namespace
{
using commandutil::Call;
using commandutil::makeResult;

// The longest command line Windows takes.
const size_t kCommandLineMax = 32767;

void setMember(Call& call, const char* name, CefRefPtr<CefV8Value> value)
{
    (*call.result)->SetValue(name, value, V8_PROPERTY_ATTRIBUTE_NONE);
}

std::wstring text(const Call& call, const char* name)
{
    return member(call, name)->GetStringValue().ToWString();
}

// The page whose share of the launch budget a call takes from: its browser.
int launchingPage(const Call& call)
{
    CefRefPtr<CefBrowser> browser = call.context ? call.context->GetBrowser() : nullptr;
    return browser ? browser->GetIdentifier() : -1;
}

// "talvo.inner.getlocaltime": the time text comes from the handler under (1, 10201).
void getLocalTime(Call& call)
{
    std::unique_ptr<MsgHandlerArgs> args(new MsgHandlerArgs);
    if (MsgHandlerRegistry::getInstance()->invoke(1, 10201, args.get()) != 0 || !args->result)
    {
        *call.result = makeResult(call.context, -1);
        return;
    }
    *call.result = commandutil::makeObject(call.context);
    setMember(call, "time", CefV8Value::CreateString(args->result->GetString(0)));
}

void getScreenInfo(Call& call)
{
    *call.result = commandutil::makeObject(call.context);
    setMember(call, "screenwidth", CefV8Value::CreateInt(GetSystemMetrics(SM_CXSCREEN)));
    setMember(call, "screenheith", CefV8Value::CreateInt(GetSystemMetrics(SM_CYSCREEN)));
}

void getTickCount(Call& call)
{
    *call.result = makeResult(call.context, 0);
    setMember(call, "tick", CefV8Value::CreateUInt(GetTickCount()));
}

void getAppWorkDir(Call& call)
{
    *call.result = makeResult(call.context, 0);
    setMember(call, "workdir", CefV8Value::CreateString(CefTalvoUtils::getModuleDir()));
}

void getSystemMetrics(Call& call)
{
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    const int fx = GetSystemMetrics(SM_CXFULLSCREEN), fy = GetSystemMetrics(SM_CYFULLSCREEN);
    *call.result = makeResult(call.context, 0);
    setMember(call, "clientwidth", CefV8Value::CreateInt(cx));
    setMember(call, "clientheight", CefV8Value::CreateInt(cy));
    setMember(call, "screenwidth", CefV8Value::CreateInt(fx));
    setMember(call, "screenheight", CefV8Value::CreateInt(fy));
}

void getCefVersion(Call& call)
{
    *call.result = makeResult(call.context, 0);
    setMember(call, "cefversion", CefV8Value::CreateInt(66324));
}

// "talvo.inner.openfile": Explorer shows the document or folder, named quoted so that it is never read as
// switches.
void openFile(Call& call)
{
    if (!clientcommands::requireParameters(call))
        return;
    const std::wstring full = hostconfine::openablePath(text(call, "filename"));
    if (full.empty())
    {
        TALVO_PAGE_LOG_IN("CEF", "commandutil::doCommand") << "openfile refused";
        *call.result = makeResult(call.context, -1);
        return;
    }
    if (!hostconfine::shellOpen(launchingPage(call), L"explorer.exe", L"\"" + full + L"\"", SW_SHOWNORMAL))
    {
        TALVO_PAGE_LOG_IN("CEF", "commandutil::doCommand") << "openfile refused: too many launches";
        *call.result = makeResult(call.context, -1);
        return;
    }
    *call.result = makeResult(call.context, 0);
}

// "talvo.inner.openurl": the shell gets the address as the browser reads it.
void openUrl(Call& call)
{
    if (!clientcommands::requireParameters(call))
        return;
    const std::wstring url = hostconfine::openableUrl(text(call, "url"));
    const char* refusal = url.empty() ? "openurl refused: not http, https or mailto"
                          : !hostconfine::shellOpen(launchingPage(call), url, L"", SW_SHOW)
                              ? "openurl refused: too many launches"
                              : nullptr;
    if (refusal)
        TALVO_PAGE_LOG_IN("CEF", "commandutil::doCommand") << refusal;
    *call.result = makeResult(call.context, refusal ? -1 : 0);
}

// The process commands answer the thread's last-error value; it is cleared first so that success reads 0. A
// process is judged and ended through one handle.
void terminateProcess(Call& call)
{
    if (!clientcommands::requireParameters(call))
        return;
    const DWORD processId = member(call, "processid")->GetUIntValue();
    DWORD code = 0;
    // A process that is gone answers as Windows does; one outside the product is refused.
    HANDLE process = hostconfine::openEndableProcess(processId, code);
    if (process)
    {
        SetLastError(0);
        TerminateProcess(process, 0);
        code = GetLastError();
        CloseHandle(process);
    }
    *call.result = makeResult(call.context, (int)code);
}

void runApp(Call& call)
{
    if (!clientcommands::requireParameters(call))
        return;
    const std::wstring requested = text(call, "filename");
    std::wstring commandLine = text(call, "commandline");
    const std::wstring program = hostconfine::startableProgram(requested);
    if (program.empty() || commandLine.size() >= kCommandLineMax)
    {
        TALVO_PAGE_LOG_IN("CEF", "commandutil::doCommand") << "runapp refused";
        *call.result = makeResult(call.context, ERROR_ACCESS_DENIED);
        return;
    }
    // Starting a program is a launch like the shell's: it takes from the same budget.
    if (!hostconfine::shellLaunchAllowed(launchingPage(call)))
    {
        TALVO_PAGE_LOG_IN("CEF", "commandutil::doCommand") << "runapp refused: too many launches";
        *call.result = makeResult(call.context, ERROR_ACCESS_DENIED);
        return;
    }
    const std::wstring folder = program.substr(0, program.rfind(L'\\'));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write into the command line: it gets a copy of its own.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    SetLastError(0);
    const BOOL started = CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        folder.c_str(), &startup, &info);
    const DWORD code = GetLastError();
    if (started)
    {
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    *call.result = makeResult(call.context, (int)code);
}

void terminateProcessByName(Call& call)
{
    if (!clientcommands::requireParameters(call))
        return;
    const std::wstring name = text(call, "processname");
    int code = -1;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot != INVALID_HANDLE_VALUE)
    {
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        {
            if (_wcsicmp(entry.szExeFile, name.c_str()) != 0)
                continue;
            DWORD error = 0;
            HANDLE process = hostconfine::openEndableProcess(entry.th32ProcessID, error);
            if (!process)
                continue;
            SetLastError(0);
            TerminateProcess(process, 0);
            code = (int)GetLastError();
            CloseHandle(process);
        }
        CloseHandle(snapshot);
    }
    *call.result = makeResult(call.context, code);
}

void deleteDir(Call& call)
{
    if (!clientcommands::requireParameters(call))
        return;
    const std::wstring requested = text(call, "dirpath");
    const bool removeSelf = member(call, "isdel")->GetBoolValue();
    const std::wstring full = hostconfine::deletablePath(requested, true);
    const bool done = !full.empty() && CefTalvoUtils::deleteDirectory(full, removeSelf);
    *call.result = makeResult(call.context, done ? 0 : -1);
}

void deleteFile(Call& call)
{
    if (!clientcommands::requireParameters(call))
        return;
    const std::wstring full = hostconfine::deletablePath(text(call, "filepath"), false);
    const bool done = !full.empty() && CefTalvoUtils::deleteFileItself(full);
    *call.result = makeResult(call.context, done ? 0 : -1);
}
} // namespace

Bodies systemBodies()
{
    return {{1, getLocalTime},         {5, getScreenInfo},    {305, getTickCount},
            {306, getAppWorkDir},      {307, openFile},       {308, openUrl},
            {311, terminateProcess},   {312, runApp},         {314, terminateProcessByName},
            {315, getSystemMetrics},   {316, getCefVersion},  {319, deleteDir},
            {320, deleteFile}};
}
} // namespace innercommands
