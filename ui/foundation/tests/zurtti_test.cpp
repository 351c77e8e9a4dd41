// Class records and the class registry. This program includes no event header on purpose: the event classes
// it finds were registered by the framework's own static initialisers, which must survive linking.

#include "zurtti.h"

#include "talvotest/files.h"
#include "talvotest/process.h"

#include <gtest/gtest.h>

#include <iterator>

// A small hierarchy of test classes with fixed ids, and two classes sharing one id.
class Shape : public ZuRttiObject
{
    ZU_DECLARE_CLASS(Shape)
public:
    Shape() = default;
};
class Circle : public Shape
{
    ZU_DECLARE_CLASS(Circle)
public:
    Circle() = default;
};
class Abstract : public ZuRttiObject
{
    ZU_DECLARE_CLASS(Abstract)
public:
    virtual void draw() = 0;
};
class FirstWindow : public ZuRttiObject
{
    ZU_DECLARE_CLASS(FirstWindow)
public:
    FirstWindow() = default;
};
class SecondWindow : public ZuRttiObject
{
    ZU_DECLARE_CLASS(SecondWindow)
public:
    SecondWindow() = default;
};
class ThirdWindow : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ThirdWindow)
public:
    ThirdWindow() = default;
};

ZU_IMPLEMENT_CLASS(Shape, ZuRttiObject, 'TSHP')
ZU_IMPLEMENT_CLASS(Circle, Shape, 'TCIR')
ZU_IMPLEMENT_ABSTRACT_CLASS(Abstract, ZuRttiObject, 0)
ZU_IMPLEMENT_CLASS(FirstWindow, ZuRttiObject, 'TWWW')
ZU_IMPLEMENT_CLASS(SecondWindow, ZuRttiObject, 'TWWW')
ZU_IMPLEMENT_CLASS(ThirdWindow, ZuRttiObject, 'TWWW')

namespace
{

bool registered(const char* name)
{
    return ZuClassRegistry::instance()->containsName(ZuString(name));
}

// In a fresh run of this program that runs only this check, so nothing has asked for a timer's record yet
// whatever order the other tests run in.
TEST(ZuClassRegistry, ClassesRegisteredBeforeMain)
{
    EXPECT_EQ(
        talvotest::runSelf("ZuClassRegistryChild.ClassesRegisteredBeforeMain", {{L"ZU_RTTI_CHILD", L"1"}}),
        0u);
}

TEST(ZuClassRegistryChild, ClassesRegisteredBeforeMain)
{
    if (talvotest::env(L"ZU_RTTI_CHILD").empty())
        return; // only in the fresh run

    const char* const beforeMain[] = {
        "ZuRttiObject",
        "ZuEvent",
        "ZuSceneEvent",
        "ZuEventAcceptedEvent",
        "ZuMouseEvent",
        "ZuSceneMouseEvent",
        "ZuMouseDownEvent",
        "ZuMouseUpEvent",
        "ZuMouseDbClickEvent",
        "ZuMouseHoverEvent",
        "ZuMouseLeaveEvent",
        "ZuMouseWheelEvent",
        "ZuMouseMoveEvent",
        "ZuMouseClickedEvent",
        "ZuDragDropEvent",
        "ZuKeyEvent",
        "ZuKeyDownEvent",
        "ZuKeyUpEvent",
        "ZuCharEvent",
        "ZuHoverEvent",
        "ZuHoverEnterEvent",
        "ZuHoverLeaveEvent",
        "ZuHoverGainEvent",
        "ZuFocusEvent",
        "ZuFocusInEvent",
        "ZuFocusOutEvent",
        "ZuFocusGainEvent",
        "ZuSceneDragEvent",
        "ZuDragStartEvent",
        "ZuDragEndEvent",
        "ZuDragMoveEvent",
        "ZuWinEventBase",
        "ZuResizeEvent",
        "ZuMoveEvent",
        "ZuWinOnShowEvent",
        "ZuWinEvent",
        "ZuNcHitTestEvent",
        "ZuWinCommandEventBase",
        "ZuWinCommandEvent",
        "ZuWinSysCommandEvent",
        "ZuPaintEvent",
        "ZuEraseBkgndEvent",
        "ZuMouseNcToClientEvent",
        "ZuWindowEvent",
        "ZuUpdateHoverEvent",
        "ZuWidgetEvent",
        "ZuTextEditEvent",
        "ZuMessageBoxEvent",
        "ZuCheckBoxEvent",
        "ZuEventSignalDispatch",
    };
    for (const char* name : beforeMain)
        EXPECT_TRUE(registered(name)) << name;

    // A class that registers on first use is unknown until then, and by-name tests answer false.
    EXPECT_FALSE(registered("ZuTimer"));
    const ZuRttiClass* timer = ZuClassRegistry::instance()->findByName(ZuString("ZuTimer"));
    EXPECT_EQ(timer, nullptr);
}

TEST(ZuRttiClass, RecordsAndLookup)
{
    const ZuRttiClass* circle = Circle::staticRttiClass();
    ASSERT_NE(circle, nullptr);
    EXPECT_TRUE(circle->className() == L"Circle");
    EXPECT_EQ(circle->classId(), 'TCIR');
    EXPECT_EQ(circle->classId(), 0x54434952); // the first character in the top byte
    EXPECT_EQ(circle->parentClass(), Shape::staticRttiClass());
    EXPECT_EQ(circle->instanceSize(), static_cast<int32_t>(sizeof(Circle)));
    EXPECT_EQ(Shape::staticRttiClass()->parentClass(), ZuRttiObject::staticRttiClass());
    EXPECT_EQ(ZuRttiObject::staticRttiClass()->parentClass(), nullptr);

    ZuClassRegistry* registry = ZuClassRegistry::instance();
    EXPECT_EQ(registry->findByName(ZuString("Circle")), circle);
    EXPECT_TRUE(registry->containsId('TCIR'));
    EXPECT_TRUE(registry->containsId('ZROT'));
    EXPECT_FALSE(registry->containsId('NONE'));
    EXPECT_EQ(registry->findByName(ZuString("NoSuchClass")), nullptr);
}

TEST(ZuRttiClass, ADuplicateIdIsNotRegistered)
{
    ZuClassRegistry* registry = ZuClassRegistry::instance();
    const ZuRttiClass* first = FirstWindow::staticRttiClass();
    const ZuRttiClass* second = SecondWindow::staticRttiClass();
    EXPECT_EQ(second->classId(), 'TWWW');
    // Only the first record made under the id is findable by name.
    EXPECT_EQ(registry->findByName(ZuString("FirstWindow")), first);
    EXPECT_EQ(registry->findByName(ZuString("SecondWindow")), nullptr);

    // A registration function enters the name under id 0 once (the first such class only).
    EXPECT_TRUE(SecondWindow::registerClass());
    EXPECT_EQ(registry->findByName(ZuString("SecondWindow")), second);
    EXPECT_TRUE(registry->containsId(0));
    EXPECT_TRUE(ThirdWindow::registerClass());
    EXPECT_EQ(registry->findByName(ZuString("ThirdWindow")), nullptr);

    // A name already present is never replaced.
    // (Records live for the whole process, as every class's does.)
    new ZuRttiClass("Circle", 'IMPO', nullptr, nullptr, 4);
    EXPECT_EQ(registry->findByName(ZuString("Circle")), Circle::staticRttiClass());
    EXPECT_FALSE(registry->containsId('IMPO'));
}

TEST(ZuRttiClass, AutomaticIdsFollowTheOrderOfCreation)
{
    const ZuRttiClass* a = new ZuRttiClass("AutoA", 0, nullptr, nullptr, 4);
    const ZuRttiClass* b = new ZuRttiClass("AutoB", 0, nullptr, nullptr, 4);
    EXPECT_GE(a->classId(), 1);
    EXPECT_EQ(b->classId(), a->classId() + 1);
    // The event classes took automatic ids before main.
    const ZuRttiClass* event = ZuClassRegistry::instance()->findByName(ZuString("ZuMouseDownEvent"));
    ASSERT_NE(event, nullptr);
    EXPECT_GE(event->classId(), 1);
    EXPECT_LT(event->classId(), a->classId());
}

TEST(ZuRttiClass, DerivesFromWalksTheParents)
{
    ZuClassRegistry* registry = ZuClassRegistry::instance();
    auto record = [registry](const char* name) { return registry->findByName(ZuString(name)); };
    struct Row
    {
        const char* cls;
        const char* base;
        bool derives;
    } rows[] = {
        {"ZuMouseDownEvent", "ZuMouseDownEvent", true}, {"ZuMouseDownEvent", "ZuMouseEvent", true},
        {"ZuMouseDownEvent", "ZuSceneEvent", true},     {"ZuMouseDownEvent", "ZuEvent", true},
        {"ZuMouseDownEvent", "ZuRttiObject", true},     {"ZuMouseDownEvent", "ZuKeyEvent", false},
        {"ZuMouseEvent", "ZuMouseDownEvent", false},    {"ZuNcHitTestEvent", "ZuWinEvent", true},
        {"ZuResizeEvent", "ZuWinEventBase", true},      {"ZuCheckBoxEvent", "ZuWidgetEvent", true},
        {"ZuDragMoveEvent", "ZuSceneDragEvent", true},  {"ZuDragDropEvent", "ZuSceneDragEvent", false},
        {"ZuFocusGainEvent", "ZuFocusEvent", true},     {"ZuHoverGainEvent", "ZuFocusEvent", false},
    };
    for (const Row& r : rows)
    {
        ASSERT_NE(record(r.cls), nullptr) << r.cls;
        ASSERT_NE(record(r.base), nullptr) << r.base;
        EXPECT_EQ(record(r.cls)->derivesFrom(record(r.base)), r.derives) << r.cls << " / " << r.base;
    }
    EXPECT_FALSE(record("ZuMouseDownEvent")->derivesFrom(nullptr));
}

TEST(ZuRttiObject, CreationCastsAndNamedTests)
{
    ZuRttiObject* made = Circle::staticRttiClass()->newObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->rttiClass(), Circle::staticRttiClass());
    EXPECT_TRUE(zuIsKindOf<Shape>(made));
    EXPECT_EQ(zuCast<Circle>(made), made);
    EXPECT_TRUE(made->isInstanceOfNamed(ZuString("Shape")));
    EXPECT_TRUE(made->isInstanceOfNamed(ZuString("ZuRttiObject")));
    EXPECT_FALSE(made->isInstanceOfNamed(ZuString("NoSuchClass")));
    delete made;

    Shape shape;
    EXPECT_EQ(zuCast<Circle>(&shape), nullptr);
    EXPECT_FALSE(zuIsKindOf<Circle>(&shape));
    EXPECT_EQ(zuCast<Shape>(static_cast<ZuRttiObject*>(nullptr)), nullptr);
    EXPECT_FALSE(zuIsKindOf<Shape>(nullptr));

    // Abstract classes have no create function.
    EXPECT_EQ(Abstract::staticRttiClass()->createFunction(), nullptr);
    EXPECT_EQ(Abstract::staticRttiClass()->newObject(), nullptr);

    // Instances created by the registry's name work through the same record.
    const ZuRttiClass* byName = ZuClassRegistry::instance()->findByName(ZuString("ZuKeyUpEvent"));
    ZuRttiObject* event = byName->newObject();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->rttiClass(), byName);
    EXPECT_TRUE(event->isInstanceOfNamed(ZuString("ZuKeyEvent")));
    delete event;
}

} // namespace
