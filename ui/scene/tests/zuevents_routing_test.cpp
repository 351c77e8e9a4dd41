// The event target rules and delivery through a scene with the default handlers.

#include "zudefaulthandlers.h"
#include "zudragevents.h"
#include "zugraphicsitem.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"
#include "zuhoverevents.h"
#include "zukeyevents.h"
#include "zumouseevents.h"
#include "zuwidgetitem.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_log;

struct Logging : ZuDefaultItemEventHandler
{
    Logging(ZuGraphicsItem* item, const char* name) : ZuDefaultItemEventHandler(item), m_name(name) {}
    void handleEvent(ZuEvent* event) override
    {
        const std::wstring name = event->eventClass()->className().data();
        g_log.push_back(m_name + ":" + std::string(name.begin(), name.end()));
        ZuDefaultItemEventHandler::handleEvent(event);
    }
    std::string m_name;
};

ZuGraphicsItem* box(ZuGraphicsItem* parent, ZuGraphicsScene* scene, double x, double y, const char* name)
{
    ZuGraphicsItem* item = new ZuGraphicsItem(parent, scene);
    item->setGeometry(ZuRealRect(x, y, 20, 20));
    item->setEventHandler(new Logging(item, name));
    item->setClickButtons(ZuMouseEvent::LeftButton, true);
    item->setItemFlags(ZuGraphicsItem::ItemAcceptsHover | ZuGraphicsItem::ItemFocusable, true);
    item->setFocusPolicy(3);
    return item;
}

template <class E> E mouseAt(int x, int y, int button = ZuMouseEvent::LeftButton)
{
    E e;
    e.setViewPoint(ZuIntPoint(x, y));
    e.setButton(button);
    return e;
}

} // namespace

TEST(ZuEventTargets, Rules)
{
    ZuGraphicsScene scene;
    ZuGraphicsItem* low = box(nullptr, &scene, 0, 0, "low");
    ZuGraphicsItem* high = box(nullptr, &scene, 0, 0, "high");
    ZuMouseDownEvent right = mouseAt<ZuMouseDownEvent>(5, 5, ZuMouseEvent::RightButton);
    right.setScenePoint(ZuIntPoint(5, 5));
    EXPECT_EQ(right.targetItem(&scene), nullptr); // no item takes the right button
    high->setClickButtons(ZuMouseEvent::RightButton, true);
    ZuMouseDownEvent right2 = right;
    right2.setTargetSearched(false);
    EXPECT_EQ(right2.targetItem(&scene), high);

    high->setClickButtons(ZuMouseEvent::LeftButton, false);
    ZuMouseDownEvent left;
    left.setScenePoint(ZuIntPoint(5, 5));
    left.setButton(ZuMouseEvent::LeftButton);
    EXPECT_EQ(left.targetItem(&scene), low); // the next item below that takes it
    high->setItemFlags(ZuGraphicsItem::ItemStopsHitSearch, true);
    scene.setSceneFlag(ZuGraphicsScene::ItemsAtPointCached, false);
    ZuMouseDownEvent blocked;
    blocked.setScenePoint(ZuIntPoint(5, 5));
    blocked.setButton(ZuMouseEvent::LeftButton);
    EXPECT_EQ(blocked.targetItem(&scene), nullptr);

    scene.setTrackedItem(ZuGraphicsScene::HoverItem, low);
    ZuMouseMoveEvent move;
    move.setScenePoint(ZuIntPoint(500, 500));
    EXPECT_EQ(move.targetItem(&scene), low); // the hover item, wherever the pointer is

    scene.setFocusItem(high, 7);
    ZuMouseWheelEvent wheel;
    wheel.setScenePoint(ZuIntPoint(5, 5));
    EXPECT_EQ(wheel.targetItem(&scene), high);
    EXPECT_TRUE(wheel.isWheelDown());

    ZuKeyDownEvent key;
    EXPECT_EQ(key.targetItem(&scene), high);
    scene.setTrackedItem(ZuGraphicsScene::KeyGrabber, low);
    ZuKeyDownEvent grabbed;
    EXPECT_EQ(grabbed.targetItem(&scene), low);
    scene.setTrackedItem(ZuGraphicsScene::KeyGrabber, nullptr);

    scene.pushActiveItem(low, true);
    ZuMouseUpEvent up;
    up.setScenePoint(ZuIntPoint(500, 500));
    EXPECT_EQ(up.targetItem(&scene), low);
    ZuMouseClickedEvent click(high);
    EXPECT_EQ(click.targetItem(&scene), high); // clicks are not taken by the active item
    scene.setTrackedItem(ZuGraphicsScene::HoverItem, high);
    ZuMouseMoveEvent grabbedMove;
    grabbedMove.setScenePoint(ZuIntPoint(500, 500));
    EXPECT_EQ(grabbedMove.targetItem(&scene), low); // while a press is held, moves go to its item
    scene.popActiveItem();
    EXPECT_EQ(scene.activeItem(), nullptr);
}

TEST(ZuEventTargets, PressReleaseClickAndHoverThroughTheDefaultHandlers)
{
    ZuGraphicsScene scene;
    scene.setEventHandler(new ZuDefaultSceneEventHandler(&scene));
    ZuGraphicsView view(&scene, nullptr, nullptr);
    view.setEventHandler(new ZuDefaultViewEventHandler(&view));
    ZuGraphicsItem* root = box(nullptr, &scene, 0, 0, "root");
    root->setGeometry(ZuRealRect(0, 0, 100, 100));
    ZuGraphicsItem* a = box(root, nullptr, 0, 0, "a");
    ZuGraphicsItem* b = box(root, nullptr, 50, 0, "b");
    (void)b;

    g_log.clear();
    ZuMouseMoveEvent m1 = mouseAt<ZuMouseMoveEvent>(5, 5, 0);
    view.sendEvent(&m1);
    g_log.clear();
    ZuMouseMoveEvent m2 = mouseAt<ZuMouseMoveEvent>(55, 5, 0);
    view.sendEvent(&m2);
    // a leaves, b enters; the common ancestor hears nothing of the hover change.
    ASSERT_GE(g_log.size(), 2u);
    EXPECT_EQ(g_log[0], "a:ZuHoverLeaveEvent");
    EXPECT_EQ(g_log[1], "b:ZuHoverEnterEvent");
    EXPECT_EQ(scene.hoverItem(), b);

    g_log.clear();
    ZuMouseDownEvent down = mouseAt<ZuMouseDownEvent>(5, 5);
    view.sendEvent(&down);
    EXPECT_EQ(scene.focusItem(), a);
    EXPECT_EQ(scene.activeItem(), a);
    ZuMouseUpEvent up = mouseAt<ZuMouseUpEvent>(6, 6);
    view.sendEvent(&up);
    std::vector<std::string> aEvents;
    for (const std::string& line : g_log)
        if (line.rfind("a:", 0) == 0)
            aEvents.push_back(line);
    const std::vector<std::string> expected = {"a:ZuHoverEnterEvent", "a:ZuFocusInEvent", "a:ZuMouseDownEvent", "a:ZuMouseClickedEvent",
                                               "a:ZuMouseUpEvent"};
    EXPECT_EQ(aEvents, expected);
    EXPECT_EQ(scene.activeItem(), nullptr);

    // Bubbling: an ancestor hears an event past its target only when its handler asks for it.
    g_log.clear();
    ZuKeyDownEvent key;
    a->setEventHandler(nullptr);
    scene.sendSceneEventTo(a, &key);
    EXPECT_TRUE(g_log.empty());
    root->eventHandler()->setFlag(ZuItemEventHandler::TakesBubbling, true);
    ZuKeyDownEvent key2;
    scene.sendSceneEventTo(a, &key2);
    EXPECT_TRUE(g_log.empty()); // the key is for the focus item only: the root does not accept it
}

namespace
{

// Logs like Logging and accepts the event classes it is told to.
struct Accepting : Logging
{
    Accepting(ZuGraphicsItem* item, const char* name, std::vector<const ZuRttiClass*> accepts)
        : Logging(item, name), m_accepts(std::move(accepts))
    {
    }
    void handleEvent(ZuEvent* event) override
    {
        Logging::handleEvent(event);
        for (const ZuRttiClass* c : m_accepts)
            if (event->eventClass() == c)
                event->accept();
    }
    std::vector<const ZuRttiClass*> m_accepts;
};

// A scene and a view with the default handlers.
struct Routed
{
    Routed() : view(&scene, nullptr, nullptr)
    {
        scene.setEventHandler(new ZuDefaultSceneEventHandler(&scene));
        view.setEventHandler(new ZuDefaultViewEventHandler(&view));
        view.setVisibleSceneRect(ZuRealRect(0, 0, 200, 100));
        view.setViewportRect(ZuRealRect(0, 0, 200, 100));
    }
    template <class E> void send(int x, int y, int button = ZuMouseEvent::LeftButton)
    {
        E e = mouseAt<E>(x, y, button);
        view.sendEvent(&e);
    }
    ZuGraphicsScene scene;
    ZuGraphicsView view;
};

std::vector<std::string> logOf(const char* prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : g_log)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

} // namespace

// A press on a caption-area item that takes the drag start makes it the grabber: moves go to it wherever the
// pointer is, the release ends the drag there and drops on the item under the pointer that takes drops (never
// on the dragged item itself), and no click follows a drag.
TEST(ZuEventTargets, DragStartMoveEndAndDrop)
{
    Routed r;
    ZuGraphicsItem* handle = box(nullptr, &r.scene, 0, 0, "handle");
    handle->setItemFlags(ZuGraphicsItem::ItemCaptionArea, true);
    handle->setStateBits(ZuGraphicsItem::StateAcceptsDrops, true);
    handle->setEventHandler(new Accepting(handle, "handle", {ZuDragStartEvent::staticRttiClass()}));
    ZuGraphicsItem* target = box(nullptr, &r.scene, 100, 0, "target");
    target->setStateBits(ZuGraphicsItem::StateAcceptsDrops, true);
    ZuGraphicsItem* plain = box(nullptr, &r.scene, 150, 0, "plain");
    (void)plain;

    g_log.clear();
    r.send<ZuMouseDownEvent>(5, 5);
    EXPECT_EQ(r.scene.trackedItem(ZuGraphicsScene::MouseGrabber), handle);
    r.send<ZuMouseMoveEvent>(105, 5, 0);
    EXPECT_EQ(r.scene.trackedItem(ZuGraphicsScene::DraggedItem), handle);
    r.send<ZuMouseUpEvent>(105, 5);
    EXPECT_EQ(r.scene.trackedItem(ZuGraphicsScene::MouseGrabber), nullptr);
    const std::vector<std::string> handleEvents = logOf("handle:ZuDrag");
    const std::vector<std::string> expected = {"handle:ZuDragStartEvent", "handle:ZuDragMoveEvent",
                                               "handle:ZuDragEndEvent"};
    EXPECT_EQ(handleEvents, expected);
    EXPECT_TRUE(logOf("handle:ZuMouseClickedEvent").empty());
    EXPECT_EQ(logOf("target:ZuDragDropEvent").size(), 1u);
    EXPECT_TRUE(logOf("plain:").empty());

    // Dropped back on itself, or over an item that takes no drops: no drop is delivered.
    for (int x : {5, 155})
    {
        g_log.clear();
        r.send<ZuMouseDownEvent>(5, 5);
        r.send<ZuMouseMoveEvent>(x, 5, 0);
        r.send<ZuMouseUpEvent>(x, 5);
        for (const std::string& line : g_log)
        {
            EXPECT_EQ(line.find("ZuDragDropEvent"), std::string::npos) << line;
            EXPECT_EQ(line.find("ZuMouseClickedEvent"), std::string::npos) << line;
        }
    }
}

// Double clicks go to the item under the pointer that takes the button; a release away from the pressed
// item goes to the pressed item and gives no click; a release on it gives the click.
TEST(ZuEventTargets, DoubleClickAndRelease)
{
    Routed r;
    ZuGraphicsItem* a = box(nullptr, &r.scene, 0, 0, "a");
    ZuGraphicsItem* b = box(nullptr, &r.scene, 50, 0, "b");
    b->setClickButtons(ZuMouseEvent::RightButton, true);
    struct Row
    {
        int x;
        int button;
        ZuGraphicsItem* expected;
    } rows[] = {{5, ZuMouseEvent::LeftButton, a}, {55, ZuMouseEvent::RightButton, b},
                {5, ZuMouseEvent::RightButton, nullptr}, {100, ZuMouseEvent::LeftButton, nullptr}};
    for (const Row& row : rows)
    {
        ZuMouseDbClickEvent dbl;
        dbl.setScenePoint(ZuIntPoint(row.x, 5));
        dbl.setButton(row.button);
        EXPECT_EQ(dbl.targetItem(&r.scene), row.expected) << row.x << " " << row.button;
    }

    g_log.clear();
    r.send<ZuMouseDownEvent>(5, 5);
    r.send<ZuMouseUpEvent>(55, 5); // released over b
    EXPECT_EQ(logOf("a:ZuMouseUpEvent").size(), 1u);
    EXPECT_TRUE(logOf("a:ZuMouseClickedEvent").empty());
    EXPECT_TRUE(logOf("b:ZuMouseUpEvent").empty());
    g_log.clear();
    r.send<ZuMouseDownEvent>(55, 5);
    r.send<ZuMouseUpEvent>(56, 6);
    EXPECT_EQ(logOf("b:ZuMouseClickedEvent").size(), 1u);
}

// An event not accepted by its target goes up to the ancestors that take bubbling events, and stops at the
// first one that accepts it.
TEST(ZuEventPropagation, UpToTheFirstAncestorThatAccepts)
{
    ZuGraphicsScene scene;
    ZuGraphicsItem* root = box(nullptr, &scene, 0, 0, "root");
    ZuGraphicsItem* skipped = box(root, nullptr, 0, 0, "skipped");
    ZuGraphicsItem* middle = box(skipped, nullptr, 0, 0, "middle");
    ZuGraphicsItem* leaf = box(middle, nullptr, 0, 0, "leaf");
    const ZuRttiClass* down = ZuMouseDownEvent::staticRttiClass();
    root->setEventHandler(new Accepting(root, "root", {down}));
    middle->setEventHandler(new Accepting(middle, "middle", {down}));
    root->eventHandler()->setFlag(ZuItemEventHandler::TakesBubbling, true);
    struct Row
    {
        bool middleBubbles;
        std::vector<std::string> expected;
    } rows[] = {{true, {"leaf:ZuMouseDownEvent", "middle:ZuMouseDownEvent"}},
                {false, {"leaf:ZuMouseDownEvent", "root:ZuMouseDownEvent"}}};
    for (const Row& row : rows)
    {
        middle->eventHandler()->setFlag(ZuItemEventHandler::TakesBubbling, row.middleBubbles);
        g_log.clear();
        ZuMouseDownEvent e = mouseAt<ZuMouseDownEvent>(5, 5);
        EXPECT_TRUE(scene.sendSceneEventTo(leaf, &e));
        EXPECT_EQ(g_log, row.expected);
        EXPECT_EQ(e.acceptedBy(), row.middleBubbles ? middle : root);
    }
}

namespace
{
// An item whose memory is spoilt when it is freed, so that a later read of it cannot pass unnoticed.
struct Poisoned : ZuGraphicsItem
{
    using ZuGraphicsItem::ZuGraphicsItem;
    // The pair of the delete below: the object's memory comes from and goes back to the framework's allocator.
    static void* operator new(std::size_t size) { return ZuRttiObject::operator new(size); }
    static void operator delete(void* p, std::size_t size) noexcept
    {
        std::memset(p, 0xDD, size);
        ZuRttiObject::operator delete(p);
    }
};

// Deletes its item when it hears an event.
struct SelfDeleting : Logging
{
    using Logging::Logging;
    void handleEvent(ZuEvent* event) override
    {
        Logging::handleEvent(event);
        delete owner();
    }
};
} // namespace

// A handler that deletes the item it is visiting ends the propagation: the freed item's parent is never
// read, and the ancestors hear nothing.
TEST(ZuEventPropagation, AHandlerDeletingItsItemEndsTheWalk)
{
    ZuGraphicsScene scene;
    ZuGraphicsItem* root = box(nullptr, &scene, 0, 0, "root");
    root->eventHandler()->setFlag(ZuItemEventHandler::TakesBubbling, true);
    ZuGraphicsItem* leaf = new Poisoned(root);
    leaf->setGeometry(ZuRealRect(0, 0, 20, 20));
    leaf->setClickButtons(ZuMouseEvent::LeftButton, true);
    leaf->setEventHandler(new SelfDeleting(leaf, "leaf"));
    g_log.clear();
    ZuMouseDownEvent e = mouseAt<ZuMouseDownEvent>(5, 5);
    scene.sendSceneEventTo(leaf, &e);
    EXPECT_EQ(g_log, std::vector<std::string>{"leaf:ZuMouseDownEvent"});
    EXPECT_TRUE(root->children().isEmpty());
}

// Transforms compose down the tree: a child's point on the scene goes through its parent's transform, and
// hit tests follow.
TEST(ZuGraphicsItem, TransformsComposeDownTheTree)
{
    ZuGraphicsScene scene;
    ZuGraphicsItem* parent = box(nullptr, &scene, 100, 50, "parent");
    parent->setTransform(ZuTransform(2, 0, 0, 0, 2, 0, 0, 0, 1)); // twice the size, around its position
    ZuGraphicsItem* child = box(parent, nullptr, 10, 5, "child");
    child->setTransform(ZuTransform(1, 0, 0, 0, 3, 0, 0, 0, 1));
    EXPECT_EQ(child->mapPointToScene(ZuRealPoint(0, 0)), ZuRealPoint(120, 60));
    EXPECT_EQ(child->mapPointToScene(ZuRealPoint(1, 1)), ZuRealPoint(122, 66));
    EXPECT_EQ(child->mapIntPointFromScene(ZuIntPoint(122, 66)), ZuIntPoint(1, 1));
    EXPECT_TRUE(scene.itemsAtPoint(ZuIntPoint(121, 100)).contains(child)); // 20 x 20 becomes 40 x 120
    parent->setPosition(0, 0); // moving the parent moves the child's cached transform along
    EXPECT_EQ(child->mapPointToScene(ZuRealPoint(0, 0)), ZuRealPoint(20, 10));
}

namespace
{
// An item with a chosen place in the tab chain.
struct Chained : ZuGraphicsItem
{
    using ZuGraphicsItem::ZuGraphicsItem;
    ZuGraphicsItem* nextFocusItem() override { return next ? next : this; }
    ZuGraphicsItem* previousFocusItem() override { return previous ? previous : this; }
    Chained* next = nullptr;
    Chained* previous = nullptr;
};

// Sends Tab with the given modifier keys held; whether the view's handler took it.
bool pressTab(ZuGraphicsView& view, std::initializer_list<int> held)
{
    BYTE keys[256] = {};
    for (int key : held)
        keys[key] = 0x80;
    SetKeyboardState(keys);
    ZuKeyDownEvent tab; // reads the modifiers now
    tab.setVirtualKey(VK_TAB);
    BYTE none[256] = {};
    SetKeyboardState(none);
    view.sendEvent(&tab);
    return tab.isAccepted();
}
} // namespace

// Tab moves the focus along the chain into the focus item's descendants; Shift+Tab brings the previous
// focus item back; Ctrl+Tab and Alt+Tab, a key grabber, or a focus item that keeps Tab for itself stop it.
TEST(ZuDefaultViewEventHandler, TabMovesFocus)
{
    ZuGraphicsScene scene;
    scene.setEventHandler(new ZuDefaultSceneEventHandler(&scene));
    ZuGraphicsView view(&scene, nullptr, nullptr);
    view.setEventHandler(new ZuDefaultViewEventHandler(&view));
    Chained* panel = new Chained(nullptr, &scene);
    Chained* first = new Chained(panel);
    Chained* second = new Chained(panel);
    panel->next = first, first->next = second, second->next = panel;
    panel->previous = second, first->previous = panel, second->previous = first;
    for (Chained* item : {panel, first, second})
    {
        item->setGeometry(ZuRealRect(0, 0, 50, 50));
        item->setItemFlags(ZuGraphicsItem::ItemFocusable | ZuGraphicsItem::ItemTabMovesFocus, true);
        item->setFocusPolicy(3);
    }
    scene.setTrackedItem(ZuGraphicsScene::TabChainStart, panel);

    EXPECT_TRUE(pressTab(view, {}));
    EXPECT_EQ(scene.focusItem(), panel); // no focus: the chain's start
    EXPECT_FALSE(pressTab(view, {VK_CONTROL}));
    EXPECT_FALSE(pressTab(view, {VK_MENU}));
    EXPECT_EQ(scene.focusItem(), panel);
    EXPECT_TRUE(pressTab(view, {}));
    EXPECT_EQ(scene.focusItem(), first);
    EXPECT_FALSE(pressTab(view, {})); // the next one is no descendant of the focus item
    EXPECT_EQ(scene.focusItem(), first);

    first->setItemFlags(ZuGraphicsItem::ItemTabMovesFocus, false);
    EXPECT_FALSE(pressTab(view, {VK_SHIFT}));
    EXPECT_EQ(scene.focusItem(), first);

    scene.clearFocus(); // first becomes the previous focus item
    EXPECT_TRUE(pressTab(view, {VK_SHIFT}));
    EXPECT_EQ(scene.focusItem(), first);

    scene.clearFocus();
    scene.setTrackedItem(ZuGraphicsScene::KeyGrabber, second);
    EXPECT_FALSE(pressTab(view, {}));
    EXPECT_EQ(scene.focusItem(), nullptr);
    scene.setTrackedItem(ZuGraphicsScene::KeyGrabber, nullptr);
}

// The view handler's per-kind operations a subclass overrides: key up, characters and hover gain reach them;
// acceptEvent accepts; the wheel has an operation of its own that the routing leaves alone.
TEST(ZuDefaultViewEventHandler, OverridableHooks)
{
    struct Hooks : ZuDefaultViewEventHandler
    {
        using ZuDefaultViewEventHandler::ZuDefaultViewEventHandler;
        std::vector<std::string> seen;
        void keyUp(ZuEvent*) override { seen.push_back("keyUp"); }
        void charTyped(ZuEvent*) override { seen.push_back("charTyped"); }
        void hoverGain(ZuEvent*) override { seen.push_back("hoverGain"); }
        void mouseWheel(ZuEvent*) override { seen.push_back("mouseWheel"); }
    };
    ZuGraphicsScene scene;
    ZuGraphicsView view(&scene, nullptr, nullptr);
    auto* hooks = new Hooks(&view);
    view.setEventHandler(hooks);
    ZuKeyUpEvent up;
    view.sendEvent(&up);
    ZuCharEvent typed;
    view.sendEvent(&typed);
    ZuHoverGainEvent gain;
    view.sendEvent(&gain);
    ZuMouseWheelEvent wheel;
    view.sendEvent(&wheel);
    EXPECT_EQ(hooks->seen, (std::vector<std::string>{"keyUp", "charTyped", "hoverGain"}));
    ZuKeyDownEvent down;
    hooks->acceptEvent(&down);
    EXPECT_TRUE(down.isAccepted());
}
