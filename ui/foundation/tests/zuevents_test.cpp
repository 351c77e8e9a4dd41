// The event classes: the class tree, construction defaults, flags, modifier keys and the wheel direction.

#include "zudragevents.h"
#include "zufocusevents.h"
#include "zuhoverevents.h"
#include "zukeyevents.h"
#include "zumouseevents.h"
#include "zupaintevents.h"
#include "zuwidgetevents.h"
#include "zuwinevents.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <iterator>
#include <memory>

namespace
{

// Walks a table of class records paired with the direct parent each must report. The object is
// made through the record, with no C++ type named, and must still report that exact class and
// answer for its ancestors.
TEST(ZuEvents, EveryClassIsMadeFromItsRecordAndRoutesByItsClass)
{
    struct Row
    {
        const ZuRttiClass* cls;
        const ZuRttiClass* parent;
    } rows[] = {
        {ZuSceneEvent::staticRttiClass(), ZuEvent::staticRttiClass()},
        {ZuEventAcceptedEvent::staticRttiClass(), ZuSceneEvent::staticRttiClass()},
        {ZuMouseEvent::staticRttiClass(), ZuSceneEvent::staticRttiClass()},
        {ZuSceneMouseEvent::staticRttiClass(), ZuMouseEvent::staticRttiClass()},
        {ZuMouseDownEvent::staticRttiClass(), ZuMouseEvent::staticRttiClass()},
        {ZuMouseUpEvent::staticRttiClass(), ZuMouseEvent::staticRttiClass()},
        {ZuMouseDbClickEvent::staticRttiClass(), ZuMouseEvent::staticRttiClass()},
        {ZuMouseHoverEvent::staticRttiClass(), ZuMouseEvent::staticRttiClass()},
        {ZuMouseLeaveEvent::staticRttiClass(), ZuMouseEvent::staticRttiClass()},
        {ZuMouseWheelEvent::staticRttiClass(), ZuMouseEvent::staticRttiClass()},
        {ZuMouseMoveEvent::staticRttiClass(), ZuMouseEvent::staticRttiClass()},
        {ZuMouseClickedEvent::staticRttiClass(), ZuMouseEvent::staticRttiClass()},
        {ZuDragDropEvent::staticRttiClass(), ZuMouseEvent::staticRttiClass()},
        {ZuKeyEvent::staticRttiClass(), ZuSceneEvent::staticRttiClass()},
        {ZuKeyDownEvent::staticRttiClass(), ZuKeyEvent::staticRttiClass()},
        {ZuKeyUpEvent::staticRttiClass(), ZuKeyEvent::staticRttiClass()},
        {ZuCharEvent::staticRttiClass(), ZuSceneEvent::staticRttiClass()},
        {ZuHoverEvent::staticRttiClass(), ZuSceneEvent::staticRttiClass()},
        {ZuHoverEnterEvent::staticRttiClass(), ZuHoverEvent::staticRttiClass()},
        {ZuHoverLeaveEvent::staticRttiClass(), ZuHoverEvent::staticRttiClass()},
        {ZuHoverGainEvent::staticRttiClass(), ZuHoverEvent::staticRttiClass()},
        {ZuFocusEvent::staticRttiClass(), ZuSceneEvent::staticRttiClass()},
        {ZuFocusInEvent::staticRttiClass(), ZuFocusEvent::staticRttiClass()},
        {ZuFocusOutEvent::staticRttiClass(), ZuFocusEvent::staticRttiClass()},
        {ZuFocusGainEvent::staticRttiClass(), ZuFocusEvent::staticRttiClass()},
        {ZuSceneDragEvent::staticRttiClass(), ZuSceneEvent::staticRttiClass()},
        {ZuDragStartEvent::staticRttiClass(), ZuSceneDragEvent::staticRttiClass()},
        {ZuDragEndEvent::staticRttiClass(), ZuSceneDragEvent::staticRttiClass()},
        {ZuDragMoveEvent::staticRttiClass(), ZuSceneDragEvent::staticRttiClass()},
        {ZuWinEventBase::staticRttiClass(), ZuSceneEvent::staticRttiClass()},
        {ZuResizeEvent::staticRttiClass(), ZuWinEventBase::staticRttiClass()},
        {ZuMoveEvent::staticRttiClass(), ZuWinEventBase::staticRttiClass()},
        {ZuWinOnShowEvent::staticRttiClass(), ZuWinEventBase::staticRttiClass()},
        {ZuWinEvent::staticRttiClass(), ZuWinEventBase::staticRttiClass()},
        {ZuNcHitTestEvent::staticRttiClass(), ZuWinEvent::staticRttiClass()},
        {ZuWinCommandEventBase::staticRttiClass(), ZuWinEventBase::staticRttiClass()},
        {ZuWinCommandEvent::staticRttiClass(), ZuWinCommandEventBase::staticRttiClass()},
        {ZuWinSysCommandEvent::staticRttiClass(), ZuWinCommandEventBase::staticRttiClass()},
        {ZuPaintEvent::staticRttiClass(), ZuSceneEvent::staticRttiClass()},
        {ZuEraseBkgndEvent::staticRttiClass(), ZuSceneEvent::staticRttiClass()},
        {ZuMouseNcToClientEvent::staticRttiClass(), ZuSceneEvent::staticRttiClass()},
        {ZuWindowEvent::staticRttiClass(), ZuWinEventBase::staticRttiClass()},
        {ZuUpdateHoverEvent::staticRttiClass(), ZuSceneEvent::staticRttiClass()},
        {ZuWidgetEvent::staticRttiClass(), ZuSceneEvent::staticRttiClass()},
        {ZuTextEditEvent::staticRttiClass(), ZuWidgetEvent::staticRttiClass()},
        {ZuMessageBoxEvent::staticRttiClass(), ZuWidgetEvent::staticRttiClass()},
        {ZuCheckBoxEvent::staticRttiClass(), ZuWidgetEvent::staticRttiClass()},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.cls->className().data());
        EXPECT_EQ(r.cls->parentClass(), r.parent);
        EXPECT_TRUE(r.cls->derivesFrom(ZuEvent::staticRttiClass()));
        // newObject hands over ownership, so the smart pointer frees the event even when an
        // assertion below leaves the test early.
        std::unique_ptr<ZuRttiObject> made(r.cls->newObject());
        ASSERT_NE(made, nullptr);
        ZuEvent* event = zuCast<ZuEvent>(made.get());
        ASSERT_NE(event, nullptr);
        // Compared by address: a class that merely inherited its parent's answer would return the
        // parent's record and fail here.
        EXPECT_EQ(event->eventClass(), r.cls);
        EXPECT_TRUE(event->isA(r.parent));
        EXPECT_TRUE(event->isA(ZuSceneEvent::staticRttiClass()));
        EXPECT_FALSE(event->isAccepted());
        // Events made by the create function start with every flag clear, except the resize event's
        // downwards bit.
        EXPECT_EQ(event->flags(), r.cls == ZuResizeEvent::staticRttiClass() ? ZuEvent::Downwards : 0);
    }
}

// What routing relies on: a fresh mouse event has no target and is searched from the top; a resize goes
// downwards; the defaults a window procedure answers with when no handler changes them.
TEST(ZuEvents, RoutingStateAndAnswersOfNewEvents)
{
    // This one event is used throughout: read while fresh, then wrapped, then changed and copied,
    // so the order of the steps matters.
    ZuMouseEvent mouse;
    EXPECT_FALSE(mouse.isTargetSearched());
    EXPECT_EQ(mouse.target(), nullptr);
    EXPECT_EQ(mouse.bubbleDepth(), 0);

    // The two sizes differ so that a mix-up would show: clientSize must give the third argument,
    // 298 by 180, and not the 300 by 200 before it.
    ZuResizeEvent resize(2, ZuRealSize(300, 200), ZuRealSize(298, 180));
    EXPECT_TRUE(resize.isDownwards());
    EXPECT_EQ(resize.sizeType(), 2);
    EXPECT_EQ(resize.clientSize(), ZuRealSize(298, 180));

    EXPECT_EQ(ZuNcHitTestEvent().result(), HTCLIENT);
    EXPECT_EQ(ZuWinSysCommandEvent().result(), 1);
    EXPECT_EQ(ZuWinOnShowEvent().show(), 1);
    EXPECT_EQ(ZuFocusInEvent().reason(), 8);

    // Both wrappers are checked by address: they refer to the caller's event and make no copy, so
    // that event has to outlive them.
    ZuEventAcceptedEvent accepted(&mouse);
    EXPECT_EQ(accepted.acceptedEvent(), &mouse);
    ZuUpdateHoverEvent hover(&mouse);
    EXPECT_EQ(hover.mouseEvent(), &mouse);

    // Copies of a mouse event keep its fields and flags but have their own class.
    mouse.setButton(ZuMouseEvent::LeftButton);
    mouse.setScenePoint(ZuIntPoint(3, 4));
    // Accepted before the copies are made, so that the flag is there to be carried over.
    mouse.accept();
    ZuMouseUpEvent up(mouse);
    // Checks the button against the plain number as well, so LeftButton has to keep the value 1.
    EXPECT_EQ(up.button(), 1);
    EXPECT_EQ(up.scenePoint(), ZuIntPoint(3, 4));
    EXPECT_TRUE(up.isAccepted());
    EXPECT_EQ(up.eventClass(), ZuMouseUpEvent::staticRttiClass());
    ZuSceneMouseEvent copy(mouse);
    EXPECT_EQ(copy.eventClass(), ZuSceneMouseEvent::staticRttiClass());
    // ZuMouseUpEvent and ZuSceneMouseEvent are siblings under ZuMouseEvent, so the cast across
    // fails while the cast up succeeds.
    EXPECT_TRUE(zuCast<ZuMouseUpEvent>(&copy) == nullptr);
    EXPECT_TRUE(zuCast<ZuMouseEvent>(&copy) != nullptr);

    // The copy came in with the accepted flag set. Clearing that and then switching the downwards
    // bit on and off must leave no bit behind, which the final comparison with 0 proves for both
    // at once.
    up.ignore();
    EXPECT_FALSE(up.isAccepted());
    up.setDownwards(true);
    EXPECT_TRUE(up.isDownwards());
    up.setDownwards(false);
    EXPECT_EQ(up.flags(), 0);
}

// A wheel event is either up or down, with no neutral state: a delta of 0 counts as down. The
// limit lies above 5e-9 and no higher than 1e-8, so a tiny positive rounding error does not read
// as an upward turn.
TEST(ZuEvents, WheelDirection)
{
    struct Row
    {
        double delta;
        bool down;
    } rows[] = {{-120, true}, {0, true}, {5e-9, true}, {1e-8, false}, {120, false}};
    for (const Row& r : rows)
    {
        ZuMouseWheelEvent wheel;
        wheel.setDelta(r.delta);
        EXPECT_EQ(wheel.isWheelDown(), r.down) << r.delta;
        EXPECT_EQ(wheel.isWheelUp(), !r.down) << r.delta;
    }
}

// Sets the thread's keyboard table to known states and checks that a new key event and the global
// query agree with it. The table is saved first and written back at the end, since later tests on
// the same thread would otherwise see the keys held.
TEST(ZuEvents, KeyEventsReadTheModifierKeys)
{
    BYTE saved[256];
    ASSERT_TRUE(GetKeyboardState(saved));

    struct Row
    {
        bool shift, control, alt;
        // The three bits combined. The control key alone gives 0x4000000, and shift with alt gives
        // 0xA000000, so all three together make 0xE000000.
        int32_t word;
    } rows[] = {
        {false, false, false, 0},
        {true, false, true, 0xA000000},
        {false, true, false, 0x4000000},
        {true, true, true, 0xE000000},
    };
    for (const Row& r : rows)
    {
        BYTE state[256] = {};
        // Windows marks a held key by the high bit of its byte, hence 0x80 and not 1.
        state[VK_SHIFT] = r.shift ? 0x80 : 0;
        state[VK_CONTROL] = r.control ? 0x80 : 0;
        state[VK_MENU] = r.alt ? 0x80 : 0;
        ASSERT_TRUE(SetKeyboardState(state));
        ZuKeyDownEvent key;
        EXPECT_EQ(key.isShiftDown(), r.shift);
        EXPECT_EQ(key.isControlDown(), r.control);
        EXPECT_EQ(key.isAltDown(), r.alt);
        EXPECT_EQ(key.modifiers(), r.word);
        EXPECT_EQ(zuIsModifierDown(ZuShiftModifier), r.shift);
        EXPECT_EQ(zuIsModifierDown(ZuAltModifier), r.alt);
    }
    // The last row left all three keys down, so false here means that the bit matches none of
    // them, not that nothing is pressed.
    EXPECT_FALSE(zuIsModifierDown(0x1000000));
    SetKeyboardState(saved);
}

} // namespace
