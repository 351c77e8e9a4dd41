// Items, anchors, positioners, the scene index, animations, easing, cursors and the tick count.

#include "zuanchors.h"
#include "zuanimation.h"
#include "zucursor.h"
#include "zudebugstream.h"
#include "zueasingcurve.h"
#include "zugraphicsitem.h"
#include "zugraphicsscene.h"
#include "zupositioners.h"
#include "zutickcount.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The time the tests hand to the framework. Whichever test installs testClock moves it by hand, so
// elapsed times are exact and no test sleeps. The tests look at differences, not at the absolute
// value, which carries over from one test to the next.
uint64_t g_now = 1000;
uint64_t testClock()
{
    return g_now;
}

// Filled by recordDebug while that is installed as the debugger output. It is shared between
// tests, so a test clears it right before the action whose message it wants to see.
std::vector<std::wstring> g_debugLines;
void recordDebug(const wchar_t* text)
{
    g_debugLines.push_back(text);
}

// Looks for the text anywhere inside a recorded line, so a prefix or a line ending does not
// matter. The needle is widened one char at a time, which is right for ASCII messages only.
bool debugSaw(const char* text)
{
    const std::wstring needle(text, text + std::strlen(text));
    for (const std::wstring& line : g_debugLines)
        if (line.find(needle) != std::wstring::npos)
            return true;
    return false;
}

// An item that notes each change code before passing the report on to the base class, so its
// behaviour stays that of a plain item. Reports raised while the base constructor runs do not
// arrive here, since the override is not yet in effect.
struct Recorder : ZuGraphicsItem
{
    explicit Recorder(ZuGraphicsItem* parent = nullptr, ZuGraphicsScene* scene = nullptr) : ZuGraphicsItem(parent, scene) {}
    std::vector<int> codes;
    void afterChange(int code, const ZuVariant& n, const ZuVariant& o) override
    {
        codes.push_back(code);
        ZuGraphicsItem::afterChange(code, n, o);
    }
    int count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
};

} // namespace

TEST(ZuTickCount, WrapAndDrivenClock)
{
    ZuTickWrap wrap;
    // 4294967290 is 6 short of 2^32, so the next reading of 5 lies past the wrap: 6 ticks up to
    // zero and 5 more make 11. Only the difference is checked, as the base value of the extended
    // count is of no interest.
    const uint64_t before = wrap.extend(4294967290u);
    EXPECT_EQ(wrap.extend(5u) - before, 11u);

    ZuElapsedTimer timer;
    EXPECT_FALSE(timer.isValid());
    // The tick source is global to the process. Each test that replaces it keeps the old one and
    // puts it back at the end, otherwise later tests would run on a clock that stands still.
    const ZuTickSource old = zuSetTickSource(&testClock);
    g_now = 5000;
    timer.start();
    EXPECT_TRUE(timer.isValid());
    g_now += 37;
    EXPECT_EQ(timer.elapsed(), 37);
    timer.invalidate();
    EXPECT_FALSE(timer.isValid());
    zuSetTickSource(old);
}

TEST(ZuEasingCurve, ClosedFormsAtChosenPoints)
{
    // Each row is a curve type, a progress and the value expected there. Types 3 and 4 have a
    // point in either half because their halves follow different formulas. Types 29, 40 and 99
    // give the progress back unchanged. The last two rows show clamping: type 1 squares its input,
    // so without it -1 would give 1 and 2 would give 4.
    struct Row
    {
        int type;
        double t;
        double expected;
    } rows[] = {
        {0, 0.3, 0.3},   {1, 0.5, 0.25},  {2, 0.5, 0.75},   {3, 0.25, 0.125}, {3, 0.75, 0.875},
        {4, 0.25, 0.375}, {4, 0.75, 0.625}, {29, 0.4, 0.4}, {40, 0.7, 0.7},   {99, 0.6, 0.6},
        {1, -1.0, 0.0},  {1, 2.0, 1.0},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(ZuEasingCurve(r.type).valueForProgress(r.t), r.expected, 1e-12) << r.type << " " << r.t;
    // Once a curve has had parameters it stays linear; type 45 keeps the present function.
    ZuEasingCurve curve(30);
    // Type 1 alone would give 0.25 at 0.5. The result 0.5 shows that the earlier type 30 still
    // decides.
    curve.setType(1);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0.5), 0.5);
    ZuEasingCurve quad(1);
    // A linear fallback would give 0.5 here, so 0.25 proves that the squaring function was kept.
    quad.setType(45);
    EXPECT_DOUBLE_EQ(quad.valueForProgress(0.5), 0.25);
}

TEST(ZuVariantAnimation, Interpolators)
{
    // Halfway from 0 to 3 is 1.5. A plain integer drops the fraction and gives 1, while the point
    // below rounds each coordinate and gives 2, so the two paths cannot share one conversion.
    EXPECT_EQ(ZuVariantAnimation::interpolate(ZuVariant(0), ZuVariant(3), 0.5).getInt(), 1);
    EXPECT_EQ(ZuVariantAnimation::interpolate(ZuVariant(ZuIntPoint(0, 0)), ZuVariant(ZuIntPoint(3, 3)), 0.5)
                  .getIntPoint(),
              ZuIntPoint(2, 2));
    // A double and an int are not converted to a common type: mixed ends yield a null variant,
    // which callers have to expect.
    EXPECT_TRUE(ZuVariantAnimation::interpolate(ZuVariant(0.0), ZuVariant(1), 0.5).isNull());
}

TEST(ZuPropertyAnimation, StartTicksFinishesAndDeletesOnADrivenClock)
{
    const ZuTickSource old = zuSetTickSource(&testClock);
    ZuAnimationDriver* driver = ZuAnimationDriver::instance();
    ZuGraphicsItem item;
    // On the heap because it is started with DeleteWhenStopped, which must not be used on an
    // animation that lives on the stack.
    ZuPropertyAnimation* animation = new ZuPropertyAnimation();
    animation->setTargetObject(&item);
    animation->setPropertyName(ZuString("opacity"));
    animation->setStartValue(ZuVariant(0.0));
    animation->setEndValue(ZuVariant(1.0));
    // With 250 ms, steps of 100 ms land on 100/250 = 0.4 and 200/250 = 0.8. The third step reaches
    // 300 ms, past the end, and must give exactly 1.0 rather than 1.2.
    animation->setDuration(250);
    ZuGuardedPtr<ZuPropertyAnimation> alive(animation);
    animation->start(ZuAbstractAnimation::DeleteWhenStopped);
    EXPECT_DOUBLE_EQ(item.opacity(), 0.0); // the start value is written at once
    EXPECT_EQ(animation->state(), ZuAbstractAnimation::Running);
    // The driver is run by hand here. This call comes before the clock moves, so the first tick
    // accounts for the full 100 ms.
    driver->onStartTimer();
    g_now += 100;
    driver->tick();
    EXPECT_NEAR(item.opacity(), 0.4, 1e-12);
    g_now += 100;
    driver->tick();
    EXPECT_NEAR(item.opacity(), 0.8, 1e-12);
    g_now += 100;
    driver->tick();
    EXPECT_DOUBLE_EQ(item.opacity(), 1.0);
    // Reading the animation after it has stopped is valid because DeleteWhenStopped defers the
    // deletion and does not delete inside the tick.
    EXPECT_EQ(animation->state(), ZuAbstractAnimation::Stopped);
    EXPECT_EQ(driver->runningCount(), 0);
    // Stopping takes the animation out of the driver but not off its target. The item counts it
    // until the animation object itself is destroyed, which the last check of this test confirms.
    EXPECT_EQ(item.animationCount(), 1);
    driver->onStartTimer();
    zuSetTickSource(old);
    delete animation; // what the deferred-delete tick would do
    EXPECT_EQ(item.animationCount(), 0);
}

TEST(ZuPropertyAnimation, LoopsAndTargetDeletionStopsIt)
{
    const ZuTickSource old = zuSetTickSource(&testClock);
    ZuAnimationDriver* driver = ZuAnimationDriver::instance();
    // On the heap so that it can be destroyed while the animation, which lives on the stack, is
    // still running.
    ZuGraphicsItem* item = new ZuGraphicsItem();
    ZuPropertyAnimation animation;
    animation.setTargetObject(item);
    animation.setPropertyName(ZuString("opacity"));
    animation.setStartValue(ZuVariant(0.0));
    animation.setEndValue(ZuVariant(1.0));
    animation.setDuration(100);
    animation.setLoopCount(2);
    animation.start();
    driver->onStartTimer();
    // 150 ms into loops of 100 ms is the second loop, index 1 counting from zero, with 50 ms done,
    // hence an opacity of 0.5.
    g_now += 150;
    driver->tick();
    EXPECT_EQ(animation.currentLoop(), 1);
    EXPECT_NEAR(item->opacity(), 0.5, 1e-12);
    // Destroying the target has to stop the animation, clear its target pointer and remove it from
    // the driver at once. Otherwise the next tick would write the opacity into freed memory.
    delete item;
    EXPECT_EQ(animation.state(), ZuAbstractAnimation::Stopped);
    EXPECT_EQ(animation.target(), nullptr);
    EXPECT_EQ(driver->runningCount(), 0);
    driver->onStartTimer();
    zuSetTickSource(old);
}

TEST(ZuCursor, SetCursorOnlyWhenTheShownCursorDiffers)
{
    // Static, because the lambdas below must turn into plain function pointers and so cannot
    // capture. Static variables can be used without a capture.
    static void* shown = nullptr;
    static int setCalls = 0;
    // Stands in for the system's pair of calls: the first returns the cursor now shown, the second
    // shows another and returns the one before. The cache is given its address, so it is static as
    // well.
    static const ZuCursorCache::System recorder = {[]() -> void* { return shown; },
                                                   [](void* c) -> void* {
                                                       ++setCalls;
                                                       void* previous = shown;
                                                       shown = c;
                                                       return previous;
                                                   }};
    ZuCursorCache::setSystem(&recorder);
    // Brings the shown cursor to a known shape first; the counter is reset afterwards so that this
    // call is not counted.
    ZuCursor::setCurrentShape(0);
    setCalls = 0;
    ZuCursor::setCurrentShape(13);
    // The shape is already shown, so this must not reach the system again and the count stays at
    // one.
    ZuCursor::setCurrentShape(13);
    EXPECT_EQ(setCalls, 1);
    void* hand = shown;
    // The override saves what is shown now, and shape 3 replaces it only until the matching pop
    // brings the hand back.
    ZuCursor::pushOverride();
    ZuCursor::setCurrentShape(3);
    EXPECT_NE(shown, hand);
    ZuCursor::popOverride();
    EXPECT_EQ(shown, hand);
    ZuCursor::popOverride(); // empty stack: nothing changes
    EXPECT_EQ(shown, hand);
    // Shape 10 has no cursor of its own and falls back to the arrow, whereas shape 24 below yields
    // a null handle and not the arrow.
    ZuCursor unknown(10), arrow(0);
    EXPECT_EQ(unknown.handle(), arrow.handle());
    EXPECT_EQ(ZuCursor(24).handle(), nullptr);
    // Takes the recorder out again so that later tests do not go through it.
    ZuCursorCache::setSystem(nullptr);
}

// System cursors are shared: letting the last reference go frees only the framework's data, never the
// system's cursor, which other windows of the process (and the next load) still use.
TEST(ZuCursor, ReleasingTheLastReferenceLeavesTheSystemCursorAlive)
{
    ZuCursorData* data = new ZuCursorData();
    // With LR_SHARED the system owns the handle and gives out the same one on each load, so nobody
    // in the process may destroy it.
    data->handle = LoadImageW(nullptr, IDC_HAND, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE);
    ASSERT_NE(data->handle, nullptr);
    // Copied out because the release below frees the data object, after which its handle field can
    // no longer be read.
    HCURSOR handle = static_cast<HCURSOR>(data->handle);
    data->release();
    ICONINFO info = {};
    // GetIconInfo fails on a destroyed cursor, so success shows that the handle is still alive. It
    // also creates new bitmaps that belong to the caller, which is why they are deleted below. The
    // colour bitmap is null for a monochrome cursor.
    ASSERT_TRUE(GetIconInfo(handle, &info));
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    EXPECT_EQ(LoadImageW(nullptr, IDC_HAND, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE), handle);
    ZuCursor hand(13);
    EXPECT_EQ(hand.handle(), handle);
}

TEST(ZuTransform, SetAffineMarksTheCachedTypeStale)
{
    ZuTransform t;
    // More than a precondition: asking for the type here gives the transform a chance to cache
    // "identity", which setAffine then has to discard.
    ASSERT_TRUE(t.isIdentity());
    // A quarter turn: the diagonal is 0 and the off-diagonal terms are 1 and -1, with no
    // translation. It must therefore be classed as a rotation and not as a scale or a move.
    ZuTransform rotation(0, 1, 0, -1, 0, 0, 0, 0, 1);
    t.setAffine(rotation);
    EXPECT_FALSE(t.isIdentity());
    EXPECT_EQ(t.type(), ZuTransform::TypeRotate);
}

TEST(ZuGraphicsItem, ChangeReportsAndCaches)
{
    Recorder item;
    EXPECT_TRUE(item.isVisible());
    EXPECT_TRUE(item.isEnabled());
    // An item without a parent has no place among siblings and reports -1.
    EXPECT_EQ(item.siblingIndex(), -1);
    // The geometry is in the parent's coordinates, so position takes 10, 20 while the local
    // rectangle keeps only the size and starts at 0, 0. Changing position and size in one call
    // gives one geometry report and one position report.
    item.setGeometry(ZuRealRect(10, 20, 30, 40));
    EXPECT_EQ(item.position(), ZuRealPoint(10, 20));
    EXPECT_EQ(item.localRect(), ZuRealRect(0, 0, 30, 40));
    EXPECT_EQ(item.count(ZuGraphicsItem::ChangeGeometry), 1);
    EXPECT_EQ(item.count(ZuGraphicsItem::ChangePosition), 1);
    item.codes.clear();
    // Coordinates are compared with a tolerance, so a shift of 1e-13 counts as no change and
    // raises no report of any kind.
    item.setPosition(10 + 1e-13, 20);
    EXPECT_TRUE(item.codes.empty());
    item.setItemFlags(ZuGraphicsItem::ItemFocusable, true);
    // Flags are not filtered like positions: setting a flag that is already set is reported again,
    // hence a count of two.
    item.setItemFlags(ZuGraphicsItem::ItemFocusable, true);
    EXPECT_EQ(item.count(ZuGraphicsItem::ChangeFlags), 2);

    // Interleaved reads and writes keep the caches coherent.
    ZuGraphicsItem grand;
    ZuGraphicsItem* parent = new ZuGraphicsItem(&grand);
    ZuGraphicsItem* child = new ZuGraphicsItem(parent);
    child->setGeometry(ZuRealRect(1, 2, 3, 4));
    grand.setPosition(100, 100);
    // 100 + 1 and 100 + 2. Each read fills the cache, so the next write, first to the child and
    // then to its grandparent, must mark it stale or the following read would return the old
    // rectangle.
    EXPECT_EQ(child->sceneRect(), ZuRealRect(101, 102, 3, 4));
    child->setPosition(5, 5);
    EXPECT_EQ(child->sceneRect(), ZuRealRect(105, 105, 3, 4));
    grand.setPosition(0, 0);
    EXPECT_EQ(child->sceneRect(), ZuRealRect(5, 5, 3, 4));
    // Covers descendants at any depth: the direct child has no size, so the grandchild's rectangle
    // is the whole result.
    EXPECT_EQ(grand.childrenRect(), ZuRealRect(5, 5, 3, 4));
    EXPECT_EQ(child->treeDepth(), 2);
    parent->setVisible(false);
    // The child was never hidden itself. The check climbs its ancestors, with null meaning up to
    // the root, and stops at the hidden parent.
    EXPECT_FALSE(child->isVisibleUpTo(nullptr));
}

TEST(ZuGraphicsItem, ZOrderTiesAndSiblingIndices)
{
    ZuGraphicsItem parent;
    ZuGraphicsItem* a = new ZuGraphicsItem(&parent);
    ZuGraphicsItem* b = new ZuGraphicsItem(&parent);
    ZuGraphicsItem* c = new ZuGraphicsItem(&parent);
    // Leaves a gap at index 1. A new sibling takes the next unused number, 3, so that the order of
    // insertion stays readable from the indices until the next sort renumbers them 0, 1, 2.
    delete b;
    ZuGraphicsItem* d = new ZuGraphicsItem(&parent);
    EXPECT_EQ(d->siblingIndex(), 3); // never reused
    parent.sortChildrenIfNeeded();
    EXPECT_EQ(parent.children().at(0), a);
    EXPECT_EQ(parent.children().at(1), c);
    EXPECT_EQ(parent.children().at(2), d);
    EXPECT_EQ(d->siblingIndex(), 2); // compacted
    // Children are sorted by rising z and, for equal z, by sibling index. With z 1 the first item
    // moves behind the other two and ends up at position 2.
    a->setZOrder(1);
    parent.sortChildrenIfNeeded();
    EXPECT_EQ(parent.children().at(2), a);
}

TEST(ZuGraphicsItem, DeletingAFocusProxyClearsItsUsers)
{
    ZuGraphicsScene scene;
    ZuGraphicsItem* proxy = new ZuGraphicsItem(nullptr, &scene);
    ZuGraphicsItem* user = new ZuGraphicsItem(nullptr, &scene);
    user->setFocusProxy(proxy);
    EXPECT_EQ(user->focusProxy(), proxy);
    delete proxy;
    EXPECT_EQ(user->focusProxy(), nullptr);
    // The other way round: the user dies first and the proxy must not write into it later.
    ZuGraphicsItem* proxy2 = new ZuGraphicsItem(nullptr, &scene);
    ZuGraphicsItem* user2 = new ZuGraphicsItem(nullptr, &scene);
    user2->setFocusProxy(proxy2);
    // The proxy must forget this user as it dies. There is nothing to compare afterwards: the
    // check is that deleting the proxy next does not touch the freed user.
    delete user2;
    delete proxy2;
    delete user;
}

TEST(ZuAnchors, Layouts)
{
    ZuGraphicsItem parent;
    parent.setGeometry(ZuRealRect(0, 0, 100, 50));
    ZuGraphicsItem* child = new ZuGraphicsItem(&parent);
    child->setGeometry(ZuRealRect(0, 0, 10, 10));
    // With both left and right anchored the width follows from the parent: 100 - 5 - 7 = 88, and
    // 200 - 5 - 7 = 188 after the parent is widened.
    child->anchors()->setLeft(ZuAnchorLine(&parent, ZuAnchors::AnchorLeft));
    child->anchors()->setRight(ZuAnchorLine(&parent, ZuAnchors::AnchorRight));
    child->anchors()->setLeftMargin(5);
    child->anchors()->setRightMargin(7);
    EXPECT_EQ(child->x(), 5);
    EXPECT_EQ(child->width(), 88);
    parent.setWidth(200);
    EXPECT_EQ(child->width(), 188);
    parent.setPosition(30, 30); // a move of the parent alone moves nothing
    EXPECT_EQ(child->x(), 5);

    ZuGraphicsItem* centred = new ZuGraphicsItem(&parent);
    parent.setWidth(100);
    centred->setGeometry(ZuRealRect(0, 0, 21, 5));
    centred->anchors()->setHorizontalCenter(ZuAnchorLine(&parent, ZuAnchors::AnchorHCenter));
    // (100 - 21) / 2 is 39.5, and the half pixel is dropped so that the item starts on a whole
    // one.
    EXPECT_EQ(centred->x(), 39);

    // Fill on a sibling, then the sibling is deleted: lines emptied, geometry kept.
    ZuGraphicsItem* sibling = new ZuGraphicsItem(&parent);
    sibling->setGeometry(ZuRealRect(10, 10, 40, 20));
    ZuGraphicsItem* filler = new ZuGraphicsItem(&parent);
    // Set before the fill and still honoured by it: the left edge moves from 10 to 12 and the
    // width shrinks from 40 to 38, while the top and the height are taken over as they are.
    filler->anchors()->setLeftMargin(2);
    filler->anchors()->setFill(sibling);
    EXPECT_EQ(filler->rectInParent(), ZuRealRect(12, 10, 38, 20));
    delete sibling;
    EXPECT_EQ(filler->anchors()->fill(), nullptr);
    EXPECT_EQ(filler->rectInParent(), ZuRealRect(12, 10, 38, 20));
}

TEST(ZuAnchors, RefusalsAndMargins)
{
    ZuDebugStream::setDebuggerOutput(&recordDebug);
    // Two separate roots, so an item under the second is neither parent nor sibling of one under
    // the first.
    ZuGraphicsItem parent, stranger;
    ZuGraphicsItem* child = new ZuGraphicsItem(&parent);
    ZuGraphicsItem* other = new ZuGraphicsItem(&stranger);
    // One row for each reason to refuse a line: a null item, a mix of directions either way round,
    // an unrelated item and the item itself.
    struct Row
    {
        uint32_t edge;
        ZuAnchorLine line;
        const char* message;
    } rows[] = {
        {ZuAnchors::AnchorLeft, ZuAnchorLine(nullptr, ZuAnchors::AnchorLeft), "Cannot anchor to a null item."},
        {ZuAnchors::AnchorLeft, ZuAnchorLine(&parent, ZuAnchors::AnchorTop),
         "Cannot anchor a horizontal edge to a vertical edge."},
        {ZuAnchors::AnchorTop, ZuAnchorLine(&parent, ZuAnchors::AnchorLeft),
         "Cannot anchor a vertical edge to a horizontal edge."},
        {ZuAnchors::AnchorLeft, ZuAnchorLine(other, ZuAnchors::AnchorLeft),
         "Cannot anchor to an item that isn't a parent or sibling."},
        {ZuAnchors::AnchorLeft, ZuAnchorLine(child, ZuAnchors::AnchorLeft), "Cannot anchor item to self."},
    };
    for (const Row& r : rows)
    {
        // Cleared for every row, or a message from an earlier row could satisfy the check.
        g_debugLines.clear();
        if (r.edge == ZuAnchors::AnchorLeft)
            child->anchors()->setLeft(r.line);
        else
            child->anchors()->setTop(r.line);
        EXPECT_TRUE(debugSaw(r.message)) << r.message;
        // A refused line leaves no trace: the edge is not marked as used, so a valid line can
        // still be set afterwards.
        EXPECT_EQ(child->anchors()->usedEdges(), 0u);
    }
    child->anchors()->setLeft(ZuAnchorLine(&parent, ZuAnchors::AnchorLeft));
    child->anchors()->setRight(ZuAnchorLine(&parent, ZuAnchors::AnchorRight));
    g_debugLines.clear();
    // Left and right already fix both position and width, so a horizontal centre would contradict
    // them. The new line is refused and the two existing ones stay.
    child->anchors()->setHorizontalCenter(ZuAnchorLine(&parent, ZuAnchors::AnchorHCenter));
    EXPECT_TRUE(debugSaw("Cannot specify left, right, and hcenter anchors."));
    EXPECT_EQ(child->anchors()->usedEdges(), uint32_t(ZuAnchors::AnchorLeft | ZuAnchors::AnchorRight));

    // A margin set on its own side has priority over the common one. setMargins fills in only the
    // other sides, and left stays at 3 through both calls.
    child->anchors()->setLeftMargin(3);
    child->anchors()->setMargins(10);
    EXPECT_EQ(child->anchors()->leftMargin(), 3);
    EXPECT_EQ(child->anchors()->rightMargin(), 10);
    EXPECT_EQ(child->anchors()->topMargin(), 10);
    child->anchors()->setMargins(12);
    EXPECT_EQ(child->anchors()->rightMargin(), 12);
    EXPECT_EQ(child->anchors()->bottomMargin(), 12);
    EXPECT_EQ(child->anchors()->leftMargin(), 3);
    ZuDebugStream::setDebuggerOutput(nullptr);
}

TEST(ZuAnchors, ACycleEndsWithTheLoopMessage)
{
    ZuDebugStream::setDebuggerOutput(&recordDebug);
    g_debugLines.clear();
    ZuGraphicsItem parent;
    ZuGraphicsItem* a = new ZuGraphicsItem(&parent);
    ZuGraphicsItem* b = new ZuGraphicsItem(&parent);
    a->setGeometry(ZuRealRect(0, 0, 10, 10));
    b->setGeometry(ZuRealRect(0, 0, 10, 10));
    a->anchors()->setLeft(ZuAnchorLine(b, ZuAnchors::AnchorRight));
    // Closes the cycle. The first line puts a at 10, this one puts b at a's right edge, 20, which
    // would push a to 30 and so on without end. No position satisfies both, so only the loop check
    // ends the updates.
    b->anchors()->setLeft(ZuAnchorLine(a, ZuAnchors::AnchorRight));
    EXPECT_TRUE(debugSaw("Possible anchor loop detected on horizontal anchor."));
    ZuDebugStream::setDebuggerOutput(nullptr);
}

TEST(ZuPositioners, SpacingVisibilityAndOrder)
{
    ZuColumnPositioner column;
    column.setSpacing(4);
    EXPECT_EQ(column.height(), -4); // no counted child: minus the spacing
    ZuGraphicsItem* a = new ZuGraphicsItem(&column);
    a->setGeometry(ZuRealRect(0, 0, 15, 20));
    ZuGraphicsItem* b = new ZuGraphicsItem(&column);
    b->setGeometry(ZuRealRect(0, 0, 25, 30));
    EXPECT_EQ(a->y(), 0);
    // 20 for the first child plus 4 of spacing gives 24. The column is then 24 + 30 = 54 high and
    // as wide as its widest child, 25.
    EXPECT_EQ(b->y(), 24);
    EXPECT_EQ(column.height(), 54);
    EXPECT_EQ(column.width(), 25);
    // A hidden child gives up its space and its spacing as well, so the other moves to 0 and the
    // height is 30, not 34.
    a->setVisible(false);
    EXPECT_EQ(b->y(), 0);
    EXPECT_EQ(column.height(), 30);
    a->setVisible(true);
    EXPECT_EQ(b->y(), 24);
    a->setZOrder(5); // insertion order wins over z
    EXPECT_EQ(a->y(), 0);
    b->setY(3); // a counted child moved along the axis snaps back
    EXPECT_EQ(b->y(), 24);

    ZuRowPositioner row;
    ZuGraphicsItem* c = new ZuGraphicsItem(&row);
    c->setGeometry(ZuRealRect(0, 0, 10, 8));
    ZuGraphicsItem* d = new ZuGraphicsItem(&row);
    d->setGeometry(ZuRealRect(0, 0, 10, 12));
    // A child with zero width is not counted at all. Its height of 50 must not make the row taller
    // than the 12 of its tallest counted child.
    ZuGraphicsItem* empty = new ZuGraphicsItem(&row);
    empty->setGeometry(ZuRealRect(0, 0, 0, 50));
    EXPECT_EQ(d->x(), 10);
    EXPECT_EQ(row.height(), 12);
    EXPECT_EQ(row.width(), 20);
}

// A subclass sees what its children report through the positioner's hooks, and the layout still follows.
TEST(ZuPositioners, HooksASubclassOverrides)
{
    // Each hook notes the call and then forwards it to the base class. The forwarding is what
    // keeps the layout going, so an override that leaves it out would stop the children from being
    // placed.
    struct Watching : ZuColumnPositioner
    {
        std::vector<std::string> seen;
        void onChildGeometry(uint32_t mask, const ZuRealRect& now, const ZuRealRect& before) override
        {
            seen.push_back("geometry " + std::to_string(mask & 1) + " " + std::to_string(int(now.height)) + " " +
                           std::to_string(int(before.height)));
            ZuColumnPositioner::onChildGeometry(mask, now, before);
        }
        void onChildVisibility() override
        {
            seen.push_back("visibility");
            ZuColumnPositioner::onChildVisibility();
        }
        void onChildDestroyed() override
        {
            seen.push_back("destroyed");
            ZuColumnPositioner::onChildDestroyed();
        }
    };
    Watching column;
    ZuGraphicsItem* a = new ZuGraphicsItem(&column);
    a->setGeometry(ZuRealRect(0, 0, 10, 20));
    ZuGraphicsItem* b = new ZuGraphicsItem(&column);
    b->setGeometry(ZuRealRect(0, 0, 10, 5));
    // Drops the reports raised while the children were set up, so what is found below comes from
    // the height change alone.
    column.seen.clear();
    a->setHeight(30);
    EXPECT_EQ(b->y(), 30);
    // Searches for the entry instead of comparing the whole list, because one change may lead to
    // further reports when the column moves its children.
    EXPECT_NE(std::find(column.seen.begin(), column.seen.end(), "geometry 1 30 20"), column.seen.end());
    column.seen.clear();
    a->setVisible(false);
    EXPECT_NE(std::find(column.seen.begin(), column.seen.end(), "visibility"), column.seen.end());
    EXPECT_EQ(b->y(), 0);
}

TEST(ZuGraphicsSceneIndex, HitRules)
{
    ZuGraphicsScene scene;
    ZuGraphicsItem* parent = new ZuGraphicsItem(nullptr, &scene);
    parent->setGeometry(ZuRealRect(0, 0, 50, 50));
    ZuGraphicsItem* outside = new ZuGraphicsItem(parent);
    // Lies wholly outside its parent's 50 by 50 rectangle, to show that a child can be hit there
    // as long as the parent does not clip.
    outside->setGeometry(ZuRealRect(60, 0, 10, 10));
    ZuGraphicsItem* first = new ZuGraphicsItem(parent);
    first->setGeometry(ZuRealRect(0, 0, 20, 20));
    ZuGraphicsItem* second = new ZuGraphicsItem(parent);
    second->setGeometry(ZuRealRect(0, 0, 20, 20));
    ZuItemList at = scene.itemsAtPoint(ZuIntPoint(5, 5));
    ASSERT_EQ(at.count(), 3);
    EXPECT_EQ(at.at(0), second); // equal z: the later sibling first
    EXPECT_EQ(at.at(1), first);
    EXPECT_EQ(at.at(2), parent);
    // Clearing this flag makes the next query compute its answer afresh instead of reusing the
    // earlier hit list. It is repeated before each later query for that reason.
    scene.setSceneFlag(ZuGraphicsScene::ItemsAtPointCached, false);
    EXPECT_EQ(scene.itemsAtPoint(ZuIntPoint(65, 5)).count(), 1);
    parent->setItemFlags(ZuGraphicsItem::ItemClipsChildren, true);
    scene.setSceneFlag(ZuGraphicsScene::ItemsAtPointCached, false);
    EXPECT_EQ(scene.itemsAtPoint(ZuIntPoint(65, 5)).count(), 0);

    ZuGraphicsItem* rotated = new ZuGraphicsItem(nullptr, &scene);
    rotated->setGeometry(ZuRealRect(200, 200, 20, 20));
    // Sine and cosine of 45 degrees. The item turns about its top left corner at 200, 200, so the
    // square becomes a diamond that reaches about 14 to either side and 28 down.
    const double c = std::sqrt(0.5), s = std::sqrt(0.5);
    rotated->setTransform(ZuTransform(c, s, 0, -s, c, 0, 0, 0, 1));
    scene.setSceneFlag(ZuGraphicsScene::ItemsAtPointCached, false);
    // Ten below the corner maps back to about 7, 7 in the item, well inside its 20 by 20.
    EXPECT_TRUE(scene.itemsAtPoint(ZuIntPoint(200, 210)).contains(rotated));
    scene.setSceneFlag(ZuGraphicsScene::ItemsAtPointCached, false);
    // An offset of 13, 1 maps back to about 9.9, -8.5, which is outside. The point does lie in the
    // diamond's bounding box, so testing the box alone would wrongly report a hit.
    EXPECT_FALSE(scene.itemsAtPoint(ZuIntPoint(213, 201)).contains(rotated)); // outside the rotated square

    parent->setVisible(false);
    scene.setSceneFlag(ZuGraphicsScene::ItemsAtPointCached, false);
    // Hiding the parent takes its whole subtree out of the hits, though the children were not
    // hidden themselves.
    EXPECT_EQ(scene.itemsAtPoint(ZuIntPoint(5, 5)).count(), 0);
    // Paint order runs from back to front: a parent before its children, an earlier sibling before
    // a later one. It is the reverse of the hit order checked above.
    EXPECT_TRUE(zuLessInPaintOrder(parent, first));
    EXPECT_TRUE(zuLessInPaintOrder(first, second));
    EXPECT_FALSE(zuLessInPaintOrder(second, parent));
}

TEST(ZuGraphicsSceneIndex, TheGridAnswersAsTheWalkDoes)
{
    ZuGraphicsScene scene;
    ZuGraphicsItem* root = new ZuGraphicsItem(nullptr, &scene);
    root->setGeometry(ZuRealRect(0, 0, 640, 480));
    std::vector<ZuGraphicsItem*> all;
    for (int i = 0; i < 600; ++i)
    {
        // Every fifth item hangs from the root and the next four each from the one before, giving
        // chains five deep. Offsets add up along a chain, so many items lie far outside their
        // parents.
        ZuGraphicsItem* parent = i % 5 == 0 || all.empty() ? root : all.back();
        ZuGraphicsItem* item = new ZuGraphicsItem(parent);
        item->setGeometry(ZuRealRect((i * 37) % 600 - (parent == root ? 0 : parent->x()) * 0, (i * 53) % 440, 10 + i % 30, 10 + i % 20));
        // Only three z values for 600 items, so ties as well as reversals of the insertion order
        // occur. The steps of 17 and 23 below share no factor with 5 and so reach every depth of a
        // chain.
        item->setZOrder(i % 3);
        if (i % 17 == 0)
            item->setVisible(false);
        if (i % 23 == 0)
            item->setItemFlags(ZuGraphicsItem::ItemClipsChildren, true);
        all.push_back(item);
    }
    // The cast gives access to the grid state and to the base class version of the query, which
    // the comparison below needs.
    auto* index = static_cast<ZuGraphicsSceneLinearIndex*>(scene.index());
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 11)
        {
            ZuItemList fast, walk;
            index->itemsAtPoint(fast, ZuRealPoint(x, y), 1, 1, nullptr);
            // Naming the base class bypasses the virtual call and runs its plain walk on the same
            // index. That is the reference: the grid has to return the same items in the same
            // order.
            index->ZuGraphicsSceneIndex::itemsAtPoint(walk, ZuRealPoint(x, y), 1, 1, nullptr);
            ASSERT_EQ(fast.count(), walk.count()) << x << "," << y;
            for (int i = 0; i < fast.count(); ++i)
                ASSERT_EQ(fast.at(i), walk.at(i)) << x << "," << y;
        }
    EXPECT_TRUE(index->isGridValid());
    // A move by a single pixel must already invalidate the grid, since an item may cross into
    // another cell and would then be missed.
    all[3]->setX(all[3]->x() + 1);
    EXPECT_FALSE(index->isGridValid());
}
