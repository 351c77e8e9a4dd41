#include "zuapplication.h"

#include "zuaccessible.h"
#include "zuassignlib.h"
#include "zudeferreddeletequeue.h"
#include "zugdiplus.h"
#include "zumodulepath.h"
#include "zumessageloop.h"
#include "zuwindow.h"

#include <windows.h>

ZU_IMPLEMENT_CLASS(ZuApplication, ZuRttiObject, 'ZAPP')

namespace
{
ZuApplication* g_instance = nullptr;
} // namespace

ZuApplication::ZuApplication() : ZuTreeObject(nullptr)
{
    g_instance = this;
    m_applicationDir = zuApplicationDirPath();
    ZuAppModule::module().init(GetModuleHandleW(nullptr));
    ZuAssignLib::ensureDefaults();
    zuGdiplusStartup();
    zuInitObjectServices();
    registerAccessibleFactories();
    // The GUI thread stays in its apartment while the application lives: a window that a screen reader
    // closes (its default action) ends inside the reader's call, and its own COM initialisation must not be
    // the one that takes the apartment down under that call.
    m_comInitialised = SUCCEEDED(CoInitialize(nullptr));
}

ZuApplication::~ZuApplication()
{
    ZuAppModule::module().term();
    while (!m_windows.isEmpty())
    {
        ZuWindow* window = m_windows.constBegin()->first;
        const int before = m_windows.size();
        window->destroy();
        // A window whose destruction brought no WM_DESTROY would keep the loop spinning: drop it here.
        if (m_windows.size() == before && m_windows.contains(window))
            m_windows.remove(window);
    }
    zuFlushDeferredDeletes();
    zuGdiplusShutdown();
    if (ZuAssignLib* lib = ZuAssignLib::instance())
        lib->clearAll();
    if (m_comInitialised)
        CoUninitialize();
    g_instance = nullptr;
}

ZuApplication* ZuApplication::instance()
{
    return g_instance;
}

namespace
{
// Set once the loop is asked to end. A modal loop of the system (a window's move or size loop, when the window
// closes in the middle of it) may take the WM_QUIT posted for the application's loop: that loop posts it again
// the next time it finds its queue empty.
bool g_quitRequested = false;

struct QuitKeeper : ZuIdleHandler
{
    bool onIdle() override
    {
        if (g_quitRequested)
            PostQuitMessage(0);
        return false;
    }
};

void requestQuit()
{
    g_quitRequested = true;
    PostQuitMessage(0);
}
} // namespace

int ZuApplication::exec()
{
    if (m_windows.isEmpty())
        return 0;
    g_quitRequested = false;
    ZuMessageLoop loop;
    QuitKeeper keeper;
    loop.addIdleHandler(&keeper);
    ZuAppModule& module = ZuAppModule::module();
    module.addMessageLoop(&loop);
    const int result = loop.run();
    module.removeMessageLoop();
    loop.removeIdleHandler(&keeper);
    g_quitRequested = false;
    return result;
}

void ZuApplication::quit()
{
    requestQuit();
}

void ZuApplication::addWindow(ZuWindow* window)
{
    m_windows.insert(window, true);
}

void ZuApplication::removeWindow(ZuWindow* window)
{
    m_windows.remove(window);
    if (m_windows.isEmpty())
        requestQuit();
}
