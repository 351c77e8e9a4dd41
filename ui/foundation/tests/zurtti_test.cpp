// Class records and the class registry. This program includes no event header on purpose: the event classes
// it finds were registered by the framework's own static initialisers, which must survive linking.
// The registry is compared with the framework's whole class table, before main and after first use.

#include "zurtti.h"

#include "zuapplication.h"
#include "zuassignlib.h"
#include "zucheckbox.h"
#include "zucursor.h"
#include "zugraphicsscene.h"
#include "zugraphicssceneindex.h"
#include "zugraphicsview.h"
#include "zuhostwindow_p.h"
#include "zuresourcelib.h"
#include "zuscrollarea.h"
#include "zutimer.h"
#include "zuwindow.h"

#include "talvotest/files.h"
#include "talvotest/process.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

// A small hierarchy of test classes with fixed ids, and two classes sharing one id.
class Shape : public ZuRttiObject
{
    ZU_DECLARE_CLASS(Shape)
public:
    Shape() = default;
};
// Circle sits two levels below ZuRttiObject, so the tests can follow a parent link between two
// test classes, and see a cast to Circle work on a Circle object but fail on a plain Shape.
class Circle : public Shape
{
    ZU_DECLARE_CLASS(Circle)
public:
    Circle() = default;
};
// The pure virtual draw() means no object of this class can be created, so it is implemented with
// the abstract macro and its record carries no create function. The id 0 given there asks for an
// automatic id.
class Abstract : public ZuRttiObject
{
    ZU_DECLARE_CLASS(Abstract)
public:
    virtual void draw() = 0;
};
// FirstWindow, SecondWindow and ThirdWindow share the id 'TWWW', so what the registry holds for
// them depends on whose record is asked for first. Keep them out of other tests, or
// ADuplicateIdIsNotRegistered starts from a different state.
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

// The last argument is the class id: a four-character literal, or 0 for an automatic one. None of
// these classes may be in the registry when main starts, because the child check compares the
// registry's count with a table that does not list them.
ZU_IMPLEMENT_CLASS(Shape, ZuRttiObject, 'TSHP')
ZU_IMPLEMENT_CLASS(Circle, Shape, 'TCIR')
ZU_IMPLEMENT_ABSTRACT_CLASS(Abstract, ZuRttiObject, 0)
ZU_IMPLEMENT_CLASS(FirstWindow, ZuRttiObject, 'TWWW')
ZU_IMPLEMENT_CLASS(SecondWindow, ZuRttiObject, 'TWWW')
ZU_IMPLEMENT_CLASS(ThirdWindow, ZuRttiObject, 'TWWW')

namespace
{

// Asks by name and not through staticRttiClass(), since asking a late class for its record is what
// registers it. A check made that way would change the state it is meant to observe.
bool registered(const char* name)
{
    return ZuClassRegistry::instance()->containsName(ZuString(name));
}

// In a fresh run of this program that runs only this check, so nothing has asked for a timer's record yet
// whatever order the other tests run in.
TEST(ZuClassRegistry, ClassesRegisteredBeforeMain)
{
    // The string is a test filter and must stay equal to the suite and name of the child test
    // below. That test returns at once in an ordinary run, so its checks take effect only through
    // this call.
    EXPECT_EQ(talvotest::runSelf("ZuClassRegistryChild.ClassesRegisteredBeforeMain"), 0u);
}

// The framework's class table: name, parent, class id (0: automatic) and whether the class is registered before
// main (the others register when their record is first asked for).
struct ClassRow
{
    const char* name;
    // Null only for ZuRttiObject, the root of the hierarchy.
    const char* parent;
    // A fixed id is compared exactly. With 0 the check asks only for a positive id, because an
    // automatic id depends on how many records were made earlier.
    int32_t id;
    bool beforeMain;
};

// A new framework class needs a row here and a new total in the child test. If its row says false
// in the last column, its staticRttiClass must also go into kFirstUse, or the second comparison
// there will miss it. At present 16 of the 110 rows are false and kFirstUse has the same 16
// classes.
const ClassRow kClassTable[] = {
    {"ZuRttiObject", nullptr, 'ZROT', true},
    // items and widgets
    {"ZuGraphicsItem", "ZuRttiObject", 'ITEM', true},
    {"ZuGraphicsSimpleTextItem", "ZuGraphicsItem", 'GSTM', true},
    {"ZuGraphicsPixmapItem", "ZuGraphicsItem", 'GPPM', true},
    {"ZuGraphicsFrameItem", "ZuGraphicsItem", 'ZGFM', true},
    {"ZuGraphicsMarginsPixmapItem", "ZuGraphicsItem", 'GMPP', true},
    {"ZuGraphicsEditText", "ZuGraphicsItem", 'GETT', true},
    {"ZuGraphicsRectItem", "ZuGraphicsItem", 'GRTM', true},
    {"ZuBasePositioner", "ZuGraphicsItem", 'GBPR', true},
    {"ZuColumnPositioner", "ZuBasePositioner", 'GCPR', true},
    {"ZuRowPositioner", "ZuBasePositioner", 'GRPR', true},
    {"ZuWidgetItem", "ZuGraphicsItem", 'WTIM', true},
    {"ZuPushButton", "ZuWidgetItem", 'PBTN', true},
    {"ZuCheckBox", "ZuPushButton", 'CBOX', true},
    {"ZuProgressBar", "ZuWidgetItem", 'PSBR', true},
    {"ZuScrollArea", "ZuWidgetItem", 'SLAA', true},
    {"ZuMessageBox", "ZuWidgetItem", 'MBOX', true},
    {"ZuSimpleEdit", "ZuWidgetItem", 'SEIT', true},
    {"ZuLineEdit", "ZuSimpleEdit", 'LEIT', true},
    {"ZuScrollBar", "ZuWidgetItem", 'SLBR', true},
    {"ZuImageWidget", "ZuWidgetItem", 'IEWT', true},
    {"ZuTitleBar", "ZuWidgetItem", 'TEAR', true},
    {"ZuLabel", "ZuWidgetItem", 'LAEL', true},
    {"ZuFrameWindow", "ZuWidgetItem", 'FWOW', true},
    // handlers
    {"ZuEventHandler", "ZuRttiObject", 'EHER', true},
    {"ZuSceneEventHandler", "ZuEventHandler", 'SEHR', true},
    {"ZuDefaultSceneEventHandler", "ZuSceneEventHandler", 'DSEH', true},
    {"ZuViewEventHandler", "ZuEventHandler", 'VEHR', true},
    {"ZuDefaultViewEventHandler", "ZuViewEventHandler", 'DVEH', true},
    {"ZuItemEventHandler", "ZuEventHandler", 'IEHR', true},
    {"ZuDefaultItemEventHandler", "ZuItemEventHandler", 'DIEH', true},
    {"ZuWidgetEventHandler", "ZuDefaultItemEventHandler", 'ZUEH', true},
    {"ZuCheckBoxEventHandler", "ZuWidgetEventHandler", 'CBER', false},
    {"ZuScrollBarEventHandler", "ZuWidgetEventHandler", 'SBEH', false},
    {"ZuSimpleEditEventHandler", "ZuWidgetEventHandler", 'SEER', true},
    // events
    {"ZuEvent", "ZuRttiObject", 0, true},
    {"ZuSceneEvent", "ZuEvent", 0, true},
    {"ZuEventAcceptedEvent", "ZuSceneEvent", 0, true},
    {"ZuMouseEvent", "ZuSceneEvent", 0, true},
    {"ZuSceneMouseEvent", "ZuMouseEvent", 0, true},
    {"ZuMouseDownEvent", "ZuMouseEvent", 0, true},
    {"ZuMouseUpEvent", "ZuMouseEvent", 0, true},
    {"ZuMouseDbClickEvent", "ZuMouseEvent", 0, true},
    {"ZuMouseHoverEvent", "ZuMouseEvent", 0, true},
    {"ZuMouseLeaveEvent", "ZuMouseEvent", 0, true},
    {"ZuMouseWheelEvent", "ZuMouseEvent", 0, true},
    {"ZuMouseMoveEvent", "ZuMouseEvent", 0, true},
    {"ZuMouseClickedEvent", "ZuMouseEvent", 0, true},
    {"ZuDragDropEvent", "ZuMouseEvent", 0, true},
    {"ZuKeyEvent", "ZuSceneEvent", 0, true},
    {"ZuKeyDownEvent", "ZuKeyEvent", 0, true},
    {"ZuKeyUpEvent", "ZuKeyEvent", 0, true},
    {"ZuCharEvent", "ZuSceneEvent", 0, true},
    {"ZuHoverEvent", "ZuSceneEvent", 0, true},
    {"ZuHoverEnterEvent", "ZuHoverEvent", 0, true},
    {"ZuHoverLeaveEvent", "ZuHoverEvent", 0, true},
    {"ZuHoverGainEvent", "ZuHoverEvent", 0, true},
    {"ZuFocusEvent", "ZuSceneEvent", 0, true},
    {"ZuFocusInEvent", "ZuFocusEvent", 0, true},
    {"ZuFocusOutEvent", "ZuFocusEvent", 0, true},
    {"ZuFocusGainEvent", "ZuFocusEvent", 0, true},
    {"ZuSceneDragEvent", "ZuSceneEvent", 0, true},
    {"ZuDragStartEvent", "ZuSceneDragEvent", 0, true},
    {"ZuDragEndEvent", "ZuSceneDragEvent", 0, true},
    {"ZuDragMoveEvent", "ZuSceneDragEvent", 0, true},
    {"ZuWinEventBase", "ZuSceneEvent", 0, true},
    {"ZuResizeEvent", "ZuWinEventBase", 0, true},
    {"ZuMoveEvent", "ZuWinEventBase", 0, true},
    {"ZuWinOnShowEvent", "ZuWinEventBase", 0, true},
    {"ZuWinEvent", "ZuWinEventBase", 0, true},
    {"ZuNcHitTestEvent", "ZuWinEvent", 0, true},
    {"ZuWinCommandEventBase", "ZuWinEventBase", 0, true},
    {"ZuWinCommandEvent", "ZuWinCommandEventBase", 0, true},
    {"ZuWinSysCommandEvent", "ZuWinCommandEventBase", 0, true},
    {"ZuPaintEvent", "ZuSceneEvent", 0, true},
    {"ZuEraseBkgndEvent", "ZuSceneEvent", 0, true},
    {"ZuMouseNcToClientEvent", "ZuSceneEvent", 0, true},
    {"ZuWindowEvent", "ZuWinEventBase", 0, true},
    {"ZuUpdateHoverEvent", "ZuSceneEvent", 0, true},
    {"ZuWidgetEvent", "ZuSceneEvent", 0, true},
    {"ZuTextEditEvent", "ZuWidgetEvent", 0, true},
    {"ZuMessageBoxEvent", "ZuWidgetEvent", 0, true},
    {"ZuCheckBoxEvent", "ZuWidgetEvent", 0, true},
    // animations
    {"ZuAbstractAnimation", "ZuRttiObject", 'AANN', true},
    {"ZuVariantAnimation", "ZuAbstractAnimation", 'VANN', true},
    {"ZuPropertyAnimation", "ZuVariantAnimation", 'PPAN', true},
    // text
    {"ZuDocumentValidater", "ZuRttiObject", 'DVER', true},
    {"ZuNumWidthDocValidater", "ZuDocumentValidater", 'NDVR', true},
    {"ZuEditEventListener", "ZuDocumentValidater", 'EELR', true},
    {"ZuTextDocument", "ZuRttiObject", 'TDNT', true},
    {"ZuCharFormat", "ZuRttiObject", 'CFMT', true},
    {"ZuTextCursor", "ZuRttiObject", 'ZTCR', true},
    {"ZuTextFormat", "ZuRttiObject", 'TFAT', true},
    {"ZuTextLayoutEngine", "ZuRttiObject", 'TLEE', true},
    {"ZuInputFocusPainter", "ZuRttiObject", 'IFPR', true},
    {"ZuEventSignalDispatch", "ZuRttiObject", 'ESDH', true},
    // resources
    {"ZuResourceMapping", "ZuRttiObject", 'RMNG', false},
    {"ZuResourceMappingDLL", "ZuResourceMapping", 'RMLL', false},
    {"ZuResourceMappingFile", "ZuResourceMapping", 'RMFE', false},
    {"ZuResourceLib", "ZuRttiObject", 'RLIB', false},
    {"ZuAssignLib", "ZuRttiObject", 'ASLB', false},
    // scene, windows and the rest
    {"ZuGraphicsSceneIndex", "ZuRttiObject", 'GSIX', false},
    {"ZuGraphicsSceneLinearIndex", "ZuGraphicsSceneIndex", 'SLIX', false},
    {"ZuCursor", "ZuRttiObject", 'CUOR', false},
    {"ZuTimer", "ZuRttiObject", 'TIMR', false},
    {"ZuApplication", "ZuRttiObject", 'ZAPP', false},
    {"ZuGraphicsView", "ZuRttiObject", 'ZGVW', false},
    {"ZuGraphicsScene", "ZuRttiObject", 'ZGSE', false},
    {"ZuWindow", "ZuRttiObject", 'WINW', false},
    {"ZuWindowAdapter", "ZuRttiObject", 'WAER', false},
};

// The records of the classes that register on first use, asked for one by one.
const ZuRttiClass* (*const kFirstUse[])() = {
    &ZuResourceMapping::staticRttiClass, &ZuResourceMappingDLL::staticRttiClass,
    &ZuResourceMappingFile::staticRttiClass, &ZuResourceLib::staticRttiClass,
    &ZuAssignLib::staticRttiClass, &ZuGraphicsSceneIndex::staticRttiClass,
    &ZuGraphicsSceneLinearIndex::staticRttiClass, &ZuCursor::staticRttiClass,
    &ZuTimer::staticRttiClass, &ZuApplication::staticRttiClass,
    &ZuGraphicsView::staticRttiClass, &ZuGraphicsScene::staticRttiClass,
    &ZuWindow::staticRttiClass, &ZuWindowAdapter::staticRttiClass,
    &ZuCheckBoxEventHandler::staticRttiClass, &ZuScrollBarEventHandler::staticRttiClass,
};

// Narrows each unit to a char, which is enough for the ASCII class names compared here. Units that
// do not fit a char would lose their upper bits, so this is no general conversion.
std::string text(const ZuString& s)
{
    std::string out;
    for (int i = 0; i < s.length(); ++i)
        out += static_cast<char>(s.data()[i]);
    return out;
}

// The registry holds exactly the table's classes (registered ones only, or all), each with its parent and id.
void expectRegistryIs(bool all)
{
    ZuClassRegistry* registry = ZuClassRegistry::instance();
    int expected = 0;
    for (const ClassRow& row : kClassTable)
    {
        SCOPED_TRACE(row.name);
        const bool wanted = all || row.beforeMain;
        // The bool adds 0 or 1, so after the loop this is the number of rows that should be
        // present: 94 before main and 110 once the late classes have been asked for.
        expected += wanted;
        // Checks absence as well as presence. On a mismatch ASSERT leaves this helper, so the
        // lookup below is not reached with a missing class and a null record is not dereferenced;
        // the calling test itself carries on.
        ASSERT_EQ(registered(row.name), wanted);
        if (!wanted)
            continue;
        const ZuRttiClass* record = registry->findByName(ZuString(row.name));
        EXPECT_EQ(text(record->className()), row.name);
        // The root has a null parent on both sides, so each side falls back to an empty string and
        // the comparison needs no separate case.
        EXPECT_EQ(record->parentClass() ? text(record->parentClass()->className()) : std::string(),
                  row.parent ? row.parent : "");
        if (row.id)
            EXPECT_EQ(record->classId(), row.id);
        else
            EXPECT_GT(record->classId(), 0);
        EXPECT_TRUE(registry->containsId(record->classId()));
    }
    // Nothing else: the table is the whole registry.
    EXPECT_EQ(registry->count(), expected);
}

TEST(ZuClassRegistryChild, ClassesRegisteredBeforeMain)
{
    // Other tests in an ordinary run may already have asked for late classes, and the test classes
    // may be registered too, so both comparisons would depend on test order. Returning here makes
    // the test pass without checking anything.
    if (!talvotest::inChildRun())
        return; // only in the fresh run

    EXPECT_EQ(std::size(kClassTable), 110u);
    // Has to come before anything that asks a late class for its record. The three steps go one
    // way only: compare the early state, trigger the late registrations, compare the full state.
    expectRegistryIs(false);
    // A class that registers on first use is unknown until then, and by-name tests answer false.
    EXPECT_EQ(ZuClassRegistry::instance()->findByName(ZuString("ZuTimer")), nullptr);
    // The call itself is the point, as it creates and registers the record. The null check only
    // confirms that a record came back.
    for (const auto staticRttiClass : kFirstUse)
        ASSERT_NE(staticRttiClass(), nullptr);
    expectRegistryIs(true);
}

TEST(ZuRttiClass, RecordsAndLookup)
{
    // Asking for the record comes first because a test class is unknown to the registry until
    // then. The lookups by name and by id further down rely on this call.
    const ZuRttiClass* circle = Circle::staticRttiClass();
    ASSERT_NE(circle, nullptr);
    EXPECT_TRUE(circle->className() == L"Circle");
    EXPECT_EQ(circle->classId(), 'TCIR');
    // Traced by bytes: 'T' is 0x54, 'C' 0x43, 'I' 0x49 and 'R' 0x52, which gives 0x54434952. A
    // compiler that packed the characters in another order would change the fixed ids, and this
    // line would show it.
    EXPECT_EQ(circle->classId(), 0x54434952); // the first character in the top byte
    // Comparing pointers is enough, since a class has one record and staticRttiClass() keeps
    // returning it.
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
    // The order of these two calls decides the result. FirstWindow claims 'TWWW' here, so the
    // record made next for SecondWindow keeps the id in itself but is not entered in the registry.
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
    // True does not mean that the name was entered. SecondWindow already holds id 0, so
    // ThirdWindow stays unknown by name although the call reports success.
    EXPECT_TRUE(ThirdWindow::registerClass());
    EXPECT_EQ(registry->findByName(ZuString("ThirdWindow")), nullptr);

    // A name already present is never replaced.
    // (Records live for the whole process, as every class's does.)
    new ZuRttiClass("Circle", 'IMPO', nullptr, nullptr, 4);
    // The name belongs to Circle because its record entered the registry before the one made just
    // above. The later record is refused as a whole, so its id is not entered either.
    EXPECT_EQ(registry->findByName(ZuString("Circle")), Circle::staticRttiClass());
    EXPECT_FALSE(registry->containsId('IMPO'));
}

TEST(ZuRttiClass, AutomaticIdsFollowTheOrderOfCreation)
{
    const ZuRttiClass* a = new ZuRttiClass("AutoA", 0, nullptr, nullptr, 4);
    const ZuRttiClass* b = new ZuRttiClass("AutoB", 0, nullptr, nullptr, 4);
    EXPECT_GE(a->classId(), 1);
    // Automatic ids come from a running counter. No other record may be created between the two
    // constructions, or the difference would be more than 1.
    EXPECT_EQ(b->classId(), a->classId() + 1);
    // The event classes took automatic ids before main.
    const ZuRttiClass* event = ZuClassRegistry::instance()->findByName(ZuString("ZuMouseDownEvent"));
    ASSERT_NE(event, nullptr);
    EXPECT_GE(event->classId(), 1);
    // Static initialisers ran before this test, so the event's id was drawn from the counter
    // earlier and must be smaller than the one AutoA has just received.
    EXPECT_LT(event->classId(), a->classId());
}

TEST(ZuRttiClass, DerivesFromWalksTheParents)
{
    ZuClassRegistry* registry = ZuClassRegistry::instance();
    // Gives null for an unknown name. The event classes in the rows are all registered before
    // main, so no record has to be asked for first.
    auto record = [registry](const char* name) { return registry->findByName(ZuString(name)); };
    // The rows cover a class against itself, which counts as derived, then each ancestor up to the
    // root, a class from another branch, and a pair the wrong way round. Two rows guard against
    // going by names: ZuDragDropEvent descends from ZuMouseEvent and not from ZuSceneDragEvent,
    // and ZuHoverGainEvent is no focus event.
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
    // The chain of parents ends in null after ZuRttiObject, so a walk that compared before testing
    // for the end would take a null argument for a match. The answer has to be false.
    EXPECT_FALSE(record("ZuMouseDownEvent")->derivesFrom(nullptr));
}

TEST(ZuRttiObject, CreationCastsAndNamedTests)
{
    // The record's create function makes the object on the heap and the caller owns it, hence the
    // delete below.
    ZuRttiObject* made = Circle::staticRttiClass()->newObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->rttiClass(), Circle::staticRttiClass());
    EXPECT_TRUE(zuIsKindOf<Shape>(made));
    EXPECT_EQ(zuCast<Circle>(made), made);
    // The test by name accepts ancestors as well as the exact class, and an unknown name gives
    // false instead of failing.
    EXPECT_TRUE(made->isInstanceOfNamed(ZuString("Shape")));
    EXPECT_TRUE(made->isInstanceOfNamed(ZuString("ZuRttiObject")));
    EXPECT_FALSE(made->isInstanceOfNamed(ZuString("NoSuchClass")));
    delete made;

    // An object whose exact class is Shape. Casting it to the derived Circle must give null, as
    // the decision rests on the object's record and not on the static type of the pointer.
    Shape shape;
    EXPECT_EQ(zuCast<Circle>(&shape), nullptr);
    EXPECT_FALSE(zuIsKindOf<Circle>(&shape));
    EXPECT_EQ(zuCast<Shape>(static_cast<ZuRttiObject*>(nullptr)), nullptr);
    EXPECT_FALSE(zuIsKindOf<Shape>(nullptr));

    // Abstract classes have no create function.
    EXPECT_EQ(Abstract::staticRttiClass()->createFunction(), nullptr);
    // With no create function newObject() gives null, so code that creates objects from a record
    // must be ready for a null result.
    EXPECT_EQ(Abstract::staticRttiClass()->newObject(), nullptr);

    // Instances created by the registry's name work through the same record.
    const ZuRttiClass* byName = ZuClassRegistry::instance()->findByName(ZuString("ZuKeyUpEvent"));
    ZuRttiObject* event = byName->newObject();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->rttiClass(), byName);
    // The event's type is not named in this test. It is created from a record found by name and
    // then examined by name, which works without its declaration.
    EXPECT_TRUE(event->isInstanceOfNamed(ZuString("ZuKeyEvent")));
    delete event;
}

} // namespace
