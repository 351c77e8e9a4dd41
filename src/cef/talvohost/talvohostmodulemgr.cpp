#include "talvohostmodulemgr.h"

#include "clientbridge.h"
#include "pageorigin.h"

#include "clientwindowmessages.h"
#include "crashreporter.h"
#include "hostbuildconfig.h"
#include "hostglobals.h"
#include "hostsettings.h"
#include "logline.h"
#include "logredact.h"
#include "msghandlerregistry.h"
#include "ceftalvoutils.h"
#include "talvo_app.h"
#include "seams/windowmgr.h"

TalvoHostModuleMgr* TalvoHostModuleMgr::s_instance = nullptr;

TalvoHostModuleMgr* TalvoHostModuleMgr::getInstance()
{
    if (!s_instance)
        s_instance = new TalvoHostModuleMgr;
    return s_instance;
}

bool TalvoHostModuleMgr::init()
{
    m_commandLine = GetCommandLineW();
    readHostSettings(m_commandLine, CefTalvoUtils::getModuleDir() + L"\\h5.ini");

    g_osVersionInfo = OSVERSIONINFOW();
    g_osVersionInfo.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(&g_osVersionInfo);
#pragma GCC diagnostic pop
    TALVO_LOG("CEFHOST") << "System = windows " << g_osVersionInfo.dwMajorVersion << "."
                         << g_osVersionInfo.dwMinorVersion;
    TALVO_LOG("CEFHOST") << "CEFVersion = " << TALVO_HOST_BUILD;

    if (HMODULE shcore = LoadLibraryW(L"API-MS-WIN-SHCORE-SCALING-L1-1-1.DLL"))
    {
        typedef HRESULT(WINAPI * SetAwareness)(int);
        if (auto set = reinterpret_cast<SetAwareness>(
                reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness"))))
            set(0);
        FreeLibrary(shcore);
    }

    m_hosttaskmgr = new ZuAxHostTaskMgr;
    m_connectSrv = new OpConnectService;
    if (IConnectPort* port = m_connectSrv->getPort(m_hosttaskmgr))
        m_hosttaskmgr->setConnectPort(port);
    else
        TALVO_LOG("CEFHOST") << "m_connectSrv->getPort = NULL";
    m_hosttaskmgr->setObserver(this);
    return true;
}

int TalvoHostModuleMgr::run()
{
    CefRefPtr<CefTalvoApp> app = CefTalvoApp::getInstance();
    app->initCefEnv();
    app->runMessageLoop();
    unInit();
    app->unInitCefEnv();
    // Still running (the browser side did not end the process): the instance goes.
    s_instance = nullptr;
    delete this;
    return 0;
}

bool TalvoHostModuleMgr::unInit()
{
    MsgHandlerRegistry::getInstance()->clear(true);
    TALVO_LOG("CEFHOST") << "delete m_hosttaskmgr";
    if (m_hosttaskmgr)
    {
        m_hosttaskmgr->setObserver(nullptr);
        delete m_hosttaskmgr;
        m_hosttaskmgr = nullptr;
    }
    crashReportDestroy();
    TALVO_LOG("CEFHOST") << "TalvoHostModuleMgr::unInit";
    return true;
}

void TalvoHostModuleMgr::close()
{
    TALVO_LOG("CEF") << "TalvoHostModuleMgr::close";
    WindowMgr::getInstance()->closeAll();
}

// ---- observer: client pages and their container windows --------------------------------------------------

void TalvoHostModuleMgr::onHostNewTaskMsg(int32_t clientId, HWND parentWnd, int32_t x, int32_t y,
                                          int32_t width, int32_t height, int32_t transparent,
                                          const std::wstring& url)
{
    TALVO_LOG("CEFHOST") << "onHostNewTaskMsg clientId=" << clientId << " parentwnd=" << parentWnd
                         << " x=" << x << " y=" << y << " width=" << width << " height=" << height
                         << " url=" << redactUrl(url);
    pageorigin::allowForTask(clientId, url);
    if (clientId == 0)
        return;
    if (width > 4000 || height > 4000)
    {
        TALVO_LOG("CEFHOST") << "!!!Warning!!! wrong size, auto change width = 100, height = 100";
        width = 100;
        height = 100;
    }
    createWindow(clientId, parentWnd, x, y, width, height, transparent != 0, url);
}

void TalvoHostModuleMgr::createWindow(int32_t clientId, HWND parent, int32_t x, int32_t y, int32_t width,
                                      int32_t height, bool transparent, const std::wstring& url)
{
    RootWindow* window = WindowMgr::getInstance()->getRootWindow(clientId, true, transparent);
    if (!window)
        return;
    window->parent = parent;
    window->visible = true;
    window->createWindow(x, y, width, height);
    window->createBrowser(url);
}

void TalvoHostModuleMgr::onNavigateNewUrlMsg(int32_t clientId, const std::wstring& url)
{
    TALVO_LOG("CEFHOST") << "onNavigateNewUrlMsg clientId=" << clientId << " url=" << redactUrl(url);
    pageorigin::allowForTask(clientId, url);
    if (clientId == 0)
        return;
    if (RootWindow* window = WindowMgr::getInstance()->getRootWindow(clientId, false))
        window->navigate(url);
}

void TalvoHostModuleMgr::onRemoveTaskMsg(int32_t clientId)
{
    if (clientId == 0)
        return;
    pageorigin::forgetTask(clientId);
    RootWindow* window = WindowMgr::getInstance()->getRootWindow(clientId, false);
    if (!window)
        return;
    TALVO_LOG("CEFHOST") << "on_removeTaskMsg => clientId=" << clientId
                         << " DestroyWindow parentwnd=" << window->parent;
    window->close();
}

void TalvoHostModuleMgr::onHostWindowMsg(int32_t clientId, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    if (clientId == 0)
        return;
    RootWindow* window = WindowMgr::getInstance()->getRootWindow(clientId, false);
    if (!window)
        return;
    if (clientId > 100000)
    {
        // Embedded pages: every message is a move, x and y in wParam, the size in lParam.
        window->resize(LOWORD(wParam), HIWORD(wParam), LOWORD(lParam), HIWORD(lParam));
        return;
    }
    if (message == WM_SIZE)
    {
        window->resize(0, 0, LOWORD(lParam), HIWORD(lParam));
    }
    else if (isClientInputMessage(message))
        ++window->postedMessages;
    else
        TALVO_LOG("CEFHOST") << "onHostWindowMsg clientId=" << clientId << " refused message=" << message;
    (void)wParam;
}

void TalvoHostModuleMgr::onShow(int32_t clientId, bool visible)
{
    TALVO_LOG("CEFHOST") << "onShow clientId=" << clientId << ",visible=" << visible;
    show(clientId, visible);
}

void TalvoHostModuleMgr::show(int32_t id, bool visible)
{
    TALVO_LOG("CEFHOST") << "TalvoHostModuleMgr::show id=" << id << " visible=" << visible;
    if (RootWindow* window = WindowMgr::getInstance()->getRootWindow(id, false))
        window->show(visible);
}

HWND TalvoHostModuleMgr::getParentWindow(int32_t id) const
{
    RootWindow* window = WindowMgr::getInstance()->getRootWindow(id, false);
    return window ? window->parent : nullptr;
}

void TalvoHostModuleMgr::onExecuteJavaScript(int32_t clientId, const std::wstring& code)
{
    TALVO_LOG("CEFHOST") << "on_executeJavaScriptHelper clientId=" << clientId
                         << ",jscode=" << scriptSummary(code);
}

void TalvoHostModuleMgr::onClientEvent(int32_t clientId, const std::wstring& event, const std::wstring& listJson,
                                       int32_t failed)
{
    if (!clientbridge::fireFromClient(event, listJson, failed))
        TALVO_LOG("CEFHOST") << "onClientEvent clientId=" << clientId << " refused event=" << event;
}

void TalvoHostModuleMgr::onReload(int32_t clientId)
{
    TALVO_LOG("CEFHOST") << "onReload clientId=" << clientId;
    if (clientId == 0)
        return;
    if (RootWindow* window = WindowMgr::getInstance()->getRootWindow(clientId, false))
        window->reload();
}
