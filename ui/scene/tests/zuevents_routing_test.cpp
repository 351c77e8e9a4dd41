// The event target rules and delivery through a scene with the default handlers.

#include "zudefaulthandlers.h"
#include "zugraphicsitem.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"
#include "zuhoverevents.h"
#include "zukeyevents.h"
#include "zumouseevents.h"
#include "zuwidgetitem.h"

#include <gtest/gtest.h>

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
