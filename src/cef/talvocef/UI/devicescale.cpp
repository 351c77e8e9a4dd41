#include "devicescale.h"

#include <windows.h>

double GetDeviceScaleFactor()
{
    static double factor = []
    {
        if (HMODULE shcore = LoadLibraryW(L"API-MS-WIN-SHCORE-SCALING-L1-1-1.DLL"))
        {
            typedef HRESULT(WINAPI * SetAwareness)(int);
            if (auto set = reinterpret_cast<SetAwareness>(
                    reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness"))))
                set(1);
            FreeLibrary(shcore);
        }
        HDC screen = GetDC(nullptr);
        double f = screen ? GetDeviceCaps(screen, LOGPIXELSX) / 96.0 : 1.0;
        if (screen)
            ReleaseDC(nullptr, screen);
        return f;
    }();
    return factor;
}
