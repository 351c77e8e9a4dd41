#include "zuframewindow.h"

#include "zuanchors.h"
#include "zucursor.h"
#include "zudefaulthandlers.h"
#include "zudragevents.h"
#include "zudrawableitems.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"
#include "zukeyevents.h"
#include "zumouseevents.h"
#include "zuregion.h"
#include "zuurl.h"
#include "zuwindow.h"
#include "zuwinevents.h"

#include <windows.h>

#include <cmath>
#include <cstdio>

ZU_IMPLEMENT_CLASS(ZuFrameWindow, ZuWidgetItem, 'FWOW')
ZU_REGISTER_CLASS(ZuFrameWindow)

int32_t zuFrameHitTest(bool maximised, int w, int h, int x, int y, int l, int t, int r, int b)
{
    auto in = [x, y](int left, int top, int right, int bottom) {
        return x >= left && x <= right && y >= top && y <= bottom;
    };
    if (maximised)
        return HTCLIENT;
    if (l > 0)
    {
        if (in(0, 0, l - 1, t - 1))
            return HTTOPLEFT;
        if (in(0, t, l - 1, h - 1 - b))
            return HTLEFT;
    }
    if (r > 0)
    {
        if (in(w - r, 0, w - 1, t - 1))
            return HTTOPRIGHT;
        if (in(w - r, t, w - 1, h - b - 1))
            return HTRIGHT;
    }
    if (t > 0 && in(l, 0, w - 1 - r, t - 1))
        return HTTOP;
    if (b <= 0)
        return HTCLIENT;
    if (in(0, h - b, l - 1, h - 1))
        return HTBOTTOMLEFT;
    // The bottom-right grip is larger than the border: 10 more pixels to the left and upwards.
    if (in(w - r - 10, h - b - 10, w - 1, h - 1))
        return HTBOTTOMRIGHT;
    if (in(l, h - b, w - r - 1, h - 1))
        return HTBOTTOM;
    return HTCLIENT;
}

ZuFrameWindow::ZuFrameWindow(ZuTreeObject* owner) : ZuWidgetItem(nullptr), ZuTreeObject(owner)
{
    setWindowAttribute(Resizable, true);
    setLocalRect(ZuRealRect(0, 0, 640, 480));
    setCaptionMode(1);
    setName(ZuString("frameWindow"));
    setItemFlags(ItemCaptionArea, true);
    setItemFlags(0x10000, false);

    m_scene = new ZuGraphicsScene(this);
    m_scene->setEventHandler(new ZuDefaultSceneEventHandler(m_scene));
    m_scene->setSceneFlag(ZuGraphicsScene::OwnsTopLevelItems, true);
    m_view = new ZuGraphicsView(m_scene, this, nullptr);
    auto* viewHandler = new ZuDefaultViewEventHandler(m_view);
    viewHandler->setEventCallback(ZuResizeEvent::staticRttiClass(), &ZuFrameWindow::viewResize);
    viewHandler->setEventCallback(ZuMoveEvent::staticRttiClass(), &ZuFrameWindow::viewMove);
    viewHandler->setEventCallback(ZuNcHitTestEvent::staticRttiClass(), &ZuFrameWindow::viewNcHitTest);
    viewHandler->setEventCallback(ZuWinOnShowEvent::staticRttiClass(), &ZuFrameWindow::viewOnShow);
    viewHandler->setEventCallback(ZuWindowEvent::staticRttiClass(), &ZuFrameWindow::viewWindowEvent);
    viewHandler->setEventCallback(ZuMouseNcToClientEvent::staticRttiClass(), &ZuFrameWindow::viewNcToClient);
    viewHandler->setEventCallback(ZuKeyUpEvent::staticRttiClass(), &ZuFrameWindow::viewKeyUp);
    m_view->setEventHandler(viewHandler);

    m_fullContentLayer = new ZuGraphicsItem();
    m_fullContentLayer->setName(ZuString("_fullcontentlayer"));
    m_fullContentLayer->setGeometry(ZuRealRect(0, 0, 640, 480));
    m_contentContainer = new ZuGraphicsItem(m_fullContentLayer);
    m_contentContainer->setName(ZuString("contentcontainerlayer"));
    m_contentContainer->anchors()->setFill(m_fullContentLayer);
    m_contentContainer->anchors()->setMargins(m_shadowMargin);
    background()->setParent(m_contentContainer);
    background()->setZOrder(1);
    background()->dropAnchors();
    background()->anchors()->setFill(m_contentContainer);
    background()->setMargins(ZuIntRect(12, 12, 12, 12));
    // State changes of the window's own skin do not repaint it.
    background()->setRepaintOnStateChange(false);
    ZuGraphicsItem::setParent(m_contentContainer);
    setName(ZuString("window"));
    setZOrder(2);
    anchors()->setFill(m_contentContainer);
    m_popupLayer = new ZuGraphicsItem(this);
    m_popupLayer->setName(ZuString("popupLayer"));
    m_popupLayer->setZOrder(3);
    m_popupLayer->anchors()->setFill(this);
    m_shadow = new ZuGraphicsMarginsPixmapItem(m_fullContentLayer);
    m_shadow->setName(ZuString("border"));
    m_shadow->setZOrder(1);
    m_shadow->anchors()->setFill(m_fullContentLayer);
    m_shadow->setMargins(ZuIntRect(12, 12, 12, 12));
    m_shadow->setImageUrl(ZuUrl("zugui:shadow.png"));
    m_shadow->setDrawCenter(true);

    setTitle(ZuString("Quorrel Engine"));
    setIconId(101);
    setBackgroundColor(ZuColor(143, 201, 151, 245));
    if (ZuItemEventHandler* handler = eventHandler())
        handler->addEventCallback(ZuDragMoveEvent::staticRttiClass(), &ZuFrameWindow::onDragMove);
    m_scene->addItem(m_fullContentLayer);
    m_scene->setTrackedItem(ZuGraphicsScene::FrameWindowItem, this);
}

ZuFrameWindow::~ZuFrameWindow()
{
    if (m_scene && scene() == m_scene)
    {
        m_scene->setTrackedItem(ZuGraphicsScene::FrameWindowItem, nullptr);
        ZuGraphicsItem::setParent(nullptr);
        m_scene->removeItem(this);
    }
    // The tree part deletes the view (and its window) and the scene with the layers.
    ZuWindow* window = nativeWindow();
    if (window)
        window->finalSignal().disconnectReceiver(this);
    delete m_view;
    m_view = nullptr;
    delete m_scene;
    m_scene = nullptr;
}

ZuString ZuFrameWindow::fullName() const
{
    char text[32];
    std::snprintf(text, sizeof(text), "w%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
    return ZuString(text);
}

ZuWindow* ZuFrameWindow::nativeWindow() const
{
    return m_view ? m_view->window() : nullptr;
}

HWND ZuFrameWindow::nativeHandle() const
{
    ZuWindow* window = nativeWindow();
    return window ? window->hwnd() : nullptr;
}

void ZuFrameWindow::setTitle(const ZuString& title)
{
    m_title = title;
    if (nativeHandle())
        nativeWindow()->setTitle(title);
}

void ZuFrameWindow::setIconId(int32_t id)
{
    m_iconId = id;
    if (nativeHandle())
        nativeWindow()->setIconId(static_cast<uint16_t>(id));
}

void ZuFrameWindow::setBackgroundColor(const ZuColor& color)
{
    background()->setFillColor(color);
}

void ZuFrameWindow::setWindowAttribute(int bit, bool on)
{
    if (bit < 0 || bit >= 160)
        return;
    const uint32_t mask = 1u << (bit % 32);
    m_attributes[bit / 32] = on ? (m_attributes[bit / 32] | mask) : (m_attributes[bit / 32] & ~mask);
}

bool ZuFrameWindow::testWindowAttribute(int bit) const
{
    return bit >= 0 && bit < 160 && (m_attributes[bit / 32] & (1u << (bit % 32))) != 0;
}

void ZuFrameWindow::setGeometry(const ZuIntRect& rect)
{
    m_windowRect = rect;
    if (nativeHandle())
        nativeWindow()->setGeometry(rect);
    else
        m_fullContentLayer->setGeometry(ZuRealRect(0, 0, rect.width(), rect.height()));
}

void ZuFrameWindow::show(int command)
{
    const bool made = nativeWindow() == nullptr;
    // A copy: the creation's own WM_SIZE rewrites the stored rectangle before the window is placed.
    const ZuIntRect rect = m_windowRect;
    // A handler of the show may delete this frame window.
    const ZuGuardedPtr<ZuFrameWindow> alive(this);
    m_view->showWindow(command, rect);
    if (!alive.isNull() && made && nativeWindow())
        nativeWindow()->finalSignal().connect(this, &ZuFrameWindow::onNativeDestroyed);
}

void ZuFrameWindow::close()
{
    setVisible(false);
    if (!nativeHandle())
    {
        onNativeDestroyed();
        return;
    }
    ZuWindow* window = nativeWindow();
    window->finalSignal().disconnectReceiver(this);
    window->finalSignal().connect(this, &ZuFrameWindow::onNativeDestroyed);
    window->destroy();
}

void ZuFrameWindow::setAccelerator(uint16_t key, ZuGraphicsItem* item)
{
    if (item)
        m_accelerators.insert(key, item->serial());
    else
        m_accelerators.remove(key);
}

ZuGraphicsItem* ZuFrameWindow::acceleratorTarget(uint16_t key) const
{
    // By serial number: an item deleted since it was registered is not found.
    if (!m_accelerators.contains(key))
        return nullptr;
    ZuItemRegistry* registry = ZuItemRegistry::instance();
    return registry ? registry->find(m_accelerators.value(key, 0)) : nullptr;
}

ZuFrameWindow* ZuFrameWindow::ofView(ZuGraphicsView* view)
{
    ZuGraphicsScene* scene = view ? view->scene() : nullptr;
    return scene ? zuCast<ZuFrameWindow>(scene->trackedItem(ZuGraphicsScene::FrameWindowItem)) : nullptr;
}

void ZuFrameWindow::viewResize(ZuGraphicsView* view, ZuEvent* event)
{
    if (ZuFrameWindow* frame = ofView(view))
        frame->onResize(event);
}

void ZuFrameWindow::viewMove(ZuGraphicsView* view, ZuEvent* e)
{
    ZuFrameWindow* frame = ofView(view);
    auto* event = zuCast<ZuMoveEvent>(e);
    if (!frame || !event)
        return;
    frame->m_windowRect = event->windowRect();
    event->setTarget(frame);
}

void ZuFrameWindow::viewNcHitTest(ZuGraphicsView* view, ZuEvent* e)
{
    ZuFrameWindow* frame = ofView(view);
    auto* event = zuCast<ZuNcHitTestEvent>(e);
    if (!frame || !event)
        return;
    event->mapFromView(view);
    frame->onNcHitTest(event);
    event->setTarget(frame);
}

void ZuFrameWindow::onNcHitTest(ZuNcHitTestEvent* event)
{
    const int border = testWindowAttribute(Resizable) ? 4 : 0;
    const ZuIntRect& r = event->windowRect();
    HWND hwnd = nativeHandle();
    const bool maximised = hwnd && IsZoomed(hwnd);
    int32_t result = zuFrameHitTest(maximised, r.width(), r.height(), event->clientPoint().x,
                                    event->clientPoint().y, border, border, border, border);
    if (result == HTCLIENT && testItemFlag(ItemCaptionArea))
    {
        int32_t mode = 0;
        for (ZuGraphicsItem* item = event->targetItem(m_scene); item; item = item->parent())
        {
            auto* widget = zuCast<ZuWidgetItem>(item);
            if (widget && (widget->captionMode() == 0 || widget->captionMode() == 1))
            {
                mode = widget->captionMode();
                break;
            }
        }
        if (mode == 1)
            result = HTCAPTION;
    }
    event->setResult(result);
}

void ZuFrameWindow::viewOnShow(ZuGraphicsView* view, ZuEvent* event)
{
    if (ZuFrameWindow* frame = ofView(view))
        frame->onWinOnShow(event);
}

void ZuFrameWindow::viewWindowEvent(ZuGraphicsView* view, ZuEvent* e)
{
    ZuFrameWindow* frame = ofView(view);
    if (auto* event = zuCast<ZuSceneEvent>(e); frame && event)
        event->setTarget(frame);
}

void ZuFrameWindow::viewNcToClient(ZuGraphicsView* view, ZuEvent* e)
{
    ZuCursor::setCurrentShape(0);
    ZuFrameWindow* frame = ofView(view);
    if (auto* event = zuCast<ZuSceneEvent>(e); frame && event)
        event->setTarget(frame);
}

void ZuFrameWindow::viewKeyUp(ZuGraphicsView* view, ZuEvent* event)
{
    if (ZuFrameWindow* frame = ofView(view))
        frame->onKeyUp(event);
}

void ZuFrameWindow::onResize(ZuEvent* e)
{
    auto* event = zuCast<ZuResizeEvent>(e);
    if (!event)
        return;
    m_fullContentLayer->setGeometry(ZuRealRect(0, 0, event->clientSize().width, event->clientSize().height));
    m_windowRect = event->windowRect();
    // SIZE_MAXSHOW and SIZE_MAXHIDE tell a pop-up that another window was restored or maximised: this
    // window's own state decides then.
    const int32_t type = event->sizeType();
    const bool maximised = type == SIZE_MAXIMIZED ||
                           ((type == SIZE_MAXSHOW || type == SIZE_MAXHIDE) && event->windowHandle() &&
                            IsZoomed(event->windowHandle()));
    if (maximised)
    {
        m_contentContainer->anchors()->setMargins(0);
        m_contentContainer->setItemFlags(ItemClipsChildren, false);
        m_shadow->setVisible(false);
    }
    else
    {
        m_contentContainer->anchors()->setMargins(m_shadowMargin);
        if (m_cornerRadius != 0)
        {
            const ZuRealRect local = m_contentContainer->localRect();
            const ZuIntRect outer(static_cast<int>(std::floor(local.x)), static_cast<int>(std::floor(local.y)),
                                  static_cast<int>(std::ceil(local.x + local.width)) - 1,
                                  static_cast<int>(std::ceil(local.y + local.height)) - 1);
            ZuRegion region(outer, m_cornerRadius, m_cornerRadius);
            m_contentContainer->setItemFlags(ItemClipsChildren, true);
            m_contentContainer->setClipShape(&region);
        }
        else
            m_contentContainer->setItemFlags(ItemClipsChildren, false);
        m_shadow->setVisible(true);
    }
    event->setTarget(this);
}

void ZuFrameWindow::onWinOnShow(ZuEvent* e)
{
    auto* event = zuCast<ZuWinOnShowEvent>(e);
    if (!event)
        return;
    ZuWindow* window = nativeWindow();
    if (window && window->hwnd() && event->show() != SW_HIDE)
    {
        HWND hwnd = window->hwnd();
        window->setTitle(m_title);
        window->setIconId(static_cast<uint16_t>(m_iconId));
        // Placing and centring send resize and move events, whose handlers may delete this frame window and
        // its native window with it: then the show has nothing left to set up.
        const ZuGuardedPtr<ZuFrameWindow> alive(this);
        window->setGeometry(m_windowRect);
        if (!alive)
            return;
        if (m_centreOnShow)
        {
            window->centre(nullptr);
            if (!alive)
                return;
        }
        if (m_windowKind == 1 || m_windowKind == 2)
        {
            LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
            ex = static_cast<LONG>((static_cast<DWORD>(ex) & 0xF7FBFF77u) | 0x8000088u);
            SetWindowLongW(hwnd, GWL_EXSTYLE, ex);
            SetWindowLongW(hwnd, GWL_STYLE, GetWindowLongW(hwnd, GWL_STYLE) | static_cast<LONG>(0x80000003u));
            // The topmost bit cannot be set through the style: only the z-order call makes it stick.
            SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
        if (!testWindowAttribute(Resizable))
            SetWindowLongW(hwnd, GWL_STYLE, GetWindowLongW(hwnd, GWL_STYLE) & ~0x50000);
    }
    event->setTarget(this);
}

void ZuFrameWindow::onKeyUp(ZuEvent* e)
{
    auto* event = zuCast<ZuKeyUpEvent>(e);
    if (!event)
        return;
    event->setTarget(this);
    if (event->isShiftDown() || event->isControlDown())
        return;
    ZuGraphicsItem* item = acceleratorTarget(static_cast<uint16_t>(event->virtualKey()));
    if (!item)
        return;
    ZuGraphicsItem* focus = m_scene->focusItem();
    if (!event->isAltDown() && focus && focus->isInstanceOfNamed(ZuString("ZuSimpleEdit")))
        return;
    if (item->isEnabled())
    {
        ZuMouseClickedEvent clicked(item);
        m_view->sendEventTo(item, &clicked);
    }
}

void ZuFrameWindow::onDragMove(ZuGraphicsItem* item, ZuEvent* event)
{
    auto* frame = zuCast<ZuFrameWindow>(item);
    if (frame && frame->nativeHandle())
        event->accept();
}

void ZuFrameWindow::onNativeDestroyed()
{
    if (ZuWindow* window = nativeWindow())
        window->finalSignal().disconnectAll();
    if (testWindowAttribute(DeleteOnNativeDestroyed))
        deleteLater();
}
