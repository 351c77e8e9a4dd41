#include "talvo_app.h"
#include "talvo_renderdelegate.h"

#include "ceftalvoutils.h"
#include "hostconfine.h"
#include "hostglobals.h"
#include "logline.h"
#include "talvo_handler.h"

#include <windows.h>

#include <cstdlib>
#include <ctime>

int getProcessType()
{
    CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
    commandLine->InitFromString(GetCommandLineW());
    if (!commandLine->HasSwitch("type"))
        return 0;
    return commandLine->GetSwitchValue("type").ToString() == "renderer" ? 1 : 3;
}

CefRefPtr<CefTalvoApp> CefTalvoApp::getInstance()
{
    static CefRefPtr<CefTalvoApp>* instance = new CefRefPtr<CefTalvoApp>(new CefTalvoApp);
    return *instance;
}

CefTalvoApp::CefTalvoApp()
{
    m_browserDelegates.insert(new SwitchPolicy);
    m_renderDelegates.insert(new CefTalvoRenderDelegate);
}

int CefTalvoApp::initCefEnv()
{
    if (g_osVersionInfo.dwMajorVersion != 0 && g_osVersionInfo.dwMajorVersion < 6)
        LoadLibraryW(L"d3dcompiler_43.dll"); // kept loaded; a failure is ignored
    CefEnableHighDPISupport();
    CefMainArgs args(GetModuleHandleW(nullptr));
    getProcessType();
    int code = CefExecuteProcess(args, this, nullptr);
    if (code >= 0)
        return code;
    // The browser process keeps the host's shell-launch budget; its renderers are told whose it is.
    hostconfine::shareShellBudget(GetCurrentProcessId());
    CefSettings settings;
    initCefSettings(settings);
    settings.no_sandbox = 1;
    CefInitialize(args, settings, this, nullptr);
    return 0;
}

void CefTalvoApp::initCefSettings(CefSettings& settings)
{
    settings.single_process = g_multiProcess ? 0 : 1;
    std::wstring base = CefTalvoUtils::getAppDataDir() + L"/Roaming/kestrova/talvo/cache";
    settings.cache_path = base + L"/.cache";
    settings.log_file = base + L"/.log";
    settings.log_severity = LOGSEVERITY_ERROR;
    if (g_offScreen)
        settings.windowless_rendering_enabled = 1;
    // The debugging port lets any local program run script in every page: it is opened only where
    // debugging is allowed.
    if (g_canDebug == 1)
    {
        srand((unsigned)_time64(nullptr));
        m_remoteDebuggingPort = rand() % 10000 + (int)(GetCurrentProcessId() % 100) + 30000;
        settings.remote_debugging_port = m_remoteDebuggingPort;
        TALVO_LOG("CEF") << "port=" << m_remoteDebuggingPort;
    }
    settings.browser_subprocess_path = CefTalvoUtils::getModuleDir() + L"/talvohost.exe";
}

void CefTalvoApp::runMessageLoop()
{
    CefRunMessageLoop();
}

namespace
{
// Signals an event when CEF has written the cookie store (CEF calls it on its IO thread).
class FlushDone : public CefCompletionCallback
{
public:
    explicit FlushDone(HANDLE event) : m_event(event) {}
    void OnComplete() override { SetEvent(m_event); }
    IMPLEMENT_REFCOUNTING(FlushDone);

private:
    HANDLE m_event;
};

// Single-process mode ends the process right after this: the flush must have completed by then, or the
// cookies of the session are lost. A flush that never completes holds the exit up for a bounded time only.
void flushCookiesAndWait(CefRefPtr<CefCookieManager> cookies)
{
    const DWORD kFlushWaitMs = 3000;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!done)
    {
        cookies->FlushStore(nullptr);
        return;
    }
    if (cookies->FlushStore(new FlushDone(done)) && WaitForSingleObject(done, kFlushWaitMs) != WAIT_OBJECT_0)
        TALVO_LOG("CEF") << "cookie flush not complete after " << (unsigned)kFlushWaitMs << " ms";
    // The event stays open: a completion that comes after the wait still signals a valid handle.
}
} // namespace

void CefTalvoApp::unInitCefEnv()
{
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    if (CefRefPtr<CefCookieManager> cookies = CefCookieManager::GetGlobalManager(nullptr))
        flushCookiesAndWait(cookies);
    TALVO_LOG("CEF") << " ============================End CEF Module=========================================";
    if (g_multiProcess)
    {
        CefShutdown();
        TALVO_LOG("CEF") << " ============================CefShutdown Over multi=========================================";
        return;
    }
    if (!TerminateProcess(GetCurrentProcess(), 0))
    {
        CefShutdown();
        TALVO_LOG("CEF") << " ============================CefShutdown Over single=========================================";
    }
}

bool CefTalvoApp::createBrowser(const CefWindowInfo& windowInfo, const CefString& url, int id, cef_color_t background)
{
    if (!m_contextInitialized)
        return false;
    CefRefPtr<CefTalvoHandler> handler = CefTalvoHandlerMgr::getInstance()->getHandler(id, false);
    CefBrowserSettings settings;
    settings.windowless_frame_rate = 60;
    settings.javascript_access_clipboard = STATE_ENABLED;
    settings.javascript_dom_paste = STATE_ENABLED;
    settings.file_access_from_file_urls = STATE_ENABLED;
    settings.local_storage = STATE_ENABLED;
    settings.databases = STATE_ENABLED;
    settings.application_cache = STATE_ENABLED;
    settings.background_color = background;
    return CefBrowserHost::CreateBrowser(windowInfo, handler.get(), url, settings, nullptr);
}

// ---- switch policy -------------------------------------------------------------------------------------------

void CefTalvoApp::SwitchPolicy::onBeforeCommandLineProcessing(CefRefPtr<CefTalvoApp>, const CefString&,
                                                              CefRefPtr<CefCommandLine> commandLine)
{
    if (g_offScreen)
    {
        commandLine->AppendSwitch("off-screen-rendering-enabled");
        commandLine->AppendSwitch("allow-access-from-files");
        if (g_flash == 1)
        {
            commandLine->AppendSwitch("enable-system-flash");
            commandLine->AppendSwitch("allow-outdated-plugins");
        }
        else
            commandLine->AppendSwitch("disable-extensions");
        if (!commandLine->HasSwitch("disable-extensions") && !commandLine->HasSwitch("disable-pdf-extension"))
            commandLine->AppendSwitch("disable-surfaces");
        if (g_performance == L"low")
        {
            commandLine->AppendSwitch("disable-gpu");
            commandLine->AppendSwitch("disable-gpu-compositing");
        }
    }
    if (g_captureMode == 0)
        commandLine->AppendSwitch("no-proxy-server");
    commandLine->AppendSwitch("enable-smooth-scrolling");
    commandLine->AppendSwitch("enable-media-stream");
    commandLine->AppendSwitch("enable-aggressive-domstorage-flushing");
}

// ---- CEF callbacks -------------------------------------------------------------------------------------------

void CefTalvoApp::OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine)
{
    for (auto& d : m_browserDelegates)
        d->onBeforeCommandLineProcessing(this, processType, commandLine);
}

void CefTalvoApp::OnContextInitialized()
{
    m_contextInitialized = true;
    for (auto& d : m_browserDelegates)
        d->onContextInitialized(this);
}

void CefTalvoApp::OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> commandLine)
{
    for (auto& d : m_browserDelegates)
        d->onBeforeChildProcessLaunch(this, commandLine);
}

void CefTalvoApp::OnRenderProcessThreadCreated(CefRefPtr<CefListValue> extraInfo)
{
    // Entry 0: the browser process, whose shell-launch budget the renderer takes from (the delegates' follow).
    extraInfo->SetInt(0, (int)GetCurrentProcessId());
    for (auto& d : m_browserDelegates)
        d->onRenderProcessThreadCreated(this, extraInfo);
}

void CefTalvoApp::OnRenderThreadCreated(CefRefPtr<CefListValue> extraInfo)
{
    if (extraInfo && extraInfo->GetSize() > 0 && extraInfo->GetType(0) == VTYPE_INT)
        hostconfine::shareShellBudget((DWORD)extraInfo->GetInt(0));
    for (auto& d : m_renderDelegates)
        d->onRenderThreadCreated(this, extraInfo);
}

void CefTalvoApp::OnWebKitInitialized()
{
    for (auto& d : m_renderDelegates)
        d->onWebKitInitialized(this);
}

void CefTalvoApp::OnBrowserCreated(CefRefPtr<CefBrowser> browser)
{
    for (auto& d : m_renderDelegates)
        d->onBrowserCreated(this, browser);
}

void CefTalvoApp::OnBrowserDestroyed(CefRefPtr<CefBrowser> browser)
{
    for (auto& d : m_renderDelegates)
        d->onBrowserDestroyed(this, browser);
}

bool CefTalvoApp::OnBeforeNavigation(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                     CefRefPtr<CefRequest> request, NavigationType type, bool isRedirect)
{
    for (auto& d : m_renderDelegates)
        if (d->onBeforeNavigation(this, browser, frame, request, type, isRedirect))
            return true;
    return false;
}

void CefTalvoApp::OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefV8Context> context)
{
    for (auto& d : m_renderDelegates)
        d->onContextCreated(this, browser, frame, context);
}

void CefTalvoApp::OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefV8Context> context)
{
    for (auto& d : m_renderDelegates)
        d->onContextReleased(this, browser, frame, context);
}

void CefTalvoApp::OnUncaughtException(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Exception> exception,
                                      CefRefPtr<CefV8StackTrace> stackTrace)
{
    for (auto& d : m_renderDelegates)
        d->onUncaughtException(this, browser, frame, context, exception, stackTrace);
}

void CefTalvoApp::OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                       CefRefPtr<CefDOMNode> node)
{
    for (auto& d : m_renderDelegates)
        d->onFocusedNodeChanged(this, browser, frame, node);
}

bool CefTalvoApp::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                           CefRefPtr<CefProcessMessage> message)
{
    for (auto& d : m_renderDelegates)
        if (d->onProcessMessageReceived(this, browser, source, message))
            return true;
    return false;
}
