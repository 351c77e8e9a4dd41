#include "zuwindowadapter_p.h"

#include "zuaccessible.h"
#include "zugraphicsitem.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"
#include "zukeyevents.h"
#include "zumouseevents.h"
#include "zumsaaserver_p.h"
#include "zupainter.h"
#include "zupaintevents.h"
#include "zuwindow.h"
#include "zuwinevents.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>

ZU_IMPLEMENT_CLASS(ZuWindowAdapter, ZuRttiObject, 'WAER')

namespace
{
ZuIntRect windowRect(HWND hwnd)
{
    RECT r = {};
    GetWindowRect(hwnd, &r);
    return ZuIntRect(r.left, r.top, r.right - 1, r.bottom - 1);
}

/// A copy of the event as an object of its own class (the last mouse event is kept this way).
ZuMouseEvent* copyMouseEvent(const ZuMouseEvent* e)
{
    const ZuRttiClass* c = e->eventClass();
    if (c == ZuMouseDownEvent::staticRttiClass())
        return new ZuMouseDownEvent(*static_cast<const ZuMouseDownEvent*>(e));
    if (c == ZuMouseUpEvent::staticRttiClass())
        return new ZuMouseUpEvent(*static_cast<const ZuMouseUpEvent*>(e));
    if (c == ZuMouseDbClickEvent::staticRttiClass())
        return new ZuMouseDbClickEvent(*static_cast<const ZuMouseDbClickEvent*>(e));
    if (c == ZuMouseMoveEvent::staticRttiClass())
        return new ZuMouseMoveEvent(*static_cast<const ZuMouseMoveEvent*>(e));
    if (c == ZuMouseWheelEvent::staticRttiClass())
        return new ZuMouseWheelEvent(*static_cast<const ZuMouseWheelEvent*>(e));
    return new ZuMouseEvent(*e);
}
} // namespace

ZuWindowAdapter::ZuWindowAdapter()
{
    // One COM initialisation per window; only a successful one is undone (a thread already in another
    // apartment answers RPC_E_CHANGED_MODE and must not lose its own initialisation).
    const HRESULT hr = CoInitialize(nullptr);
    m_comInitialised = SUCCEEDED(hr);
}

ZuWindowAdapter::~ZuWindowAdapter()
{
    m_lastMouse.reset();
    if (m_comInitialised)
        CoUninitialize();
}

void ZuWindowAdapter::attach(ZuWindow* window, ZuGraphicsView* root, HWND hwnd)
{
    m_window = window;
    m_root = root;
    m_hwnd = hwnd;
    m_layered = (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

void ZuWindowAdapter::detach()
{
    m_hwnd = nullptr;
    m_root = nullptr;
    m_window = nullptr;
    m_ncLeftPending = m_ncRightPending = false;
}

bool ZuWindowAdapter::onShow(int command)
{
    if (m_root)
    {
        ZuWinOnShowEvent event;
        event.setWindowHandle(m_hwnd);
        event.setWindow(m_window);
        event.setShow(command);
        const bool guarded = m_window != nullptr;
        send(&event);
        // A handler that deleted the window took this adapter with it: nothing of it may be read any more.
        if (guarded && !event.window())
            return false;
    }
    if (m_hwnd && IsWindow(m_hwnd))
        m_layered = (GetWindowLongW(m_hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    // What was pushed while the window was hidden need not survive its showing (a system may give the shown
    // window a fresh surface), and the view may have changed its size meanwhile.
    if (command != SW_HIDE)
        m_wholePending = true;
    return true;
}

void ZuWindowAdapter::invalidate(const ZuIntRect& rect)
{
    if (!m_hwnd)
        return;
    if (rect.isValid())
    {
        m_store.eraseRect(rect, true);
        RECT r = {rect.left, rect.top, rect.right + 1, rect.bottom + 1};
        InvalidateRect(m_hwnd, &r, TRUE);
        return;
    }
    m_store.eraseRect(ZuIntRect(0, 0, -1, -1), true);
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

void ZuWindowAdapter::paint(HDC dc, const RECT* update)
{
    if (!m_hwnd)
        return;
    HDC target = dc;
    bool taken = false;
    if (m_layered || !target)
    {
        target = GetDC(m_hwnd);
        taken = true;
    }
    // What this paint may change on the screen: the update rectangle, widened to the view's pending rectangle
    // when the view draws that instead (it does when the pending one holds the update rectangle).
    RECT pushed = {};
    // Until the shown window has had one whole paint, every paint is whole: the store outside the update
    // rectangle may hold a picture drawn before the view knew its size, and the screen may hold nothing.
    if (m_wholePending && update)
    {
        m_store.eraseRect(ZuIntRect(0, 0, -1, -1), true);
        update = nullptr;
    }
    const bool partial = update != nullptr;
    if (partial)
    {
        pushed = *update;
        if (m_root && !m_root->pendingUpdateRect().isEmpty())
        {
            const ZuIntRect& p = m_root->pendingUpdateRect();
            const RECT pending = {p.left, p.top, p.right + 1, p.bottom + 1};
            UnionRect(&pushed, &pushed, &pending);
        }
    }
    m_store.begin();
    {
        ZuPainter painter(&m_store);
        ZuRealRect exposed(0, 0, 0, 0);
        if (update)
            exposed = ZuRealRect(update->left, update->top, update->right - update->left, update->bottom - update->top);
        if (m_root)
        {
            ZuPaintEvent event;
            event.setExposedRect(exposed);
            event.setPainter(&painter);
            send(&event);
        }
    }
    const ZuIntSize size = m_store.size();
    if (m_layered)
    {
        RECT r = {};
        GetWindowRect(m_hwnd, &r);
        POINT position = {r.left, r.top};
        SIZE windowSize = {r.right - r.left, r.bottom - r.top};
        POINT source = {0, 0};
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        HDC screen = GetDC(nullptr);
        // Outside that rectangle the backing store is what the screen already shows (every change of it goes
        // through invalidate and a paint), so only that part is pushed. A paint without an update rectangle
        // (a resize, the first show) pushes the whole window.
        UPDATELAYEREDWINDOWINFO info = {};
        info.cbSize = sizeof(info);
        info.hdcDst = screen;
        info.pptDst = &position;
        info.psize = &windowSize;
        info.hdcSrc = m_store.memoryDC();
        info.pptSrc = &source;
        info.crKey = 0;
        info.pblend = &blend;
        info.dwFlags = ULW_ALPHA;
        info.prcDirty = partial ? &pushed : nullptr;
        // A system that refuses the partial push gets the whole window.
        if (!UpdateLayeredWindowIndirect(m_hwnd, &info) && info.prcDirty)
        {
            info.prcDirty = nullptr;
            UpdateLayeredWindowIndirect(m_hwnd, &info);
        }
        ReleaseDC(nullptr, screen);
    }
    else if (target)
        BitBlt(target, 0, 0, size.width, size.height, m_store.memoryDC(), 0, 0, SRCCOPY);
    m_store.end();
    if (taken)
        ReleaseDC(m_hwnd, target);
    if (!partial && m_hwnd && IsWindowVisible(m_hwnd))
        m_wholePending = false;
}

void ZuWindowAdapter::send(ZuSceneEvent* event)
{
    if (m_root)
        m_root->sendEvent(event);
}

void ZuWindowAdapter::sendMouse(ZuMouseEvent* event)
{
    m_lastMouse.reset(copyMouseEvent(event));
    send(event);
}

void ZuWindowAdapter::fillMouse(ZuMouseEvent* event, LPARAM lParam, bool nonClient, WPARAM hitTest, int button)
{
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    POINT screen = p;
    POINT client = p;
    if (nonClient)
        ScreenToClient(m_hwnd, &client);
    else
        ClientToScreen(m_hwnd, &screen);
    event->setScreenPoint(ZuIntPoint(screen.x, screen.y));
    event->setClientPoint(ZuIntPoint(client.x, client.y));
    const ZuIntPoint clientPoint(client.x, client.y);
    event->setViewPoint(m_root ? m_root->mapFromDevice(clientPoint) : clientPoint);
    event->setButton(button);
    if (nonClient)
    {
        event->setNonClient(true);
        event->setNonClientHitTest(static_cast<int32_t>(hitTest));
    }
}

void ZuWindowAdapter::press(LPARAM lParam, int button)
{
    // The double click before this press may have closed the window.
    if (!m_hwnd)
        return;
    SetCapture(m_hwnd);
    if (!m_root)
        return;
    ZuMouseDownEvent event;
    fillMouse(&event, lParam, false, 0, button);
    sendMouse(&event);
}

void ZuWindowAdapter::release(LPARAM lParam, int button)
{
    if (m_root)
    {
        ZuMouseUpEvent event;
        fillMouse(&event, lParam, false, 0, button);
        sendMouse(&event);
    }
    ReleaseCapture();
}

void ZuWindowAdapter::mouseMove(LPARAM lParam, bool nonClient, WPARAM hitTest)
{
    if (!m_root)
        return;
    ZuMouseMoveEvent event;
    fillMouse(&event, lParam, nonClient, hitTest, 0);
    ZuIntPoint movement(0, 0);
    if (m_lastMouse)
        movement = ZuIntPoint(event.viewPoint().x - m_lastMouse->viewPoint().x,
                              event.viewPoint().y - m_lastMouse->viewPoint().y);
    event.setMovement(movement);
    sendMouse(&event);
}

void ZuWindowAdapter::mouseMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A press on the caption or a border leaves its release to the first non-client move. When the pointer
    // comes back over the client area first (the system's move loop ended with the pointer over a widget),
    // that release is delivered here; otherwise the scene would keep the drag grab and eat the next click.
    if (message != WM_MOUSEWHEEL && (m_ncLeftPending || m_ncRightPending))
    {
        POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(m_hwnd, &screen);
        const LPARAM at = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
        const int button = m_ncLeftPending ? ZuMouseEvent::LeftButton : ZuMouseEvent::RightButton;
        m_ncLeftPending = m_ncRightPending = false;
        nonClientRelease(at, HTCLIENT, button);
        if (!m_hwnd)
            return; // the release closed the window
    }
    switch (message)
    {
    case WM_MOUSEMOVE:
        if (m_pointerInNonClient)
        {
            m_pointerInNonClient = false;
            if (m_root)
            {
                ZuMouseNcToClientEvent event;
                send(&event);
            }
            if (!m_hwnd)
                return;
        }
        mouseMove(lParam, false, 0);
        break;
    case WM_LBUTTONDOWN:
        press(lParam, ZuMouseEvent::LeftButton);
        break;
    case WM_LBUTTONDBLCLK:
        if (m_root)
        {
            ZuMouseDbClickEvent event;
            fillMouse(&event, lParam, false, 0, ZuMouseEvent::LeftButton);
            sendMouse(&event);
        }
        press(lParam, ZuMouseEvent::LeftButton);
        break;
    case WM_LBUTTONUP:
        release(lParam, ZuMouseEvent::LeftButton);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: // no right double-click event: a plain press
        press(lParam, ZuMouseEvent::RightButton);
        break;
    case WM_RBUTTONUP:
        release(lParam, ZuMouseEvent::RightButton);
        break;
    case WM_MBUTTONDOWN:
        press(lParam, ZuMouseEvent::MiddleButton);
        break;
    case WM_MBUTTONDBLCLK:
        if (m_root)
        {
            ZuMouseDbClickEvent event;
            fillMouse(&event, lParam, false, 0, ZuMouseEvent::MiddleButton);
            sendMouse(&event);
        }
        break;
    case WM_MBUTTONUP:
        release(lParam, ZuMouseEvent::MiddleButton);
        break;
    case WM_MOUSEWHEEL:
        if (m_root)
        {
            // The wheel's lParam holds screen coordinates.
            ZuMouseWheelEvent event;
            fillMouse(&event, lParam, true, 0, 0);
            event.setNonClient(false);
            event.setKeyState(LOWORD(wParam));
            event.setDelta(static_cast<double>(GET_WHEEL_DELTA_WPARAM(wParam)));
            sendMouse(&event);
        }
        break;
    default:
        break;
    }
}

void ZuWindowAdapter::nonClientRelease(LPARAM lParam, WPARAM hitTest, int button)
{
    if (!m_root)
        return;
    ZuMouseUpEvent event;
    fillMouse(&event, lParam, true, hitTest, button);
    sendMouse(&event);
}

void ZuWindowAdapter::nonClientMouseMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_NCMOUSEMOVE:
        m_pointerInNonClient = true;
        // After the system's move or size loop no release arrives: the first move stands in for it.
        if (m_ncLeftPending)
        {
            m_ncLeftPending = false;
            nonClientRelease(lParam, wParam, ZuMouseEvent::LeftButton);
        }
        else if (m_ncRightPending)
        {
            m_ncRightPending = false;
            nonClientRelease(lParam, wParam, ZuMouseEvent::RightButton);
        }
        else
            mouseMove(lParam, true, wParam);
        break;
    case WM_NCLBUTTONDBLCLK:
        if (m_root)
        {
            ZuMouseDbClickEvent event;
            fillMouse(&event, lParam, true, wParam, ZuMouseEvent::LeftButton);
            sendMouse(&event);
        }
        if (!m_hwnd)
            break; // the double click closed the window
        [[fallthrough]];
    case WM_NCLBUTTONDOWN:
        m_ncLeftPending = true;
        if (m_root)
        {
            ZuMouseDownEvent event;
            fillMouse(&event, lParam, true, wParam, ZuMouseEvent::LeftButton);
            sendMouse(&event);
        }
        break;
    case WM_NCLBUTTONUP:
        nonClientRelease(lParam, wParam, ZuMouseEvent::LeftButton);
        break;
    case WM_NCRBUTTONDOWN:
        m_ncRightPending = true;
        if (m_root)
        {
            ZuMouseDownEvent event;
            fillMouse(&event, lParam, true, wParam, ZuMouseEvent::RightButton);
            sendMouse(&event);
        }
        break;
    case WM_NCRBUTTONDBLCLK:
        if (m_root)
        {
            ZuMouseDbClickEvent event;
            fillMouse(&event, lParam, true, wParam, ZuMouseEvent::RightButton);
            sendMouse(&event);
        }
        break;
    case WM_NCRBUTTONUP:
        nonClientRelease(lParam, wParam, ZuMouseEvent::RightButton);
        break;
    default:
        break;
    }
}

LRESULT ZuWindowAdapter::hitTest(LPARAM lParam)
{
    POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    POINT client = screen;
    if (!m_root || !ScreenToClient(m_hwnd, &client))
        return HTCAPTION;
    ZuNcHitTestEvent event;
    event.setWindowHandle(m_hwnd);
    event.setWindowRect(windowRect(m_hwnd));
    event.setScreenPoint(ZuIntPoint(screen.x, screen.y));
    event.setClientPoint(ZuIntPoint(client.x, client.y));
    event.setViewPoint(m_root->mapFromDevice(ZuIntPoint(client.x, client.y)));
    event.setResult(HTCAPTION);
    send(&event);
    return event.result();
}

bool ZuWindowAdapter::windowText(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    ZuGraphicsScene* scene = m_root ? m_root->scene() : nullptr;
    ZuGraphicsItem* frame = scene ? scene->trackedItem(ZuGraphicsScene::FrameWindowItem) : nullptr;
    if (!frame)
        return false;
    *result = 0;
    // A zero-sized buffer has no room even for the terminator: nothing is written.
    const std::unique_ptr<ZuAccessibleNode> accessible = zuAccessibleFor(frame);
    if (!accessible || wParam == 0 || lParam == 0)
        return true;
    ZuString name = accessible->text(ZuAccessibleNode::NameText, 0);
    if (name.isEmpty())
        name = frame->name();
    const size_t length = std::min<size_t>(static_cast<size_t>(name.length()), wParam - 1);
    wchar_t* buffer = reinterpret_cast<wchar_t*>(lParam);
    if (length)
        std::memcpy(buffer, name.data(), length * sizeof(wchar_t));
    buffer[length] = 0;
    // A copied name is overwritten by the window's own text (the title), as the default handling does.
    return length == 0;
}

LRESULT ZuWindowAdapter::processMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled)
{
    *handled = false;
    if (message >= WM_USER)
    {
        ZuWindowEvent event;
        event.setWindowHandle(m_hwnd);
        event.setMessage(message);
        event.setWParam(wParam);
        event.setLParam(lParam);
        send(&event);
        if (event.isAccepted())
        {
            *handled = true;
            return event.result();
        }
        return 0;
    }
    switch (message)
    {
    case WM_MOVE:
    {
        ZuMoveEvent event;
        const ZuIntRect r = windowRect(m_hwnd);
        event.setWindowRect(ZuIntRect::fromXYWH(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), r.width(), r.height()));
        send(&event);
        *handled = true;
        return 0;
    }
    case WM_SIZE:
    {
        RECT client = {};
        GetClientRect(m_hwnd, &client);
        m_store.resize(client.right - client.left, client.bottom - client.top);
        m_wholePending = true;
        const ZuIntRect r = windowRect(m_hwnd);
        ZuResizeEvent event(static_cast<int32_t>(wParam), ZuRealSize(r.width(), r.height()),
                            ZuRealSize(LOWORD(lParam), HIWORD(lParam)));
        event.setWindowHandle(m_hwnd);
        event.setWindowRect(r);
        send(&event);
        // A layered window gets no paint message on a resize: it is painted now (unless the resize closed it).
        paint(nullptr, nullptr);
        return 0;
    }
    case WM_PAINT:
    {
        RECT update = {};
        const bool any = GetUpdateRect(m_hwnd, &update, TRUE) != 0;
        PAINTSTRUCT ps = {};
        HDC dc = BeginPaint(m_hwnd, &ps);
        paint(dc, any ? &update : nullptr);
        EndPaint(m_hwnd, &ps);
        *handled = true;
        return 0;
    }
    case WM_ERASEBKGND:
    {
        ZuEraseBkgndEvent event;
        event.setWindow(m_window);
        send(&event);
        *handled = true;
        return 1;
    }
    case WM_GETTEXT:
    {
        LRESULT result = 0;
        *handled = windowText(wParam, lParam, &result);
        return result;
    }
    case WM_GETOBJECT:
        return zuAnswerGetObject(m_root, wParam, lParam, handled);
    case WM_GETMINMAXINFO:
    {
        RECT work = {};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMaxSize.x = work.right - work.left + 4;
        info->ptMaxSize.y = work.bottom - work.top + 4;
        info->ptMaxTrackSize = info->ptMaxSize;
        info->ptMaxPosition.x = work.left - 2;
        info->ptMaxPosition.y = work.top - 2;
        *handled = true;
        return 0;
    }
    case WM_NCCALCSIZE: // the whole window rectangle is client area
    case WM_NCPAINT:
    case WM_TIMER:
    case WM_CAPTURECHANGED:
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
        *handled = true;
        return 0;
    case WM_NCHITTEST:
        *handled = true;
        return hitTest(lParam);
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDBLCLK:
        nonClientMouseMessage(message, wParam, lParam);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    {
        if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
        {
            ZuKeyDownEvent event;
            event.setVirtualKey(static_cast<int32_t>(wParam));
            event.setKeyData(static_cast<int32_t>(lParam));
            send(&event);
        }
        else
        {
            ZuKeyUpEvent event;
            event.setVirtualKey(static_cast<int32_t>(wParam));
            event.setKeyData(static_cast<int32_t>(lParam));
            send(&event);
        }
        *handled = true;
        return 0;
    }
    case WM_CHAR:
    {
        ZuCharEvent event;
        event.setCharacter(static_cast<int32_t>(wParam));
        event.setKeyData(static_cast<int32_t>(lParam));
        send(&event);
        *handled = true;
        return 0;
    }
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    {
        ZuWinCommandEvent command;
        ZuWinSysCommandEvent sysCommand;
        ZuWinCommandEventBase& event =
            message == WM_COMMAND ? static_cast<ZuWinCommandEventBase&>(command) : sysCommand;
        event.setWParam(wParam);
        event.setLParam(lParam);
        send(&event);
        *handled = event.isAccepted();
        return event.result();
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
        mouseMessage(message, wParam, lParam);
        *handled = true;
        return 0;
    case WM_DROPFILES:
        // Dropped files are accepted and ignored.
        DragFinish(reinterpret_cast<HDROP>(wParam));
        *handled = true;
        return 0;
    default:
        return 0;
    }
}
