// Object lifetime: guarded pointers, the tree of objects, the pointer watch, deleteLater and dynamic
// properties.

#include "zudeferreddeletequeue.h"
#include "zuguardedptr.h"
#include "zupropertytable.h"
#include "zurtti.h"
#include "zutestpump.h"
#include "zutreeobject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_log;

// A tree object with a name that records its destruction.
class Node : public ZuTreeObject, public ZuRttiObject
{
public:
    explicit Node(const char* name, ZuTreeObject* parent = nullptr) : ZuTreeObject(parent), m_name(name) {}
    ~Node() override
    {
        g_log.push_back(m_name + (parent() ? " (with parent)" : ""));
        if (m_onDestroy)
            m_onDestroy();
    }
    std::string m_name;
    void (*m_onDestroy)() = nullptr;
};

TEST(ZuGuardedPtr, ReadsNullOnceTheObjectIsGone)
{
    Node* object = new Node("guarded");
    ZuGuardedPtr<Node> p(object);
    ZuGuardedPtr<ZuRttiObject> base(object);
    ZuGuardedPtr<Node> copy(p);
    EXPECT_EQ(p.get(), object);
    EXPECT_EQ(base.get(), static_cast<ZuRttiObject*>(object)); // taken on the second base, adjusted back
    EXPECT_TRUE(copy.isValid());

    delete object;
    EXPECT_EQ(p.get(), nullptr);
    EXPECT_EQ(base.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    // Copying a pointer whose object is gone gives a null pointer.
    ZuGuardedPtr<Node> late(p);
    EXPECT_TRUE(late.isNull());
    ZuGuardedPtr<Node> assigned;
    assigned = p;
    EXPECT_TRUE(assigned.isNull());

    // Another object, possibly at the same address, gets a fresh guard.
    Node* next = new Node("next");
    ZuGuardedPtr<Node> fresh(next);
    EXPECT_EQ(fresh.get(), next);
    EXPECT_EQ(p.get(), nullptr);
    delete next;
    EXPECT_EQ(fresh.get(), nullptr);

    ZuGuardedPtr<Node> self(new Node("self"));
    self = self;
    EXPECT_TRUE(self.isValid());
    delete self.get();
    g_log.clear();
}

TEST(ZuTreeObject, ParentDeletesChildrenInOrder)
{
    g_log.clear();
    Node* root = new Node("root");
    Node* a = new Node("a", root);
    new Node("b", root);
    new Node("a1", a);
    ASSERT_EQ(root->children().count(), 2);
    EXPECT_EQ(root->children().at(0), a);
    EXPECT_EQ(a->parent(), root);

    // Re-parenting to the current parent appends nothing.
    a->setParent(root);
    EXPECT_EQ(root->children().count(), 2);
    a->setParent(a);
    EXPECT_EQ(a->parent(), root);

    delete root;
    // Each child dies with its parent pointer already cleared; grandchildren die with their own parent.
    EXPECT_EQ(g_log, (std::vector<std::string>{"root", "a", "a1", "b"}));

    // Re-parenting moves a child; deleting a child removes it from its parent.
    g_log.clear();
    Node p1("p1"), p2("p2");
    Node* c = new Node("c", &p1);
    c->setParent(&p2);
    EXPECT_EQ(p1.children().count(), 0);
    EXPECT_EQ(p2.children().count(), 1);
    delete c;
    EXPECT_EQ(p2.children().count(), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"c (with parent)"}));
    g_log.clear();
}

Node* g_victim = nullptr;

TEST(ZuTreeObject, WatchedPointerBecomesNull)
{
    Node* object = new Node("watched");
    Node* local = object;
    Node* other = object;
    zuWatchPointer(&local);
    zuWatchPointer(&other);
    zuUnwatchPointer(&other);
    // A callback destroys the object.
    g_victim = object;
    auto callback = [] { delete g_victim; };
    callback();
    EXPECT_EQ(local, nullptr);
    EXPECT_EQ(other, object); // unwatched: left alone (dangling, but never read)

    // An object that survives: unwatching leaves the variable as it is.
    Node survivor("survivor");
    Node* pointer = &survivor;
    zuWatchPointer(&pointer);
    zuUnwatchPointer(&pointer);
    EXPECT_EQ(pointer, &survivor);
    g_log.clear();
}

TEST(ZuDeferredDelete, DeletesOnTheNextTick)
{
    zuInitObjectServices();
    g_log.clear();
    Node* later = new Node("later");
    later->deleteLater();
    later->deleteLater(); // twice: deleted once
    ZuGuardedPtr<Node> watch(later);
    EXPECT_TRUE(watch.isValid()); // not before the tick
    ZuDeferredDeleteQueue* queue = ZuDeferredDeleteQueue::instance();
    EXPECT_TRUE(queue->isTimerActive());
    ASSERT_TRUE(zuPumpUntil([&] { return watch.isNull(); }));
    EXPECT_EQ(g_log, (std::vector<std::string>{"later"}));
    ASSERT_TRUE(zuPumpUntil([&] { return !queue->isTimerActive(); }));

    // Deleted directly before the tick: the tick skips it.
    g_log.clear();
    Node* direct = new Node("direct");
    direct->deleteLater();
    delete direct;
    // The tick finds nothing left to delete and stops the timer.
    ASSERT_TRUE(zuPumpUntil([&] { return !queue->isTimerActive(); }));
    EXPECT_EQ(g_log, (std::vector<std::string>{"direct"}));
    EXPECT_EQ(queue->pendingCount(), 0);
}

TEST(ZuDeferredDelete, QueuedWhileATickRunsDiesOnALaterTick)
{
    g_log.clear();
    static Node* s_second = nullptr;
    s_second = new Node("second");
    Node* first = new Node("first");
    first->m_onDestroy = [] { s_second->deleteLater(); };
    ZuGuardedPtr<Node> firstWatch(first), secondWatch(s_second);
    first->deleteLater();
    ZuDeferredDeleteQueue* queue = ZuDeferredDeleteQueue::instance();
    ASSERT_TRUE(zuPumpUntil([&] { return firstWatch.isNull(); }));
    // The second object waits for the next tick, and the timer stays on for it.
    EXPECT_TRUE(secondWatch.isValid());
    EXPECT_TRUE(queue->isTimerActive());
    EXPECT_EQ(queue->pendingCount(), 1);
    ASSERT_TRUE(zuPumpUntil([&] { return secondWatch.isNull(); }));
    EXPECT_EQ(g_log, (std::vector<std::string>{"first", "second"}));

    // flush deletes everything at once, without the message loop.
    Node* flushed = new Node("flushed");
    ZuGuardedPtr<Node> flushedWatch(flushed);
    flushed->deleteLater();
    zuFlushDeferredDeletes();
    EXPECT_TRUE(flushedWatch.isNull());
    EXPECT_FALSE(queue->isTimerActive());
    g_log.clear();
}

// An object with one declared property ("opacity") and its own map for any other name.
class Faded : public ZuRttiObject
{
public:
    void setOpacity(double opacity) { m_opacity = opacity; }
    double opacity() const { return m_opacity; }
    void setFlash(int32_t flash) { m_flash = flash; }
    int32_t flash() const { return m_flash; }

    double m_opacity = 1.0;
    int32_t m_flash = 0;
    ZuSharedMap<ZuString, ZuVariant> m_own;
};

TEST(ZuPropertyTable, RoutesNamesToAccessorsOrTheObjectsOwnMap)
{
    ZuPropertyTable table;
    EXPECT_TRUE(table.registerProperty(
        ZuString("opacity"), ZuRealPropertyAccessor::forMembers(&Faded::setOpacity, &Faded::opacity)));
    table.registerProperty(ZuString("flash"),
                           ZuIntPropertyAccessor::forMembers(&Faded::setFlash, &Faded::flash));
    EXPECT_TRUE(table.contains(ZuString("opacity")));

    Faded item;
    const ZuString opacity("opacity"), flash("flash"), note("note");
    EXPECT_TRUE(ZuPropertyTable::hasProperty(&table, item.m_own, opacity));
    EXPECT_FALSE(ZuPropertyTable::hasProperty(&table, item.m_own, note));

    // Declared names convert the value and reach the accessor.
    ZuPropertyTable::setProperty(&table, item.m_own, &item, opacity, ZuVariant(1));
    EXPECT_EQ(item.m_opacity, 1.0);
    ZuPropertyTable::setProperty(&table, item.m_own, &item, opacity, ZuVariant(0.25f));
    EXPECT_EQ(item.m_opacity, 0.25);
    EXPECT_EQ(ZuPropertyTable::property(&table, item.m_own, &item, opacity).getDouble(), 0.25);
    ZuPropertyTable::setProperty(&table, item.m_own, &item, flash, ZuVariant(2.9));
    EXPECT_EQ(item.m_flash, 2);
    EXPECT_EQ(ZuPropertyTable::property(&table, item.m_own, &item, flash).getInt(), 2);
    EXPECT_EQ(item.m_own.size(), 0);

    // Any other name is kept in the object's own map.
    ZuPropertyTable::setProperty(&table, item.m_own, &item, note, ZuVariant(ZuString("hello")));
    EXPECT_TRUE(ZuPropertyTable::hasProperty(&table, item.m_own, note));
    EXPECT_TRUE(ZuPropertyTable::property(&table, item.m_own, &item, note).getString() == L"hello");
    ZuPropertyTable::setProperty(&table, item.m_own, &item, note, ZuVariant(5));
    EXPECT_EQ(ZuPropertyTable::property(&table, item.m_own, &item, note).getInt(), 5);
    EXPECT_TRUE(ZuPropertyTable::property(&table, item.m_own, &item, ZuString("unknown")).isNull());

    // A value that does not convert passes on as the conversion gives it.
    ZuPropertyTable::setProperty(&table, item.m_own, &item, opacity, ZuVariant(ZuIntPoint(1, 1)));
    EXPECT_EQ(item.m_opacity, 0.0);
}

} // namespace
