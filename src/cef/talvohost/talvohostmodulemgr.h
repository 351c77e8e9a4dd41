// The module manager: the host process's shell. `init` reads the settings and binds the client link, `run`
// starts the browser side, runs the main thread's loop and shuts down in order; it is also the task manager's
// observer, turning client tasks into container windows.
//
//   wWinMain ─► init: settings ─► OS version ─► DPI ─► task manager + client link ─► observer
//           └─► run:  initCefEnv ─► message loop (until a quit timer) ─► unInit ─► unInitCefEnv
//
// One instance per process, made on first use by the main thread; everything here runs on the main thread.
// Other parts reach the task manager through getInstance()->taskMgr() and treat null as "no client link".
#pragma once

#include "axhosttaskmgr.h"
#include "iaxhosttaskobserver.h"
#include "talvoaxhostconnect.h"

#include <windows.h>

#include <memory>
#include <string>

class TalvoHostModuleMgr final : public IAxHostTaskObserver
{
public:
    static TalvoHostModuleMgr* getInstance();

    bool init();
    int run();
    bool unInit();
    // Answers the pages' calls waiting for the client with no result and closes every container window (the
    // client has gone); the loop ends 100 ms later.
    void close();

    // A host that no client has reached this long after its start ends by itself (30 s unless a test
    // program sets it): a copy started by mistake must not run for ever.
    static void setNoClientLimitMs(UINT limitMs);

    ZuAxHostTaskMgr* taskMgr() const { return m_hosttaskmgr; }
    const std::wstring& commandLine() const { return m_commandLine; }

    // IAxHostTaskObserver
    void onHostNewTaskMsg(int32_t clientId, HWND parentWnd, int32_t x, int32_t y, int32_t width,
                          int32_t height, int32_t transparent, const std::wstring& url) override;
    void onNavigateNewUrlMsg(int32_t clientId, const std::wstring& url) override;
    void onRemoveTaskMsg(int32_t clientId) override;
    void onHostWindowMsg(int32_t clientId, uint32_t message, uint32_t wParam, uint32_t lParam) override;
    void onShow(int32_t clientId, bool visible) override;
    void onExecuteJavaScript(int32_t clientId, const std::wstring& code) override;
    void onReload(int32_t clientId) override;
    void onClientEvent(int32_t clientId, const std::wstring& event, const std::wstring& listJson,
                       int32_t failed) override;
    void onClientReply(int32_t clientId, const std::wstring& seq, const std::wstring& listJson) override;

    void show(int32_t id, bool visible);
    HWND getParentWindow(int32_t id) const;
    // Moves the host parent window so that its client area is (x, y, width, height), and sizes the container.
    static void setClientSize(HWND parent, HWND container, int32_t x, int32_t y, int32_t width, int32_t height);

private:
    TalvoHostModuleMgr() = default;
    ~TalvoHostModuleMgr() = default;
    static void CALLBACK noClientTimerProc(HWND hwnd, UINT message, UINT_PTR timerId, DWORD time);
    void createWindow(int32_t clientId, HWND parent, int32_t x, int32_t y, int32_t width, int32_t height,
                      bool transparent, const std::wstring& url);

    static TalvoHostModuleMgr* s_instance;
    std::wstring m_commandLine;
    ZuAxHostTaskMgr* m_hosttaskmgr = nullptr;
    OpConnectService* m_connectSrv = nullptr; // kept until the process ends
};
