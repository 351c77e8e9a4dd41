// zudemo: one framework window whose scene item paints with the framework's primitives (nine-grid skins from the theme,
// images, Chinese and Latin text, lines, clipping and a translucent layer), shown until it is closed.
//
//   zudemo.exe [-autoclose <ms>] [-ready <file>]
//
// -autoclose closes the window after the given time; -ready names a file that is written once the window
// shows its pixels (a screenshot script waits for it).

#include "zuapplication.h"
#include "zudefaulthandlers.h"
#include "zugraphicsitem.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"
#include "zuargumentlist.h"
#include "zubitmapsurface.h"
#include "zufont.h"
#include "zuimage.h"
#include "zupainter.h"
#include "zutransform.h"
#include "zuwindow.h"

#include <windows.h>

#include <cstdlib>

namespace
{
const int kWidth = 600;
const int kHeight = 450;

ZuWindow* g_window = nullptr;

/// A skin stretched to a rectangle: corners and tiled edges from the nine-grid, the centre stretched.
void drawSkin(ZuPainter& p, const ZuIntRect& target, const ZuImage& image, int margin)
{
    p.drawBorderImage(target, image, ZuIntRect(margin, margin, margin, margin));
    const ZuIntSize size = image.size();
    p.drawImageRect(
        ZuIntRect(target.left + margin, target.top + margin, target.right - margin, target.bottom - margin),
        image, ZuIntRect(margin, margin, size.width - margin - 1, size.height - margin - 1));
}

ZuFont font(double size, const ZuColor& color, int style = ZuFont::Regular)
{
    ZuFont f;
    f.setPixelSize(size);
    f.setColor(color);
    f.setStyle(style);
    return f;
}

/// Text centred in a rectangle, measured first.
void drawCentred(ZuPainter& p, const ZuIntRect& r, const wchar_t* text, const ZuFont& f)
{
    const ZuRealRect box = f.boundingRect(ZuString(text));
    p.drawText(ZuRealRect(r.left + (r.width() - box.width) / 2, r.top + (r.height() - box.height) / 2,
                          box.width + 1, box.height),
               ZuString(text), f);
}

void paint(ZuPainter& p)
{
    const ZuColor ink(51, 51, 51);
    const ZuColor accent(45, 140, 240);
    const ZuColor white(255, 255, 255);

    // Drop shadow and panel.
    p.drawBorderImage(ZuIntRect(0, 0, kWidth - 1, kHeight - 1), ZuImage::load(ZuUrl("zugui:shadow.png")),
                      ZuIntRect(12, 12, 12, 12));
    p.fillRect(ZuRealRect(8, 8, kWidth - 16, kHeight - 16), ZuColor(250, 250, 250));

    // Title bar.
    p.fillRect(ZuRealRect(8, 8, kWidth - 16, 40), accent);
    p.drawImage(20, 20, 16, 16, ZuImage::load(ZuUrl("zugui:head.png")));
    p.drawText(ZuRealRect(44, 19, 300, 20), ZuString(L"Talvo 8 \u5b89\u88c5\u5411\u5bfc  Setup"),
               font(14, white, ZuFont::Bold));
    const ZuImage minimum = ZuImage::load(ZuUrl("zugui:min_hover.png"));
    const ZuImage close = ZuImage::load(ZuUrl("zugui:close_hover.png"));
    p.drawImage(kWidth - 8 - 56, 16, 28, 24, minimum);
    p.drawImage(kWidth - 8 - 28, 16, 28, 24, close);

    // Install path: an edit skin at two widths, its text clipped to the box.
    p.drawText(ZuRealRect(40, 76, 400, 20), ZuString(L"\u5b89\u88c5\u8def\u5f84 Install path"),
               font(14, ink));
    drawSkin(p, ZuIntRect(40, 100, 459, 131), ZuImage::load(ZuUrl("zugui:edit_focus.png")), 6);
    p.save();
    p.setClipRect(ZuIntRect(48, 104, 451, 127), 0);
    p.drawText(ZuRealRect(50, 108, 600, 20),
               ZuString(L"C:\\Program Files\\Talvo\\Talvo 8 \u8bed\u97f3\u804a\u5929\\bin\\resources (the "
                        L"clip cuts this text)"),
               font(14, ink));
    p.restore();
    drawSkin(p, ZuIntRect(470, 100, 549, 131), ZuImage::load(ZuUrl("zugui:button_normal.png")), 6);
    drawCentred(p, ZuIntRect(470, 100, 549, 131), L"\u6d4f\u89c8...", font(14, ink));

    // Options.
    p.drawImage(40, 152, 16, 16, ZuImage::load(ZuUrl("zugui:checkbox_selected_normal.png")));
    p.drawText(ZuRealRect(64, 152, 300, 18),
               ZuString(L"\u5f00\u673a\u81ea\u52a8\u542f\u52a8 Start with Windows"), font(13, ink));
    p.drawImage(40, 180, 16, 16, ZuImage::load(ZuUrl("zugui:checkbox_default_hover.png")));
    p.drawText(ZuRealRect(64, 180, 300, 18),
               ZuString(L"\u521b\u5efa\u684c\u9762\u5feb\u6377\u65b9\u5f0f Desktop shortcut"), font(13, ink));

    // Progress.
    p.drawLine(ZuIntPoint(40, 220), ZuIntPoint(kWidth - 41, 220), ZuColor(220, 220, 220));
    p.drawText(ZuRealRect(40, 236, 400, 20), ZuString(L"\u6b63\u5728\u89e3\u538b\u6587\u4ef6 65%"),
               font(13, ink));
    p.fillRect(ZuRealRect(40, 262, kWidth - 80, 8), ZuColor(232, 232, 232));
    p.fillRect(ZuRealRect(40, 262, (kWidth - 80) * 0.65, 8), accent);
    p.drawRect(ZuRealRect(40, 262, kWidth - 81, 7), ZuColor(200, 200, 200));

    // A translucent notice: drawn into a layer, composed at 85 % opacity.
    ZuBitmapSurface layer(kWidth - 80, 60);
    {
        ZuPainter lp(&layer);
        lp.fillRect(ZuRealRect(0, 0, kWidth - 80, 60), ZuColor(255, 244, 214));
        lp.drawRect(ZuRealRect(0, 0, kWidth - 81, 59), ZuColor(245, 166, 35));
        lp.drawImage(14, 14, 32, 32, ZuImage::load(ZuUrl("zugui:icon_notice.png")));
        lp.drawText(
            ZuRealRect(58, 12, kWidth - 160, 40),
            ZuString(L"\u8bf7\u5173\u95ed\u6b63\u5728\u8fd0\u884c\u7684 Talvo \u540e\u7ee7\u7eed\u3002 "
                     L"Please close the running client to go on."),
            font(13, ink));
    }
    layer.setOpacity(0.85);
    ZuTransform at = ZuTransform::fromTranslate(40, 290);
    p.setTransform(at);
    layer.drawWithOpacity(&p);
    p.setTransform(ZuTransform());

    // Buttons.
    const ZuImage normal = ZuImage::load(ZuUrl("zugui:btn_4word_normal.png"));
    const ZuImage hover = ZuImage::load(ZuUrl("zugui:btn_4word_hover.png"));
    const ZuIntRect install(kWidth - 40 - 80 - 12 - 80, 380, kWidth - 40 - 80 - 12 - 1, 409);
    const ZuIntRect cancel(kWidth - 40 - 80, 380, kWidth - 41, 409);
    p.drawImage(install.left, install.top, 80, 30, normal);
    drawCentred(p, install, L"\u7acb\u5373\u5b89\u88c5", font(14, white));
    p.drawImage(cancel.left, cancel.top, 80, 30, hover);
    drawCentred(p, cancel, L"\u53d6\u6d88", font(14, white));
    p.drawText(ZuRealRect(40, 388, 200, 18), ZuString(L"v8.51.0.1"), font(12, ZuColor(150, 150, 150)));
}

/// The demo's picture as one item of the window's scene: the window paints it from its backing store.
class DemoItem : public ZuGraphicsItem
{
public:
    DemoItem() { setLocalRect(ZuRealRect(0, 0, kWidth, kHeight)); }
    void draw(ZuPainter* painter) override { paint(*painter); }
};

void CALLBACK closeWindow(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (g_window)
        g_window->destroy();
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    const ZuArgumentList args{ZuString(GetCommandLineW())};
    ZuApplication app;
    ZuFont::setDefaultFamily(ZuString(L"SimSun"));

    ZuGraphicsScene scene;
    scene.setEventHandler(new ZuDefaultSceneEventHandler(&scene));
    DemoItem* item = new DemoItem();
    scene.addItem(item);
    ZuGraphicsView view(&scene, nullptr, nullptr);
    view.setEventHandler(new ZuDefaultViewEventHandler(&view));
    view.showWindow(SW_SHOW, ZuIntRect::fromXYWH(100, 100, kWidth, kHeight));
    g_window = view.window();
    g_window->setTitle(ZuString(L"Talvo"));

    const ZuString ready = args.valueOf(ZuString(L"-ready"), ZuString());
    if (!ready.isEmpty())
    {
        HANDLE f = CreateFileW(ready.data(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE)
            CloseHandle(f);
    }
    const int autoclose = _wtoi(args.valueOf(ZuString(L"-autoclose"), ZuString(L"0")).data());
    if (autoclose > 0)
        SetTimer(nullptr, 0, static_cast<UINT>(autoclose), closeWindow);

    const int result = app.exec();
    g_window = nullptr;
    return result;
}
