#include "zuapplication.h"

#include <windows.h>

namespace
{

ZuApplication* g_application = nullptr;

} // namespace

ZuApplication::ZuApplication()
{
    g_application = this;
}

ZuApplication::~ZuApplication()
{
    if (g_application == this)
        g_application = nullptr;
}

ZuApplication* ZuApplication::instance()
{
    return g_application;
}

int ZuApplication::exec()
{
    if (m_windows == 0)
        return 0;
    MSG message = {};
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return int(message.wParam);
}

void ZuApplication::quit()
{
    PostQuitMessage(0);
}

void ZuApplication::windowOpened()
{
    ++m_windows;
}

void ZuApplication::windowClosed()
{
    if (--m_windows == 0)
        PostQuitMessage(0);
}
