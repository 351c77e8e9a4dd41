#ifndef ZUAPPLICATION_H
#define ZUAPPLICATION_H

// ZuApplication: the process's application object. One per program, made on the stack of WinMain before
// any window and destroyed after the message loop ended.
//
//   constructor: window module -> default path aliases -> GDI+ -> object services -> accessible factories
//                -> the thread's COM apartment (held until the destructor's end)
//   exec():      the message loop, run while at least one native window is open; the WM_DESTROY of the
//                last window posts WM_QUIT(0), so exec returns 0
//   destructor:  window module down -> remaining windows destroyed (each leaves the set by its own
//                WM_DESTROY) -> deferred deletes flushed -> GDI+ down -> aliases cleared
//
// The window set holds a native window from its WM_CREATE to its WM_DESTROY. instance() is the living
// application, null before the constructor and after the destructor. Owning thread: the GUI thread; the
// set and the instance pointer are not locked.

#include "zurtti.h"
#include "zumap.h"
#include "zustring.h"
#include "zutreeobject.h"

class ZuWindow;

class ZuApplication : public ZuTreeObject, public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuApplication)

public:
    ZuApplication();
    ~ZuApplication() override;

    static ZuApplication* instance();

    /// Runs the message loop while windows are open and returns WM_QUIT's wParam; 0 at once without windows.
    int exec();
    /// Ends the message loop (PostQuitMessage(0)).
    static void quit();

    void addWindow(ZuWindow* window);
    /// Erases the window (nothing when absent); posts WM_QUIT(0) when the set is empty afterwards.
    void removeWindow(ZuWindow* window);
    /// The open windows (a shared copy).
    ZuSharedMap<ZuWindow*, bool> windows() const { return m_windows; }

    /// The folder of the running program, without a trailing separator.
    const ZuString& applicationDirPath() const { return m_applicationDir; }

private:
    ZuSharedMap<ZuWindow*, bool> m_windows;
    ZuString m_applicationDir;
    bool m_comInitialised = false;
};

#endif // ZUAPPLICATION_H
