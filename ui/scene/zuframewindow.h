#ifndef ZUFRAMEWINDOW_H
#define ZUFRAMEWINDOW_H

// ZuFrameWindow: a top-level window expressed as a widget item. It owns its scene and view (and through the
// view its native ZuWindow) and builds the fixed layers of every framework window:
//
//   "_fullcontentlayer" (the whole window)
//     "border"                 drop shadow, nine-grid "zugui:shadow.png"                        z 1
//     "contentcontainerlayer"  the window less the shadow margin (8), rounded clip
//       "background"           the widget's frame item, fill colour (143, 201, 151, 245)        z 1
//       "window"               this item (derived windows add their widgets here)              z 2
//         "popupLayer"         message boxes and other pop-ups                                 z 3
//
// It keeps title, icon and screen rectangle for the native window, answers the window's hit test (a 4-pixel
// resize border when resizable, the caption wherever the item under the pointer inherits caption mode 1),
// drops shadow and rounded corners while maximised, and offers show, hide and close. GUI thread.

#include "zumap.h"
#include "zusignalreceiver.h"
#include "zustring.h"
#include "zutreeobject.h"
#include "zuwidgetitem.h"

#include <cstdint>

class ZuGraphicsMarginsPixmapItem;
class ZuGraphicsScene;
class ZuGraphicsView;
class ZuNcHitTestEvent;
class ZuWindow;
struct HWND__;

/// The hit-test code of a window point (x, y) in a W x H window with the given border widths; maximised
/// windows have no border.
int32_t zuFrameHitTest(bool maximised, int width, int height, int x, int y, int l, int t, int r, int b);

class ZuFrameWindow : public ZuWidgetItem, public ZuTreeObject, public ZuSignalReceiver
{
    ZU_DECLARE_CLASS(ZuFrameWindow)

public:
    enum Attribute
    {
        DeleteOnNativeDestroyed = 55,
        Resizable = 133
    };

    explicit ZuFrameWindow(ZuTreeObject* owner = nullptr);
    ~ZuFrameWindow() override;

    ZuString fullName() const;

    void setTitle(const ZuString& title);
    const ZuString& title() const { return m_title; }
    void setIconId(int32_t id);
    void setBackgroundColor(const ZuColor& color);
    void setWindowAttribute(int bit, bool on);
    bool testWindowAttribute(int bit) const;

    const ZuIntRect& geometry() const { return m_windowRect; }
    ZuIntSize windowSize() const { return ZuIntSize(width(), height()); }
    int width() const { return m_windowRect.right - m_windowRect.left + 1; }
    int height() const { return m_windowRect.bottom - m_windowRect.top + 1; }
    void setGeometry(const ZuIntRect& rect);
    void setGeometryXYWH(int x, int y, int w, int h) { setGeometry(ZuIntRect::fromXYWH(x, y, w, h)); }
    void resizeTo(const ZuIntSize& size) { setGeometryXYWH(m_windowRect.left, m_windowRect.top, size.width, size.height); }
    void resizeWH(int w, int h) { resizeTo(ZuIntSize(w, h)); }
    void setHeight(int h) { resizeWH(width(), h); }
    void setCentreOnShow(bool on) { m_centreOnShow = on; }
    int32_t windowKind() const { return m_windowKind; }
    void setWindowKind(int32_t kind) { m_windowKind = kind; }

    ZuGraphicsItem* popupLayer() const { return m_popupLayer; }
    ZuGraphicsItem* contentContainer() const { return m_contentContainer; }
    ZuGraphicsMarginsPixmapItem* shadow() const { return m_shadow; }
    ZuGraphicsView* view() const { return m_view; }
    ZuGraphicsScene* frameScene() const { return m_scene; }
    ZuWindow* nativeWindow() const;
    HWND__* nativeHandle() const;

    void show(int command);
    void hideNative() { show(0); }
    void close();

    /// An item clicked by Alt + key (registered here; nothing else registers accelerators).
    void setAccelerator(uint16_t key, ZuGraphicsItem* item);
    ZuGraphicsItem* acceleratorTarget(uint16_t key) const;

    /// The hit test answered to the native window (public for tests: a synthetic event through the view).
    void onNcHitTest(ZuNcHitTestEvent* event);

private:
    static ZuFrameWindow* ofView(ZuGraphicsView* view);
    static void viewResize(ZuGraphicsView* view, ZuEvent* event);
    static void viewMove(ZuGraphicsView* view, ZuEvent* event);
    static void viewNcHitTest(ZuGraphicsView* view, ZuEvent* event);
    static void viewOnShow(ZuGraphicsView* view, ZuEvent* event);
    static void viewWindowEvent(ZuGraphicsView* view, ZuEvent* event);
    static void viewNcToClient(ZuGraphicsView* view, ZuEvent* event);
    static void viewKeyUp(ZuGraphicsView* view, ZuEvent* event);
    static void onDragMove(ZuGraphicsItem* item, ZuEvent* event);
    void onResize(ZuEvent* event);
    void onWinOnShow(ZuEvent* event);
    void onKeyUp(ZuEvent* event);
    void onNativeDestroyed();

    ZuGraphicsView* m_view = nullptr;
    ZuGraphicsScene* m_scene = nullptr;
    ZuGraphicsMarginsPixmapItem* m_shadow = nullptr;
    ZuGraphicsItem* m_popupLayer = nullptr;
    ZuGraphicsItem* m_fullContentLayer = nullptr;
    ZuGraphicsItem* m_contentContainer = nullptr;
    ZuString m_title;
    int32_t m_iconId = 101;
    ZuIntRect m_windowRect{0, 0, 639, 479};
    bool m_centreOnShow = true;
    int32_t m_windowKind = 0;
    int32_t m_cornerRadius = 5;
    int32_t m_shadowMargin = 8;
    uint32_t m_attributes[5] = {};
    // Key code to the serial number of the item it clicks (looked up in the item registry).
    ZuSharedMap<uint16_t, uint32_t> m_accelerators;
};

#endif // ZUFRAMEWINDOW_H
