// The application object, its process handlers, and CEF's start, loop and shutdown.
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_command_line.h"
#include "include/cef_cookie.h"
#include "include/cef_dom.h"
#include "include/cef_process_message.h"
#include "include/cef_task.h"
#include "include/cef_types.h"
#include "include/cef_v8.h"
#include "include/cef_values.h"

class CefSchemeRegistrar : public CefBaseRefCounted
{
};
class CefResourceBundleHandler : public virtual CefBaseRefCounted
{
};
class CefPrintHandler : public virtual CefBaseRefCounted
{
};

class CefBrowserProcessHandler : public virtual CefBaseRefCounted
{
public:
    virtual void OnContextInitialized() {}
    virtual void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine>) {}
    virtual void OnRenderProcessThreadCreated(CefRefPtr<CefListValue>) {}
    virtual CefRefPtr<CefPrintHandler> GetPrintHandler() { return nullptr; }
};

class CefRenderProcessHandler : public virtual CefBaseRefCounted
{
public:
    virtual void OnRenderThreadCreated(CefRefPtr<CefListValue>) {}
    virtual void OnWebKitInitialized() {}
    virtual void OnBrowserCreated(CefRefPtr<CefBrowser>) {}
    virtual void OnBrowserDestroyed(CefRefPtr<CefBrowser>) {}
    virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }
    virtual bool OnBeforeNavigation(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, NavigationType,
                                    bool /*isRedirect*/)
    {
        return false;
    }
    virtual void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context>) {}
    virtual void OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context>) {}
    virtual void OnUncaughtException(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context>,
                                     CefRefPtr<CefV8Exception>, CefRefPtr<CefV8StackTrace>)
    {
    }
    virtual void OnFocusedNodeChanged(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefDOMNode>) {}
    virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId, CefRefPtr<CefProcessMessage>)
    {
        return false;
    }
};

class CefApp : public virtual CefBaseRefCounted
{
public:
    virtual void OnBeforeCommandLineProcessing(const CefString& /*processType*/, CefRefPtr<CefCommandLine>) {}
    virtual void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar>) {}
    virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() { return nullptr; }
    virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
    virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

// -1 in the browser process (no "type" switch); in a sub-process, runs it to its end and returns its exit code.
int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application, CefSandboxInfo* sandboxInfo);
// Browser process: the calling thread becomes the UI thread; OnContextInitialized follows as a UI task.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> application,
                   CefSandboxInfo* sandboxInfo);
// Ends the renderer sub-process (multi-process) and the UI thread.
void CefShutdown();
// The UI thread's message loop until CefQuitMessageLoop; returns at once when CEF was not initialised here.
void CefRunMessageLoop();
void CefDoMessageLoopWork();
void CefQuitMessageLoop();
void CefEnableHighDPISupport();
