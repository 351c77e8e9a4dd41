// The three local renderers keep the same image of the view: a first frame is taken whole, a same-size frame
// changes exactly its dirty rectangles, a pop-up is cut at the view's edges (its hidden columns and rows skipped
// in the source), and a pop-up frame before any pop-up rectangle is ignored. Each renderer's image is read back
// from where it keeps it (the GDI DIB, the DirectDraw off-screen surface, the OpenGL back buffer after Render).
#include "osrrendererdx.h"
#include "osrrenderergl.h"
#include "talvo_osr_renderer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

namespace
{
const int W = 64, H = 48;
const uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF;

std::vector<uint32_t> filled(int w, int h, uint32_t colour)
{
    return std::vector<uint32_t>((size_t)w * h, colour);
}

// A pop-up frame whose pixels tell their own column and row.
std::vector<uint32_t> numbered(int w, int h)
{
    std::vector<uint32_t> p((size_t)w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[(size_t)y * w + x] = 0xFF000000u | (uint32_t)(x << 8) | (uint32_t)y;
    return p;
}

LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return DefWindowProcW(h, m, w, l);
}

HWND makeWindow()
{
    static bool registered = false;
    if (!registered)
    {
        WNDCLASSW wc = {};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"osrrenderers_test";
        RegisterClassW(&wc);
        registered = true;
    }
    return CreateWindowExW(0, L"osrrenderers_test", L"", WS_POPUP | WS_VISIBLE, 0, 0, W, H, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// One renderer behind one face: frames in, the view image out.
struct Subject
{
    virtual ~Subject() = default;
    virtual void paint(PaintElementType type, const RectList& rects, const std::vector<uint32_t>& p, int w, int h) = 0;
    virtual void popupSize(const CefRect& r) = 0;
    virtual std::vector<uint32_t> view() = 0;
};

struct Gdi : Subject
{
    HWND window = makeWindow();
    OsrRendererGDI r;
    Gdi() { r.setWindow(window); }
    ~Gdi() override { DestroyWindow(window); }
    void paint(PaintElementType t, const RectList& rects, const std::vector<uint32_t>& p, int w, int h) override
    {
        r.OnPaint(nullptr, t, rects, p.data(), w, h);
        r.Render();
    }
    void popupSize(const CefRect& rect) override { r.OnPopupSize(nullptr, rect); }
    std::vector<uint32_t> view() override
    {
        const uint32_t* b = reinterpret_cast<const uint32_t*>(r.bits());
        return b ? std::vector<uint32_t>(b, b + (size_t)W * H) : std::vector<uint32_t>();
    }
};

struct Dx : Subject
{
    HWND window = makeWindow();
    OsrRendererDX r;
    bool ready = r.setWindow(window);
    ~Dx() override { DestroyWindow(window); }
    void paint(PaintElementType t, const RectList& rects, const std::vector<uint32_t>& p, int w, int h) override
    {
        r.OnPaint(nullptr, t, rects, p.data(), w, h);
        r.Render();
    }
    void popupSize(const CefRect& rect) override { r.OnPopupSize(nullptr, rect); }
    std::vector<uint32_t> view() override
    {
        std::vector<uint32_t> v;
        r.readView(v);
        return v;
    }
};

struct Gl : Subject
{
    HWND window = makeWindow();
    HDC dc = GetDC(window);
    HGLRC context = nullptr;
    OsrRendererGL r;
    Gl()
    {
        PIXELFORMATDESCRIPTOR pfd = {};
        pfd.nSize = sizeof(pfd);
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 24;
        pfd.cDepthBits = 16;
        SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
        context = wglCreateContext(dc);
        wglMakeCurrent(dc, context);
    }
    ~Gl() override
    {
        r.release();
        wglMakeCurrent(nullptr, nullptr);
        if (context)
            wglDeleteContext(context);
        ReleaseDC(window, dc);
        DestroyWindow(window);
    }
    void paint(PaintElementType t, const RectList& rects, const std::vector<uint32_t>& p, int w, int h) override
    {
        r.OnPaint(nullptr, t, rects, p.data(), w, h);
        r.Render();
    }
    void popupSize(const CefRect& rect) override { r.OnPopupSize(nullptr, rect); }
    std::vector<uint32_t> view() override
    {
        std::vector<uint32_t> v((size_t)W * H);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, v.data());
        // OpenGL reads rows from the bottom up.
        std::vector<uint32_t> top((size_t)W * H);
        for (int y = 0; y < H; ++y)
            std::copy(v.begin() + (size_t)(H - 1 - y) * W, v.begin() + (size_t)(H - y) * W, top.begin() + (size_t)y * W);
        for (uint32_t& p : top)
            p |= 0xFF000000u; // the window has no alpha of its own
        return top;
    }
};

void expectView(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i] && wrong++ == 0)
            first = i;
    EXPECT_EQ(wrong, 0u) << what << ": first at " << first % W << "," << first / W << " got " << std::hex
                         << got[first] << " want " << want[first];
}
} // namespace

TEST(OsrRenderers, EveryRendererKeepsTheSameViewImage)
{
    for (const char* kind : {"gdi", "dx", "gl"})
    {
        SCOPED_TRACE(kind);
        std::unique_ptr<Subject> s;
        if (std::string(kind) == "gdi")
            s.reset(new Gdi);
        else if (std::string(kind) == "dx")
        {
            Dx* dx = new Dx;
            s.reset(dx);
            ASSERT_TRUE(dx->ready) << "DirectDraw could not be set up";
        }
        else
        {
            Gl* gl = new Gl;
            s.reset(gl);
            ASSERT_TRUE(gl->context) << "no OpenGL context";
        }
        // The first frame is taken whole, whatever its dirty rectangles say.
        std::vector<uint32_t> want = filled(W, H, RED);
        s->paint(PET_VIEW, {CefRect(0, 0, 4, 4)}, want, W, H);
        expectView(s->view(), want, "first frame");

        // A same-size frame changes exactly its two dirty rectangles.
        std::vector<uint32_t> green = filled(W, H, GREEN);
        RectList dirty{CefRect(2, 3, 5, 4), CefRect(40, 30, 10, 6)};
        for (const CefRect& r : dirty)
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x)
                    want[(size_t)y * W + x] = GREEN;
        s->paint(PET_VIEW, dirty, green, W, H);
        expectView(s->view(), want, "two dirty rectangles");

        // A pop-up frame before any pop-up rectangle is ignored.
        std::vector<uint32_t> blue = filled(8, 8, BLUE);
        s->paint(PET_POPUP, {CefRect(0, 0, 8, 8)}, blue, 8, 8);
        expectView(s->view(), want, "pop-up without a rectangle");

        // Pop-ups past the right and bottom edges, and before the left and top ones.
        const int pw = 12, ph = 10;
        std::vector<uint32_t> popup = numbered(pw, ph);
        for (CefRect rect : {CefRect(W - 5, H - 4, pw, ph), CefRect(-3, -2, pw, ph)})
        {
            s->popupSize(rect);
            s->paint(PET_POPUP, {CefRect(0, 0, pw, ph)}, popup, pw, ph);
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x)
                {
                    int vx = rect.x + x, vy = rect.y + y;
                    if (vx >= 0 && vy >= 0 && vx < W && vy < H)
                        want[(size_t)vy * W + vx] = popup[(size_t)y * pw + x];
                }
            expectView(s->view(), want, "clipped pop-up");
        }
    }
}

TEST(OsrRenderers, DirectDrawDropsAFrameWithoutPixels)
{
    Dx dx;
    ASSERT_TRUE(dx.ready) << "DirectDraw could not be set up";
    std::vector<uint32_t> want = filled(W, H, RED);
    dx.paint(PET_VIEW, {CefRect(0, 0, W, H)}, want, W, H);
    for (int size : {W, W + 10}) // the same size, and a new size that would rebuild the surface
    {
        dx.r.OnPaint(nullptr, PET_VIEW, {CefRect(0, 0, size, H)}, nullptr, size, H);
        expectView(dx.view(), want, "frame without pixels");
    }
}
