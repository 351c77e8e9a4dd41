// Signals emitted over a snapshot of their slots, and dispatch of events by their exact class.

#include "zueventsignaldispatch.h"
#include "zukeyevents.h"
#include "zumouseevents.h"
#include "zusignal.h"
#include "zuwidgetevents.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Shared by all tests in this program and filled by calls and destructors alike, in the order they
// happen. A test must clear it before the part it compares, because receivers destroyed earlier
// have left entries.
std::vector<std::string> g_log;

// A receiver that records its calls and may act during one.
class Recorder : public ZuSignalReceiver
{
public:
    explicit Recorder(std::string name) : m_name(std::move(name)) {}
    // Logging the destruction shows where in an emission a receiver died, as in "A", "~C", "B".
    ~Recorder() override { g_log.push_back("~" + m_name); }

    void hit()
    {
        g_log.push_back(m_name);
        if (m_action)
        {
            // Runs a copy, because the action may reset m_action or delete this recorder, and
            // either would destroy the function object while it is executing. For the same reason
            // no member is touched after the call.
            auto action = m_action;
            action();
        }
    }
    void onEvent(ZuRttiObject* sender, ZuEvent* event)
    {
        // The mark shows the event's state on arrival, before this handler accepts it. A "+"
        // therefore means that an earlier handler had already accepted the event.
        g_log.push_back(m_name + (sender ? "(sender)" : "") + (event->isAccepted() ? "+" : "-"));
        if (m_accepts)
            event->accept();
    }

    std::string m_name;
    std::function<void()> m_action;
    bool m_accepts = false;
};

// An owner of a signal that may be destroyed by one of the signal's slots.
struct Owner
{
    ZuSignal signal;
};

// The pointers are raw so that a row can delete any of the objects in the middle of an emission.
// Whoever does so must set the pointer to null, since the destructor deletes whatever is left. The
// recorder d starts unconnected.
struct Fixture
{
    Owner* owner = new Owner();
    Recorder* a = new Recorder("A");
    Recorder* b = new Recorder("B");
    Recorder* c = new Recorder("C");
    Recorder* d = new Recorder("D");

    Fixture()
    {
        owner->signal.connect(a, &Recorder::hit);
        owner->signal.connect(b, &Recorder::hit);
        owner->signal.connect(c, &Recorder::hit);
    }
    ~Fixture()
    {
        delete owner;
        for (Recorder* r : {a, b, c, d})
            delete r;
    }
};

TEST(ZuSignal, EmissionOverASnapshot)
{
    struct Row
    {
        const char* what;
        std::function<void(Fixture&)> prepare;
        // The first list covers prepare and the first emission together, which is why "~B" can
        // come before "A". The second list covers only a second emission, and shows what the first
        // one changed for good.
        std::vector<std::string> first, second;
    } rows[] = {
        {"plain", [](Fixture&) {}, {"A", "B", "C"}, {"A", "B", "C"}},
        {"receiver dead before the emission",
         [](Fixture& f)
         {
             delete f.b;
             f.b = nullptr;
         },
         {"~B", "A", "C"},
         {"A", "C"}},
        {"a slot kills a later receiver",
         [](Fixture& f)
         {
             f.a->m_action = [&f]
             {
                 // C is already in the snapshot when A deletes it, yet it must be skipped: the
                 // emission has to check that a receiver is still alive just before calling it.
                 delete f.c;
                 f.c = nullptr;
                 f.a->m_action = nullptr;
             };
         },
         {"A", "~C", "B"},
         {"A", "B"}},
        {"a slot connects a new slot",
         [](Fixture& f)
         {
             f.a->m_action = [&f]
             {
                 f.owner->signal.connect(f.d, &Recorder::hit);
                 // Makes the action run once. Otherwise the second emission would connect D again,
                 // and later ones would call it several times.
                 f.a->m_action = nullptr;
             };
         },
         {"A", "B", "C"},
         {"A", "B", "C", "D"}},
        {"a slot disconnects the others",
         [](Fixture& f)
         {
             f.a->m_action = [&f]
             {
                 // Unlike deletion, disconnecting does not reach into a running emission: B and C
                 // are still alive and in the snapshot, so they run once more and are gone from
                 // the next one.
                 f.owner->signal.disconnectReceiver(f.b);
                 f.owner->signal.disconnectReceiver(f.c);
             };
         },
         {"A", "B", "C"},
         {"A"}},
        {"a slot deletes its own receiver",
         [](Fixture& f)
         {
             f.b->m_action = [&f]
             {
                 Recorder* self = f.b;
                 // Cleared before the delete so that the fixture's destructor does not delete B
                 // again. The lambda keeps running after its recorder is gone because hit() is
                 // executing a copy.
                 f.b = nullptr;
                 delete self;
             };
         },
         {"A", "B", "~B", "C"},
         {"A", "C"}},
        {"a slot deletes the signal's owner",
         [](Fixture& f)
         {
             f.a->m_action = [&f]
             {
                 // The signal dies with its owner while it is emitting. B and C must still be
                 // called, so the emission may use nothing but its own snapshot after a slot
                 // returns.
                 delete f.owner;
                 f.owner = nullptr;
             };
         },
         {"A", "B", "C"},
         {}},
        {"the same receiver and member connected twice run twice",
         [](Fixture& f) { f.owner->signal.connect(f.a, &Recorder::hit); },
         {"A", "B", "C", "A"},
         {"A", "B", "C", "A"}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        Fixture f;
        // Removes the destructor entries that the previous row's fixture left when it went out of
        // scope, after that row's last clear.
        g_log.clear();
        r.prepare(f);
        if (f.owner)
            f.owner->signal.emit();
        EXPECT_EQ(g_log, r.first);
        g_log.clear();
        if (f.owner)
            f.owner->signal.emit();
        EXPECT_EQ(g_log, r.second);
        g_log.clear();
    }
    g_log.clear();
}

TEST(ZuSignal, DeadSlotsAreDroppedAndListsShared)
{
    Recorder* a = new Recorder("A");
    Recorder* b = new Recorder("B");
    ZuSignal signal;
    signal.connect(a, &Recorder::hit);
    signal.connect(b, &Recorder::hit);
    EXPECT_EQ(signal.slotCount(), 2);
    delete a;
    EXPECT_EQ(signal.slotCount(), 2); // dropped at the next connection or emission
    signal.emit();
    EXPECT_EQ(signal.slotCount(), 1);

    // A copy shares the list until one of them changes it.
    ZuSignal copy(signal);
    EXPECT_EQ(copy.slotBlock(), signal.slotBlock());
    // With no dead slot to drop, emitting leaves the list alone, so the copy and the original
    // still share one block.
    signal.emit();
    EXPECT_EQ(copy.slotBlock(), signal.slotBlock());
    copy.disconnectReceiver(b);
    EXPECT_NE(copy.slotBlock(), signal.slotBlock());
    EXPECT_EQ(copy.slotCount(), 0);
    EXPECT_EQ(signal.slotCount(), 1);
    signal.disconnectAll();
    EXPECT_EQ(signal.slotCount(), 0);
    delete b;
    g_log.clear();

    // Slots compare by receiver and member.
    Recorder r("R");
    const ZuMemberSlot<Recorder, void (Recorder::*)()> one(&r, &Recorder::hit);
    const ZuMemberSlot<Recorder, void (Recorder::*)()> same(&r, &Recorder::hit);
    const ZuMemberSlot<Recorder, void (Recorder::*)(ZuRttiObject*, ZuEvent*)> other(&r, &Recorder::onEvent);
    EXPECT_TRUE(one.equals(&same));
    EXPECT_FALSE(one.equals(&other));
    Recorder s("S");
    // Makes a new slot with the same member and another receiver. The caller owns it and deletes
    // it below.
    ZuSlot* rebound = one.rebind(&s);
    EXPECT_EQ(rebound->receiver(), &s);
    EXPECT_FALSE(rebound->equals(&one));
    delete rebound;
    g_log.clear();
}

TEST(ZuEventSignalDispatch, ExactClassOnlyAndEveryHandlerRuns)
{
    ZuEventSignalDispatch* dispatch =
        static_cast<ZuEventSignalDispatch*>(ZuEventSignalDispatch::staticRttiClass()->newObject());
    ASSERT_NE(dispatch, nullptr);
    Recorder first("first"), second("second"), keys("keys");
    first.m_accepts = true;
    // Connected to the parent class on purpose. If dispatch also looked at parents, the mouse-down
    // event would reach this handler, and the click below would log "first" twice.
    dispatch->connect(ZuMouseEvent::staticRttiClass(), &first, &Recorder::onEvent);
    dispatch->connect(ZuMouseClickedEvent::staticRttiClass(), &first, &Recorder::onEvent);
    dispatch->connect(ZuMouseClickedEvent::staticRttiClass(), &second, &Recorder::onEvent);
    dispatch->connect(ZuKeyDownEvent::staticRttiClass(), &keys, &Recorder::onEvent);

    // A class below a connected one reaches nothing.
    g_log.clear();
    ZuMouseDownEvent down;
    EXPECT_FALSE(dispatch->dispatch(dispatch, &down));
    EXPECT_TRUE(g_log.empty());
    EXPECT_FALSE(down.isAccepted());

    // Acceptance does not stop the emission; the result is the accepted bit.
    ZuMouseClickedEvent click;
    EXPECT_TRUE(dispatch->dispatch(dispatch, &click));
    EXPECT_EQ(g_log, (std::vector<std::string>{"first(sender)-", "second(sender)+"}));

    g_log.clear();
    ZuKeyDownEvent key;
    EXPECT_FALSE(dispatch->dispatch(nullptr, &key));
    EXPECT_EQ(g_log, (std::vector<std::string>{"keys-"}));

    // A handler may delete the dispatch (its widget) during the dispatch.
    static ZuEventSignalDispatch* s_dying = nullptr;
    s_dying = dispatch;
    Recorder killer("killer");
    killer.m_action = [] { delete s_dying; };
    // Adapts hit(), which takes no arguments, to the signature of an event handler. It touches
    // only its target and the event after hit() returns, as the dispatch is deleted by then.
    struct Bridge : ZuSignalReceiver
    {
        Recorder* target;
        void call(ZuRttiObject*, ZuEvent* event)
        {
            target->hit();
            event->accept();
        }
    } bridge;
    bridge.target = &killer;
    dispatch->connect(ZuCheckBoxEvent::staticRttiClass(), &bridge, &Bridge::call);
    dispatch->connect(ZuCheckBoxEvent::staticRttiClass(), &second, &Recorder::onEvent);
    g_log.clear();
    ZuCheckBoxEvent check;
    // The killer deletes the dispatch first, then the second handler still runs and sees the event
    // accepted. The result has to come from the event, which outlives the dispatch. Nothing
    // deletes the dispatch afterwards.
    EXPECT_TRUE(dispatch->dispatch(nullptr, &check));
    EXPECT_EQ(g_log, (std::vector<std::string>{"killer", "second+"}));
    g_log.clear();
}

} // namespace
