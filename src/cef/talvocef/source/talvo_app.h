// The host's CEF application object: one per process. It starts CEF (single- or multi-process, with the
// host's settings), runs the loop on the main thread, shuts CEF down, creates the container windows' browsers,
// and hands CEF's browser- and render-process notifications to its delegate sets. The browser delegate
// applies the host's switch policy to every process's command line.
#pragma once

#include "include/cef_app.h"

#include <set>

// 0 browser process, 1 renderer, 3 any other sub-process (from the "type" switch).
int getProcessType();

// CEF calls one object of this class for both sides, because both process-handler getters below
// return the object itself. Which callbacks then arrive depends on the process it lives in: a
// renderer gets the render set, the browser process the browser set. In single-process mode one
// object gets both.
class CefTalvoApp : public CefApp, public CefBrowserProcessHandler, public CefRenderProcessHandler
{
public:
    // The empty bodies let a delegate override just the notifications it wants. The base is
    // virtual so that a delegate which also implements another ref-counted CEF interface has a
    // single reference-count base.
    class BrowserDelegate : public virtual CefBaseRefCounted
    {
    public:
        virtual void onBeforeCommandLineProcessing(CefRefPtr<CefTalvoApp>, const CefString&, CefRefPtr<CefCommandLine>) {}
        virtual void onContextInitialized(CefRefPtr<CefTalvoApp>) {}
        virtual void onBeforeChildProcessLaunch(CefRefPtr<CefTalvoApp>, CefRefPtr<CefCommandLine>) {}
        virtual void onRenderProcessThreadCreated(CefRefPtr<CefTalvoApp>, CefRefPtr<CefListValue>) {}
    };

    // The same scheme for the renderer side. The methods with a result default to "not mine" (null
    // or false), so a delegate that ignores a notification does not change what CEF does.
    class RenderDelegate : public virtual CefBaseRefCounted
    {
    public:
        virtual void onRenderThreadCreated(CefRefPtr<CefTalvoApp>, CefRefPtr<CefListValue>) {}
        virtual void onWebKitInitialized(CefRefPtr<CefTalvoApp>) {}
        virtual void onBrowserCreated(CefRefPtr<CefTalvoApp>, CefRefPtr<CefBrowser>) {}
        virtual void onBrowserDestroyed(CefRefPtr<CefTalvoApp>, CefRefPtr<CefBrowser>) {}
        virtual CefRefPtr<CefLoadHandler> getLoadHandler(CefRefPtr<CefTalvoApp>) { return nullptr; }
        // In CEF's convention true cancels the navigation and false lets it go on, so the default
        // must stay false.
        virtual bool onBeforeNavigation(CefRefPtr<CefTalvoApp>, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                        CefRefPtr<CefRequest>, NavigationType, bool)
        {
            return false;
        }
        virtual void onContextCreated(CefRefPtr<CefTalvoApp>, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                      CefRefPtr<CefV8Context>)
        {
        }
        // The last moment at which a delegate may hold V8 handles of this context; whatever it
        // kept since onContextCreated has to be dropped here.
        virtual void onContextReleased(CefRefPtr<CefTalvoApp>, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                       CefRefPtr<CefV8Context>)
        {
        }
        virtual void onUncaughtException(CefRefPtr<CefTalvoApp>, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                         CefRefPtr<CefV8Context>, CefRefPtr<CefV8Exception>,
                                         CefRefPtr<CefV8StackTrace>)
        {
        }
        virtual void onFocusedNodeChanged(CefRefPtr<CefTalvoApp>, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                          CefRefPtr<CefDOMNode>)
        {
        }
        // True means the message was handled.
        virtual bool onProcessMessageReceived(CefRefPtr<CefTalvoApp>, CefRefPtr<CefBrowser>, CefProcessId,
                                              CefRefPtr<CefProcessMessage>)
        {
            return false;
        }
    };

    // The switch policy (slot 0 of the browser delegate), in every process before CEF reads its command line.
    class SwitchPolicy : public BrowserDelegate
    {
    public:
        void onBeforeCommandLineProcessing(CefRefPtr<CefTalvoApp>, const CefString&, CefRefPtr<CefCommandLine>) override;
        // Supplies the AddRef and Release that CefRefPtr calls; without it the class would stay
        // abstract and could not be created.
        IMPLEMENT_REFCOUNTING(SwitchPolicy);
    };

    static CefRefPtr<CefTalvoApp> getInstance();

    // Comes before runMessageLoop, and unInitCefEnv after the loop has ended: CEF must be
    // initialised before its loop runs, and shut down on the thread that initialised it.
    int initCefEnv();
    void initCefSettings(CefSettings& settings);
    void runMessageLoop();
    void unInitCefEnv();
    // Creates the browser of container `id` with its handler (none before CEF's context is initialised).
    bool createBrowser(const CefWindowInfo& windowInfo, const CefString& url, int id, cef_color_t background);
    int remoteDebuggingPort() const { return m_remoteDebuggingPort; }
    // False at first. Worth asking before createBrowser, which makes no browser until this is
    // true.
    bool contextInitialized() const { return m_contextInitialized; }

    // CefApp
    void OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine) override;
    // A custom scheme would have to be registered here, and alike in every process, since CEF asks
    // each process separately.
    void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar>) override {}
    CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() override { return nullptr; }
    // Returning null here would cut off all the CefBrowserProcessHandler callbacks below.
    CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
    CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
    // CefBrowserProcessHandler
    void OnContextInitialized() override;
    void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> commandLine) override;
    void OnRenderProcessThreadCreated(CefRefPtr<CefListValue> extraInfo) override;
    CefRefPtr<CefPrintHandler> GetPrintHandler() override { return nullptr; }
    // CefRenderProcessHandler
    void OnRenderThreadCreated(CefRefPtr<CefListValue> extraInfo) override;
    void OnWebKitInitialized() override;
    void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
    void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) override;
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return nullptr; }
    // The result goes back to CEF: true cancels the navigation.
    bool OnBeforeNavigation(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                            NavigationType type, bool isRedirect) override;
    void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefV8Context> context) override;
    void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefV8Context> context) override;
    void OnUncaughtException(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefV8Context> context,
                             CefRefPtr<CefV8Exception> exception, CefRefPtr<CefV8StackTrace> stackTrace) override;
    void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                              CefRefPtr<CefDOMNode> node) override;
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                  CefRefPtr<CefProcessMessage> message) override;

    // The object deletes itself on the last Release, from inside the class, which is why the
    // destructor can be private.
    IMPLEMENT_REFCOUNTING(CefTalvoApp);

private:
    // Private, so outside code gets the object through getInstance and cannot make a second one.
    CefTalvoApp();
    ~CefTalvoApp() override = default;

    int m_remoteDebuggingPort = 0;
    int m_reserved = 0;
    bool m_contextInitialized = false;
    // The set owns a reference to each delegate and orders them by pointer: adding one twice keeps
    // it once, and the order of iteration is not the order of adding.
    std::set<CefRefPtr<BrowserDelegate>> m_browserDelegates;
    std::set<CefRefPtr<RenderDelegate>> m_renderDelegates;
};
