// Handlers that delete things while an event is being delivered: the item, its parent, a sibling, the view, the
// window, the focus candidate, an accelerator's item. Every case runs on a page heap (for the C++ heap and the
// framework's pool alike): while a case runs, each object has pages of its own, and deleting it takes the pages
// away, so any later read of it faults at once. The fault is reported with the case's name and fails the
// program, whether or not the read would have crashed.

#include "zuapplication.h"
#include "zuclipboardholder.h"
#include "zuclipboardwindow.h"
#include "zudefaulthandlers.h"
#include "zueventsignaldispatch.h"
#include "zudragevents.h"
#include "zufocusevents.h"
#include "zuframewindow.h"
#include "zugraphicsitem.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"
#include "zuhostwindow_p.h"
#include "zuhoverevents.h"
#include "zukeyevents.h"
#include "zumempool_p.h"
#include "zumouseevents.h"
#include "zupaintevents.h"
#include "zusimpleedit.h"
#include "zutextdocument.h"
#include "zutimer.h"
#include "zuwidgetitem.h"
#include "zuwindow.h"
#include "zuwinevents.h"

#include "talvotest/files.h"
#include "talvotest/process.h"
#include "talvotest/wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <thread>

// ---- the page heap ---------------------------------------------------------------------------------------------

namespace
{
// Reserved once; while a case runs every allocation takes whole pages of it and is never handed out again.
char* g_pages = nullptr;
size_t g_reserved = 0;
std::atomic<size_t> g_used{0};
bool g_trapping = false;
const char* g_case = "";
constexpr size_t kPage = 4096;
constexpr size_t kHeader = 16; // the block's size, kept in front of it

bool inPages(const void* p)
{
    const char* c = static_cast<const char*>(p);
    return g_pages && c >= g_pages && c < g_pages + g_reserved;
}

void* pageAlloc(size_t size)
{
    const size_t span = (size + kHeader + kPage - 1) / kPage * kPage;
    const size_t end = g_used.fetch_add(span) + span;
    if (end > g_reserved)
        throw std::bad_alloc();
    char* block = g_pages + end - span;
    if (!VirtualAlloc(block, span, MEM_COMMIT, PAGE_READWRITE))
        throw std::bad_alloc();
    reinterpret_cast<size_t*>(block)[0] = span;
    reinterpret_cast<size_t*>(block)[1] = size;
    return block + kHeader;
}

void pageFree(void* p)
{
    char* block = static_cast<char*>(p) - kHeader;
    // Decommitted, never reused: a read or write of the object from now on is an access violation.
    VirtualFree(block, *reinterpret_cast<size_t*>(block), MEM_DECOMMIT);
}

// The framework's objects come from its pool: while a case runs, the pool takes them from these pages too.
void* poolAlloc(uint32_t size)
{
    return g_trapping ? pageAlloc(size) : nullptr;
}

uint32_t poolSize(void* block)
{
    return inPages(block) ? static_cast<uint32_t>(reinterpret_cast<size_t*>(static_cast<char*>(block) - kHeader)[1])
                          : 0;
}

const ZuMemPoolDebugHeap kPoolHeap = {&poolAlloc, &poolSize, &pageFree};

LONG CALLBACK onFault(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2 &&
        inPages(reinterpret_cast<const void*>(r->ExceptionInformation[1])))
    {
        std::fprintf(stderr, "\nFAILED: \"%s\" touched freed memory at %p (%s, by code at %p)\n", g_case,
                     reinterpret_cast<void*>(r->ExceptionInformation[1]),
                     r->ExceptionInformation[0] ? "write" : "read", r->ExceptionAddress);
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

void* allocate(size_t size)
{
    if (g_trapping)
        return pageAlloc(size);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void release(void* p) noexcept
{
    if (!p)
        return;
    if (inPages(p))
        pageFree(p);
    else
        std::free(p);
}

// Runs one case on the page heap.
void onPageHeap(const char* name, const std::function<void()>& body)
{
    if (!g_pages)
    {
        // As much address space as the pointer size allows: each block takes at least one page of it.
        for (size_t size = sizeof(void*) == 8 ? (size_t(16) << 30) : (size_t(768) << 20); size >= (64u << 20);
             size /= 2)
            if ((g_pages = static_cast<char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS))))
            {
                g_reserved = size;
                break;
            }
        ASSERT_NE(g_pages, nullptr);
        AddVectoredExceptionHandler(1, &onFault);
        mp_setDebugHeap(&kPoolHeap);
    }
    g_case = name;
    g_trapping = true;
    body();
    g_trapping = false;
}
} // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

// ---- the cases -----------------------------------------------------------------------------------------------

namespace
{
ZuGraphicsItem* g_victim = nullptr;
ZuGraphicsView* g_view = nullptr;
ZuFrameWindow* g_frame = nullptr;
int g_after = 0; // what ran after the deletion that should not have

void deleteVictim(ZuGraphicsItem*, ZuEvent*)
{
    delete g_victim;
    g_victim = nullptr;
}

void deleteOwnItem(ZuGraphicsItem* item, ZuEvent*)
{
    delete item;
}

void deleteFrame(ZuGraphicsItem*, ZuEvent*)
{
    delete g_frame;
    g_frame = nullptr;
}

// Deletes the frame window through the window its event came with: the event's guarded window is the frame's
// native window until then, and null afterwards.
template <class Event> void deleteEventsWindow(ZuEvent* e)
{
    auto* event = zuCast<Event>(e);
    ASSERT_NE(event, nullptr);
    ASSERT_NE(g_frame, nullptr);
    ASSERT_NE(event->window(), nullptr);
    EXPECT_EQ(event->window(), g_frame->nativeWindow());
    deleteFrame(nullptr, nullptr);
    EXPECT_EQ(event->window(), nullptr);
}

void deleteFrameOnShow(ZuGraphicsItem*, ZuEvent* e)
{
    deleteEventsWindow<ZuWinOnShowEvent>(e);
}

void deleteFrameOnErase(ZuGraphicsView*, ZuEvent* e)
{
    deleteEventsWindow<ZuEraseBkgndEvent>(e);
}

void deleteView(ZuGraphicsView* view, ZuEvent*)
{
    delete view;
    g_view = nullptr;
}

void countAfter(ZuGraphicsItem*, ZuEvent*)
{
    ++g_after;
}

// An item handler that takes the events tunnelling down to its item.
ZuGraphicsItem* tunnelling(ZuGraphicsItem* parent, ZuGraphicsScene* scene = nullptr)
{
    auto* item = new ZuGraphicsItem(parent, scene);
    item->setGeometry(ZuRealRect(0, 0, 50, 50));
    item->setEventHandler(new ZuDefaultItemEventHandler(item));
    item->eventHandler()->setFlag(ZuItemEventHandler::TakesTunnelling, true);
    return item;
}

struct Deleter : ZuSignalReceiver
{
    void slot(ZuRttiObject*, ZuEvent*) { deleteVictim(nullptr, nullptr); }
};

// A frame window with one widget at (40, 80) of its item, pressed and released through the view (the scene's
// handler makes the click).
ZuWidgetItem* frameWithWidget()
{
    g_frame = new ZuFrameWindow();
    g_frame->setGeometryXYWH(0, 0, 300, 200);
    auto* widget = new ZuWidgetItem(g_frame);
    widget->setGeometry(ZuRealRect(40, 80, 60, 30));
    return widget;
}

// A left press at `pressAt` and its release at `releaseAt`, as the view gets them; no release once the press
// deleted the frame window.
void pressAndRelease(ZuGraphicsView* view, ZuIntPoint pressAt, ZuIntPoint releaseAt)
{
    ZuMouseDownEvent down;
    down.setViewPoint(pressAt);
    down.setButton(ZuMouseEvent::LeftButton);
    view->sendEvent(&down);
    if (!g_frame)
        return;
    ZuMouseUpEvent up;
    up.setViewPoint(releaseAt);
    up.setButton(ZuMouseEvent::LeftButton);
    view->sendEvent(&up);
}

void clickThroughView(ZuGraphicsView* view, ZuGraphicsItem* item)
{
    const ZuRealRect r = item->sceneRect();
    const ZuIntPoint at(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
    pressAndRelease(view, at, at);
}

// A resize or move handler that deletes the frame window at one step of its first show: at the first such
// event, or once `g_deleteWhen` holds.
bool (*g_deleteWhen)() = nullptr;

void deleteFrameWhen(ZuGraphicsItem*, ZuEvent*)
{
    if (g_frame && (!g_deleteWhen || g_deleteWhen()))
        deleteFrame(nullptr, nullptr);
}

// The steps of a first show, told apart by what the window already has: the size the frame asked for once it
// is placed, the frame's title once the show applies the frame's settings.
bool windowHasItsSize()
{
    RECT r = {};
    return GetWindowRect(g_frame->nativeHandle(), &r) && r.right - r.left == 300 && r.bottom - r.top == 200;
}

bool windowHasItsTitle()
{
    wchar_t text[32] = {};
    InternalGetWindowText(g_frame->nativeHandle(), text, 32);
    return std::wstring(text) == L"shown";
}

void showDeletingOn(const ZuRttiClass* eventClass, bool (*when)())
{
    frameWithWidget();
    // Away from where a new pop-up window starts (the corner), so that placing it moves it.
    g_frame->setGeometryXYWH(20, 30, 300, 200);
    g_frame->setTitle(ZuString("shown"));
    g_deleteWhen = when;
    g_frame->eventHandler()->addEventCallback(eventClass, &deleteFrameWhen);
    g_frame->show(SW_SHOWNOACTIVATE);
    g_deleteWhen = nullptr;
    EXPECT_EQ(g_frame, nullptr);
}

// The pointer moved to a point of the frame window's view.
void moveTo(int x, int y)
{
    ZuMouseMoveEvent move;
    move.setViewPoint(ZuIntPoint(x, y));
    g_frame->view()->sendEvent(&move);
}

const ZuItemList& hoverChain()
{
    return static_cast<ZuDefaultViewEventHandler*>(g_frame->view()->eventHandler())->hoverChain();
}

// Once a copy, cut or paste waits for the held clipboard, a timer of the window deletes the frame window; then
// the holder lets go, and the waiting call goes on.
struct DeleteFrameWhileWaiting : ZuSignalReceiver
{
    explicit DeleteFrameWhileWaiting(ClipboardHolder& h) : holder(h)
    {
        timer.timeout().connect(this, &DeleteFrameWhileWaiting::tick);
    }
    ~DeleteFrameWhileWaiting() override { timer.timeout().disconnectAll(); }
    void waiting() { timer.start(1); }
    void tick()
    {
        timer.stop();
        deleteFrame(nullptr, nullptr);
        holder.letGo();
    }
    ClipboardHolder& holder;
    ZuTimer timer;
};

void pumpPending()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message != WM_QUIT)
            DispatchMessageW(&m);
}

struct Case
{
    const char* name;
    std::function<void()> run;
};

const Case kCases[] = {
    {"a callback deletes its item, then the handler would handle the event",
     [] {
         ZuGraphicsScene scene;
         auto* widget = new ZuWidgetItem();
         scene.addItem(widget);
         widget->eventHandler()->addEventCallback(ZuMouseDownEvent::staticRttiClass(), &deleteOwnItem);
         widget->eventHandler()->addEventCallback(ZuMouseDownEvent::staticRttiClass(), &countAfter);
         ZuMouseDownEvent down;
         scene.sendSceneEventTo(widget, &down);
         EXPECT_TRUE(scene.topLevelItems().isEmpty());
     }},
    {"a widget's slot deletes the widget, then its handler would set the pressed state",
     [] {
         ZuGraphicsScene scene;
         auto* widget = new ZuWidgetItem();
         scene.addItem(widget);
         g_victim = widget;
         Deleter deleter;
         widget->eventSignals()->connect(ZuMouseDownEvent::staticRttiClass(), &deleter, &Deleter::slot);
         ZuMouseDownEvent down;
         scene.sendSceneEventTo(widget, &down);
         EXPECT_EQ(g_victim, nullptr);
     }},
    {"a child deletes its parent while a resize tunnels down",
     [] {
         ZuGraphicsScene scene;
         ZuGraphicsItem* parent = tunnelling(nullptr, &scene);
         tunnelling(parent);
         ZuGraphicsItem* top = tunnelling(parent);
         g_victim = parent;
         top->eventHandler()->addEventCallback(ZuResizeEvent::staticRttiClass(), &deleteVictim);
         ZuResizeEvent resize;
         scene.sendSceneEventTo(parent, &resize);
         EXPECT_TRUE(scene.topLevelItems().isEmpty());
     }},
    {"a child deletes its sibling while a resize tunnels down",
     [] {
         ZuGraphicsScene scene;
         ZuGraphicsItem* parent = tunnelling(nullptr, &scene);
         ZuGraphicsItem* low = tunnelling(parent);
         ZuGraphicsItem* top = tunnelling(parent);
         low->eventHandler()->addEventCallback(ZuResizeEvent::staticRttiClass(), &countAfter);
         g_victim = low;
         top->eventHandler()->addEventCallback(ZuResizeEvent::staticRttiClass(), &deleteVictim);
         ZuResizeEvent resize;
         scene.sendSceneEventTo(parent, &resize);
         EXPECT_EQ(parent->children().count(), 1);
     }},
    {"the view's callback deletes the view",
     [] {
         ZuGraphicsScene scene;
         g_view = new ZuGraphicsView(&scene, nullptr, nullptr);
         auto* handler = new ZuDefaultViewEventHandler(g_view);
         g_view->setEventHandler(handler);
         handler->setEventCallback(ZuMouseMoveEvent::staticRttiClass(), &deleteView);
         ZuMouseMoveEvent move;
         g_view->sendEvent(&move);
         EXPECT_EQ(g_view, nullptr);
     }},
    {"a click deletes the frame window, scene and view with it, before the release is done",
     [] {
         ZuWidgetItem* widget = frameWithWidget();
         widget->eventHandler()->addEventCallback(ZuMouseClickedEvent::staticRttiClass(), &deleteFrame);
         clickThroughView(g_frame->view(), widget);
         EXPECT_EQ(g_frame, nullptr);
     }},
    {"a release away from the pressed item is handed to it, whose handler deletes the frame window",
     [] {
         // An item that takes no focus: a press does not make it the active item, which would take the
         // release wherever it is.
         ZuWidgetItem* widget = frameWithWidget();
         widget->setFocusPolicy(0);
         widget->eventHandler()->addEventCallback(ZuMouseUpEvent::staticRttiClass(), &deleteFrame);
         pressAndRelease(g_frame->view(), ZuIntPoint(60, 95), ZuIntPoint(200, 20));
         EXPECT_EQ(g_frame, nullptr);
     }},
    {"a timer that runs while a cut waits for the clipboard deletes the edit's window",
     [] {
         g_frame = new ZuFrameWindow();
         g_frame->setGeometryXYWH(0, 0, 300, 200);
         auto* edit = new ZuLineEdit(g_frame);
         edit->setPosition(20, 40);
         edit->setSize(200, 24);
         edit->document()->insertText(ZuString(L"abcdef"));
         edit->takeFocus();
         edit->document()->anchorCursor()->setPosition(1);
         ZuClipboardWindow* clipboard = ZuClipboardWindow::instance();
         ASSERT_NE(clipboard, nullptr);
         const int limit = clipboard->waitLimitMs();
         clipboard->setWaitLimitMsForTest(int(talvotest::safetyNetMs()));
         {
             ClipboardHolder holder;
             ASSERT_TRUE(holder.holding());
             DeleteFrameWhileWaiting deleter(holder);
             clipboard->waiting().connect(&deleter, &DeleteFrameWhileWaiting::waiting);
             // Ctrl is down while the key event is made (it reads the modifiers then).
             BYTE keys[256];
             GetKeyboardState(keys);
             keys[VK_CONTROL] = 0x80;
             SetKeyboardState(keys);
             ZuKeyDownEvent cut;
             keys[VK_CONTROL] = 0;
             SetKeyboardState(keys);
             cut.setVirtualKey('X');
             g_frame->view()->sendEvent(&cut);
         }
         clipboard->setWaitLimitMsForTest(limit);
         EXPECT_EQ(g_frame, nullptr);
     }},
    {"a drag end deletes the frame window before the drop",
     [] {
         frameWithWidget();
         g_frame->eventHandler()->addEventCallback(ZuDragEndEvent::staticRttiClass(), &deleteFrame);
         pressAndRelease(g_frame->view(), ZuIntPoint(200, 20), ZuIntPoint(200, 20));
         EXPECT_EQ(g_frame, nullptr);
     }},
    {"a focus-out handler deletes the item that is to get the focus",
     [] {
         ZuGraphicsScene scene;
         auto* old = new ZuWidgetItem();
         auto* next = new ZuWidgetItem();
         scene.addItem(old);
         scene.addItem(next);
         scene.setFocusItem(old, 0);
         ASSERT_EQ(scene.focusItem(), old);
         g_victim = next;
         old->eventHandler()->addEventCallback(ZuFocusOutEvent::staticRttiClass(), &deleteVictim);
         scene.setFocusItem(next, 0);
         EXPECT_EQ(scene.focusItem(), nullptr);
     }},
    {"a key up for an accelerator whose item was deleted",
     [] {
         ZuWidgetItem* widget = frameWithWidget();
         widget->eventHandler()->addEventCallback(ZuMouseClickedEvent::staticRttiClass(), &countAfter);
         g_frame->setAccelerator('B', widget);
         EXPECT_EQ(g_frame->acceleratorTarget('B'), widget);
         delete widget;
         EXPECT_EQ(g_frame->acceleratorTarget('B'), nullptr);
         ZuKeyUpEvent up;
         up.setVirtualKey('B');
         g_frame->view()->sendEvent(&up);
         delete g_frame;
         g_frame = nullptr;
     }},
    {"a double click closes the native window before its press",
     [] {
         ZuWidgetItem* widget = frameWithWidget();
         g_frame->show(SW_SHOWNOACTIVATE);
         HWND hwnd = g_frame->nativeHandle();
         ASSERT_NE(hwnd, nullptr);
         widget->eventHandler()->addEventCallback(ZuMouseDbClickEvent::staticRttiClass(), &deleteFrame);
         const ZuRealRect r = widget->sceneRect();
         SendMessageW(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(r.x + 5, r.y + 5));
         EXPECT_EQ(g_frame, nullptr);
         EXPECT_FALSE(IsWindow(hwnd));
         EXPECT_EQ(GetCapture(), nullptr);
         pumpPending();
     }},
    {"a resize closes the native window before it is painted",
     [] {
         frameWithWidget();
         g_frame->show(SW_SHOWNOACTIVATE);
         HWND hwnd = g_frame->nativeHandle();
         ASSERT_NE(hwnd, nullptr);
         g_frame->eventHandler()->addEventCallback(ZuResizeEvent::staticRttiClass(), &deleteFrame);
         SetWindowPos(hwnd, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         EXPECT_EQ(g_frame, nullptr);
         EXPECT_FALSE(IsWindow(hwnd));
         pumpPending();
     }},
    {"a press on the caption, then the pointer back over the client area closes the window",
     [] {
         frameWithWidget();
         g_frame->show(SW_SHOWNOACTIVATE);
         HWND hwnd = g_frame->nativeHandle();
         ASSERT_NE(hwnd, nullptr);
         g_frame->eventHandler()->addEventCallback(ZuDragEndEvent::staticRttiClass(), &deleteFrame);
         RECT w = {};
         GetWindowRect(hwnd, &w);
         // Not HTCAPTION: that would start the system's move loop, which waits for a real release.
         SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTNOWHERE, MAKELPARAM(w.left + 200, w.top + 20));
         SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(200, 20));
         EXPECT_EQ(g_frame, nullptr);
         EXPECT_FALSE(IsWindow(hwnd));
         pumpPending();
     }},
    {"showing the window deletes it before it is shown",
     [] {
         frameWithWidget();
         g_frame->eventHandler()->addEventCallback(ZuWinOnShowEvent::staticRttiClass(), &deleteFrameOnShow);
         g_frame->show(SW_SHOWNOACTIVATE);
         EXPECT_EQ(g_frame, nullptr);
         pumpPending();
     }},
    {"erasing the background deletes the window in the middle of its paint",
     [] {
         frameWithWidget();
         g_frame->show(SW_SHOWNOACTIVATE);
         HWND hwnd = g_frame->nativeHandle();
         ASSERT_NE(hwnd, nullptr);
         // The erase event has no target item: the view's handler is the one that sees it.
         static_cast<ZuDefaultViewEventHandler*>(g_frame->view()->eventHandler())
             ->setEventCallback(ZuEraseBkgndEvent::staticRttiClass(), &deleteFrameOnErase);
         RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW | RDW_UPDATENOW);
         EXPECT_EQ(g_frame, nullptr);
         EXPECT_FALSE(IsWindow(hwnd));
         pumpPending();
     }},
    {"a resize handler deletes the window while its first show creates it",
     [] { showDeletingOn(ZuResizeEvent::staticRttiClass(), nullptr); }},
    {"a resize handler deletes the window while its first show gives it its size",
     [] { showDeletingOn(ZuResizeEvent::staticRttiClass(), &windowHasItsSize); }},
    {"a move handler deletes the window while its first show places it",
     [] { showDeletingOn(ZuMoveEvent::staticRttiClass(), &windowHasItsSize); }},
    {"a move handler deletes the window while its first show centres it",
     [] { showDeletingOn(ZuMoveEvent::staticRttiClass(), &windowHasItsTitle); }},
    {"a double click on the caption closes the window before its press",
     [] {
         frameWithWidget();
         g_frame->show(SW_SHOWNOACTIVATE);
         HWND hwnd = g_frame->nativeHandle();
         ASSERT_NE(hwnd, nullptr);
         g_frame->eventHandler()->addEventCallback(ZuMouseDbClickEvent::staticRttiClass(), &deleteFrame);
         RECT w = {};
         GetWindowRect(hwnd, &w);
         // Not HTCAPTION, whose default handling maximises the window: only the framework's part is looked at.
         SendMessageW(hwnd, WM_NCLBUTTONDBLCLK, HTNOWHERE, MAKELPARAM(w.left + 200, w.top + 20));
         EXPECT_EQ(g_frame, nullptr);
         EXPECT_FALSE(IsWindow(hwnd));
         EXPECT_EQ(GetCapture(), nullptr);
         pumpPending();
     }},
    {"entering an item deletes the item inside it that the pointer is over",
     [] {
         ZuWidgetItem* outer = frameWithWidget();
         auto* inner = new ZuWidgetItem(outer);
         inner->setGeometry(ZuRealRect(10, 5, 20, 20));
         g_victim = inner;
         outer->eventHandler()->addEventCallback(ZuHoverEnterEvent::staticRttiClass(), &deleteVictim);
         moveTo(60, 95);
         EXPECT_EQ(g_victim, nullptr);
         ASSERT_FALSE(hoverChain().isEmpty());
         EXPECT_EQ(hoverChain().at(hoverChain().count() - 1), outer);
         delete g_frame;
         g_frame = nullptr;
     }},
    {"leaving an item deletes the item the pointer moved onto",
     [] {
         ZuWidgetItem* left = frameWithWidget();
         auto* right = new ZuWidgetItem(g_frame);
         right->setGeometry(ZuRealRect(140, 80, 60, 30));
         moveTo(60, 95);
         ASSERT_EQ(hoverChain().at(hoverChain().count() - 1), left);
         g_victim = right;
         left->eventHandler()->addEventCallback(ZuHoverLeaveEvent::staticRttiClass(), &deleteVictim);
         moveTo(160, 95);
         EXPECT_EQ(g_victim, nullptr);
         EXPECT_FALSE(hoverChain().contains(left));
         delete g_frame;
         g_frame = nullptr;
     }},
    {"leaving an item deletes the window",
     [] {
         ZuWidgetItem* widget = frameWithWidget();
         moveTo(60, 95);
         ASSERT_EQ(hoverChain().at(hoverChain().count() - 1), widget);
         widget->eventHandler()->addEventCallback(ZuHoverLeaveEvent::staticRttiClass(), &deleteFrame);
         moveTo(200, 20);
         EXPECT_EQ(g_frame, nullptr);
     }},
    {"entering an item deletes the window before the item inside it is entered",
     [] {
         ZuWidgetItem* outer = frameWithWidget();
         auto* inner = new ZuWidgetItem(outer);
         inner->setGeometry(ZuRealRect(10, 5, 20, 20));
         inner->eventHandler()->addEventCallback(ZuHoverEnterEvent::staticRttiClass(), &countAfter);
         outer->eventHandler()->addEventCallback(ZuHoverEnterEvent::staticRttiClass(), &deleteFrame);
         moveTo(60, 95);
         EXPECT_EQ(g_frame, nullptr);
     }},
    {"a press enters the item under the pointer, whose enter deletes the window before the focus moves",
     [] {
         ZuWidgetItem* widget = frameWithWidget();
         widget->eventHandler()->addEventCallback(ZuHoverEnterEvent::staticRttiClass(), &deleteFrame);
         ZuMouseDownEvent down;
         down.setViewPoint(ZuIntPoint(60, 95));
         down.setButton(ZuMouseEvent::LeftButton);
         g_frame->view()->sendEvent(&down);
         EXPECT_EQ(g_frame, nullptr);
     }},
    {"a resize leaves the hovered item, whose leave deletes the window",
     [] {
         ZuWidgetItem* widget = frameWithWidget();
         moveTo(60, 95);
         ASSERT_EQ(hoverChain().at(hoverChain().count() - 1), widget);
         widget->eventHandler()->addEventCallback(ZuHoverLeaveEvent::staticRttiClass(), &deleteFrame);
         ZuResizeEvent resize(SIZE_RESTORED, ZuRealSize(320, 240), ZuRealSize(320, 240));
         g_frame->view()->sendEvent(&resize);
         EXPECT_EQ(g_frame, nullptr);
     }},
};

class ZuDeletionDuringDelivery : public testing::TestWithParam<int>
{
};

TEST_P(ZuDeletionDuringDelivery, TouchesNothingFreed)
{
    const Case& c = kCases[GetParam()];
    SCOPED_TRACE(c.name);
    ZuApplication app;
    g_after = 0;
    onPageHeap(c.name, c.run);
    // Nothing of a deleted item ran after it was deleted (a sibling that is gone gets no share of the event).
    EXPECT_EQ(g_after, 0);
    EXPECT_EQ(ZuHostWindow::liveCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZuDeletionDuringDelivery, testing::Range(0, int(std::size(kCases))));

// The page heap catches what the cases look for: a program that reads a field of a deleted item ends with
// code 3 and names its case. (Run in a fresh copy of this program, as that copy does not survive it.)
TEST(ZuPageHeap, AReadOfADeletedObjectFailsTheProgram)
{
    EXPECT_EQ(talvotest::runSelf("ZuPageHeapChild.ReadsADeletedItem"), 3u);
}

TEST(ZuPageHeapChild, ReadsADeletedItem)
{
    if (!talvotest::inChildRun())
        return; // only in the copy
    onPageHeap("a deliberate read of a deleted item", [] {
        auto* item = new ZuGraphicsItem();
        delete item;
        volatile uint32_t serial = item->serial();
        (void)serial;
    });
    ADD_FAILURE() << "the read of the deleted item went unnoticed";
}
} // namespace
