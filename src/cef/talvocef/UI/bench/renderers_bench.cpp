// renderers_bench: each local renderer (GDI, OpenGL, DirectDraw) painting a 1920x1080 view frame into a window
// through the handler's paint road, beside a bare StretchDIBits of the same pixels onto the same window in the
// same loop. Median milliseconds per frame and the ratio, one line per renderer.
#include "hostglobals.h"
#include "talvo_handler.h"
#include "talvotest/benchclock.h"

#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const int kWidth = 1920, kHeight = 1080;

LRESULT CALLBACK plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

void bench(const wchar_t* mode, const char* name, const std::vector<uint32_t>* frames)
{
    HWND window = CreateWindowExW(0, L"renderers_bench", L"bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    pump();
    g_renderMode = mode;
    CefRefPtr<CefTalvoHandler> handler = new CefTalvoHandler(100001);
    handler->setWindow(window);
    RectList all{CefRect(0, 0, kWidth, kHeight)};
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(window);
    handler->OnPaint(nullptr, PET_VIEW, all, frames[0].data(), kWidth, kHeight); // textures and surfaces made once
    std::vector<double> ours, bare;
    for (int i = 0; i < 30; ++i)
    {
        // Alternate the two, each with a frame of its own, so neither finds the other's pixels in place.
        const uint32_t* pixels = frames[(i + 1) % 2].data();
        double t0 = talvotest::benchMs();
        handler->OnPaint(nullptr, PET_VIEW, all, pixels, kWidth, kHeight);
        GdiFlush();
        double t1 = talvotest::benchMs();
        StretchDIBits(dc, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
        GdiFlush();
        double t2 = talvotest::benchMs();
        ours.push_back(t1 - t0);
        bare.push_back(t2 - t1);
        pump();
    }
    ReleaseDC(window, dc);
    bool painted = (std::wstring(mode) == L"gl")   ? handler->glRenderer().viewWidth() == kWidth
                   : (std::wstring(mode) == L"dx") ? handler->dxRenderer().viewWidth() == kWidth
                                                   : handler->gdiRenderer().viewWidth() == kWidth;
    handler = nullptr;
    DestroyWindow(window);
    pump();
    double r = talvotest::median(ours), b = talvotest::median(bare);
    printf("%-10s renderer, 1920x1080 view frame onto a window: %7.2f ms; bare StretchDIBits of the same pixels: "
           "%7.2f ms; ratio %.2f%s\n",
           name, r, b, b > 0 ? r / b : 0.0, painted ? "" : " (the renderer did not take the frame)");
}
} // namespace

int main()
{
    WNDCLASSW wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = plainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"renderers_bench";
    RegisterClassW(&wc);
    std::vector<uint32_t> frames[2];
    for (int k = 0; k < 2; ++k)
    {
        frames[k].resize((size_t)kWidth * kHeight);
        for (size_t i = 0; i < frames[k].size(); ++i)
            frames[k][i] = 0xFF000000u | (uint32_t)(i * (k ? 7 : 13));
    }
    bench(L"gdi", "GDI", frames);
    bench(L"gl", "OpenGL", frames);
    bench(L"dx", "DirectDraw", frames);
    return 0;
}
