// The handler registry and the event-listener registry: register, call, post, clear, fire per event id, and
// all of it from several threads at once.
#include "include/cef_task.h"
#include "msgdispatcher.h"
#include "msghandlerregistry.h"
#include "eventconversion.h"
#include "fakev8/fakev8.h"
#include "include/cef_testing.h"
#include "jsbridge.h"

#include "talvotest/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Written by handler() on whatever thread runs it and read by the test thread, hence atomic. -99
// marks a call without a worker; the tests expect 0 and -1 as real worker indices, so the mark has
// to differ from both.
std::atomic<int> g_calls{0};
std::atomic<int> g_lastWorker{-99};
std::atomic<DWORD> g_lastThread{0};

// Serves direct and posted calls alike: a posted call brings its worker as context, a direct one
// brings null. The answer is twice the first argument, so 21 comes back as 42, and a record
// without an argument list gets -1.
void handler(MsgHandlerArgs* args, void* context)
{
    ++g_calls;
    g_lastThread = GetCurrentThreadId();
    g_lastWorker = context ? static_cast<MsgWorkerThread*>(context)->index() : -99;
    if (args)
    {
        args->result = CefListValue::Create();
        args->result->SetInt(0, args->args ? args->args->GetInt(0) * 2 : -1);
    }
}

// Does nothing; the tests only need an address that differs from handler, to see which of the two
// a key holds.
void handler2(MsgHandlerArgs*, void*) {}

// Counts from the last time a test set g_calls to 0, direct calls included. More calls than n also
// satisfy it.
bool waitCalls(int n)
{
    return talvotest::waitUntil([n] { return g_calls.load() >= n; }, "the handler calls");
}

// The caller owns the new record until post() answers 0. After -1 the record is still the caller's
// and has to be deleted, as the tests below do.
MsgHandlerArgs* argsWith(int value)
{
    MsgHandlerArgs* a = new MsgHandlerArgs;
    a->args = CefListValue::Create();
    a->args->SetInt(0, value);
    return a;
}
} // namespace

TEST(MsgHandlerRegistry, RegistersOneHandlerPerKeyAndInvokesItOnTheCallersThread)
{
    CefRefPtr<MsgHandlerRegistry> r(new MsgHandlerRegistry);
    // A null handler is refused and does not take the key: the next line registers the same key
    // successfully.
    EXPECT_FALSE(r->registerHandler(1, 10100, nullptr, true));
    EXPECT_TRUE(r->registerHandler(1, 10100, handler, true));
    EXPECT_FALSE(r->registerHandler(1, 10100, handler2, true)) << "a taken key keeps its handler";
    EXPECT_TRUE(r->registerHandler(200, 10201, handler2, false));
    EXPECT_EQ(r->findHandler(1, 10100), handler);
    EXPECT_EQ(r->findHandler(200, 10201), handler2);
    EXPECT_EQ(r->findHandler(1, 10101), nullptr);

    g_calls = 0;
    MsgHandlerArgs args;
    args.args = CefListValue::Create();
    args.args->SetInt(0, 21);
    EXPECT_EQ(r->invoke(1, 10100, &args), 0);
    // invoke() has run the handler by the time it returns, so the thread, the worker and the
    // result can be checked without waiting.
    EXPECT_EQ(g_lastThread.load(), GetCurrentThreadId());
    EXPECT_EQ(g_lastWorker.load(), -99) << "a direct call gets 0 as its second word";
    ASSERT_TRUE(args.result);
    EXPECT_EQ(args.result->GetInt(0), 42);

    MsgHandlerArgs none;
    EXPECT_EQ(r->invoke(3, 10100, &none), -1);
    EXPECT_FALSE(none.result) << "no handler: the result stays null";

    // Clearing frees the keys as well: lookup gives null, invoke gives -1, and the same key can be
    // registered anew. args still holds the result of the earlier call here, so only the return
    // value says that nothing ran.
    r->clear(true);
    EXPECT_EQ(r->findHandler(1, 10100), nullptr);
    EXPECT_EQ(r->invoke(1, 10100, &args), -1);
    EXPECT_TRUE(r->registerHandler(1, 10100, handler, true));
}

TEST(MsgHandlerRegistry, PostsToThePoolOrAThreadOfItsOwn)
{
    CefRefPtr<MsgHandlerRegistry> r(new MsgHandlerRegistry);
    r->registerHandler(1, 10100, handler, true);
    g_calls = 0;
    MsgHandlerArgs* none = argsWith(1);
    EXPECT_EQ(r->post(2, 10100, none, 0, 0), -1) << "no handler";
    delete none;

    // Accepted, so the record is no longer the test's to delete. This call runs on the worker with
    // index 0, not on the posting thread.
    EXPECT_EQ(r->post(1, 10100, argsWith(1), 1, 0), 0);
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(g_lastWorker.load(), 0);
    EXPECT_NE(g_lastThread.load(), GetCurrentThreadId());

    // Taken before the post, so that the measured time covers the whole delay of 100. The unsigned
    // subtraction below stays right even if the tick count wraps in between.
    DWORD posted = GetTickCount();
    EXPECT_EQ(r->post(1, 10100, argsWith(2), 2, 100), 0);
    // The twin differs from the waiting call in its value (3 against 2), its mode and its delay,
    // and shares only the two ids; it is refused all the same, so those differences do not make a
    // call distinct. The delay of 100 keeps the first call waiting long enough for the twin to
    // meet it.
    MsgHandlerArgs* twin = argsWith(3);
    EXPECT_EQ(r->post(1, 10100, twin, 0, 0), -1)
        << "refused while the equal call waits; the caller keeps its record";
    delete twin;
    ASSERT_TRUE(waitCalls(2));
    EXPECT_EQ(g_lastWorker.load(), -1) << "mode 2 runs on a worker of its own";
    EXPECT_GE(GetTickCount() - posted, 100u);

    // The handler is still registered afterwards, yet post() answers -1 and leaves the record with
    // the caller. The second release at the end checks that releasing twice does no harm.
    r->releaseDispatcher();
    MsgHandlerArgs* late = argsWith(4);
    EXPECT_EQ(r->post(1, 10100, late, 0, 0), -1) << "no dispatcher any more";
    delete late;
    r->releaseDispatcher();
}

TEST(MsgHandlerRegistry, ManyThreadsRegisterCallAndPostAtOnce)
{
    CefRefPtr<MsgHandlerRegistry> r(new MsgHandlerRegistry);
    g_calls = 0;
    std::vector<std::thread> threads;
    std::atomic<int> invoked{0}, posted{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 20; ++i)
                {
                    // Each thread uses its own first id and each step its own second id, which
                    // makes 4 * 20 = 80 distinct keys. No registration finds its key taken and no
                    // post meets an equal waiting call, so every one of them has to succeed.
                    r->registerHandler(t, i, handler, true);
                    MsgHandlerArgs a;
                    if (r->invoke(t, i, &a) == 0)
                        ++invoked;
                    MsgHandlerArgs* p = new MsgHandlerArgs;
                    if (r->post(t, i, p, 0, 0) == 0)
                        ++posted;
                    else
                        delete p;
                }
            });
    // The threads use the counters and the registry through references to this test's locals, so
    // they must end before the totals are read.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(invoked.load(), 80);
    EXPECT_EQ(posted.load(), 80);
    // The 80 direct calls are already counted after the joins; the wait is for the 80 posted ones.
    EXPECT_TRUE(waitCalls(160)) << "two workers, one call each per 50 ms tick";
}

TEST(JsEventListenerRegistry, KeepsOneListenerPerBrowserContextAndEvent)
{
    CefRefPtr<JsEventListenerRegistry> l(new JsEventListenerRegistry);
    EXPECT_FALSE(l->hasListeners(1000));
    EXPECT_TRUE(l->add(1000, 7, 3));
    // Adding the same browser and context again still answers true, but the list keeps one
    // listener.
    EXPECT_TRUE(l->add(1000, 7, 3)); // the same context again
    ASSERT_EQ(l->listeners(1000).size(), 1u);
    // A sub-frame (context 5) of the same browser subscribing later gets its own listener: the main frame's
    // stays, and goes on getting its events once the sub-frame is released.
    EXPECT_TRUE(l->add(1000, 7, 5));
    // Listeners come back in the order they were added: context 3 first, then 5.
    auto v = l->listeners(1000);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].contextId, 3);
    EXPECT_EQ(v[1].contextId, 5);
    EXPECT_EQ(v[1].browserId, 7);
    EXPECT_EQ(v[1].state, 1);
    EXPECT_TRUE(l->add(1000, 8, 2));
    EXPECT_TRUE(l->add(2000, 7, 5));
    // Event 1000 now has (7, 3), (7, 5) and (8, 2); event 2000 has its own (7, 5).
    EXPECT_EQ(l->listeners(1000).size(), 3u);
    // Removal goes by context across all events: (7, 5) disappears from both 1000 and 2000,
    // leaving two listeners and none.
    l->removeByHandle(5);
    ASSERT_EQ(l->listeners(1000).size(), 2u);
    EXPECT_EQ(l->listeners(1000)[0].contextId, 3);
    EXPECT_TRUE(l->listeners(2000).empty());
    EXPECT_TRUE(l->hasListeners(2000)) << "the entry stays after its listeners are gone";
}

namespace
{
// A page callback that records the thread it ran on and the object it got.
struct Recorder : public CefV8Handler
{
    // Runs on the renderer thread. A call with any number of arguments other than one is recorded
    // as "?", so it fails the comparison in the test instead of going unnoticed.
    bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>&, CefString&) override
    {
        std::lock_guard<std::mutex> hold(lock);
        calls.push_back({GetCurrentThreadId(), arguments.size() == 1 ? fakev8::dump(arguments[0]) : "?"});
        return true;
    }
    std::mutex lock;
    std::vector<std::pair<DWORD, std::string>> calls;
    IMPLEMENT_REFCOUNTING(Recorder);
};

// The layout both events use: a single integer field, so a list with 1234 in slot 0 reaches the
// page as {cmd:i1234}.
const eventconv::Field kCommandField[] = {{"cmd", eventconv::Kind::Int, 'i', 0, 0, false, false, nullptr, 0}};
} // namespace

TEST(JsEventListenerRegistry, FirePostsOneDeliveryPerListenerToTheRendererThread)
{
    eventconv::registerLayout(1000, {kCommandField, 1});
    eventconv::registerLayout(2000, {kCommandField, 1});
    CefRefPtr<JsEventListenerRegistry> l(new JsEventListenerRegistry);
    CefRefPtr<Recorder> onDo(new Recorder), onFailure(new Recorder);
    // Pages and their callbacks are made on the renderer thread, where they live.
    CefRefPtr<CefV8Context> page7, page8;
    int c7 = 0, c8 = 0;
    // c7 and c8 are filled in by the lambda and used right after it, so the code relies on the
    // lambda having finished when onRenderer returns.
    fakev8::onRenderer([&] {
        page7 = fakev8::page(new fakev8::Browser(7));
        page8 = fakev8::page(new fakev8::Browser(8));
        // Each registration gets a record of its own, but all of them share the two recorders,
        // which therefore count deliveries over both pages.
        auto record = [&] {
            return new JsCallbackRecord{CefV8Value::CreateInt(0), CefV8Value::CreateFunction("ok", onDo.get()),
                                        CefV8Value::CreateFunction("failed", onFailure.get())};
        };
        c7 = JsBridge::getInstance()->addCallback(1000, page7, record());
        c8 = JsBridge::getInstance()->addCallback(1000, page8, record());
        JsBridge::getInstance()->addCallback(2000, page7, record());
    });
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetInt(0, 1234);
    EXPECT_FALSE(l->fire(1000, 0, list)) << "no entry";
    l->add(1000, 7, c7);
    l->add(1000, 8, c8);
    l->add(2000, 7, c7);
    // The second argument picks the callback: 0 the success one, 1 the failure one. Event 1000 has
    // two listeners and 2000 has one, which gives two calls in onDo and one in onFailure.
    EXPECT_TRUE(l->fire(1000, 0, list));
    EXPECT_TRUE(l->fire(2000, 1, list));
    // fire() only posts the deliveries; without this flush the recorders could be read before the
    // renderer thread has run them.
    ASSERT_TRUE(CefTestFlushThread(TID_RENDERER));
    ASSERT_EQ(onDo->calls.size(), 2u);
    ASSERT_EQ(onFailure->calls.size(), 1u);
    for (auto* calls : {&onDo->calls, &onFailure->calls})
        for (auto& c : *calls)
        {
            EXPECT_EQ(c.second, "{cmd:i1234}");
            EXPECT_NE(c.first, GetCurrentThreadId());
            EXPECT_EQ(c.first, onDo->calls[0].first) << "every delivery runs on the renderer thread";
        }
    fakev8::onRenderer([&] {
        JsBridge::getInstance()->onContextReleased(page7);
        JsBridge::getInstance()->onContextReleased(page8);
    });
    // With both contexts removed, the last fire has nobody to deliver to. The flush after it gives
    // a stray delivery the chance to show up, so an unchanged count of 2 means something.
    l->removeByHandle(c7);
    l->removeByHandle(c8);
    EXPECT_TRUE(l->fire(1000, 0, list)) << "an entry without listeners still answers true";
    ASSERT_TRUE(CefTestFlushThread(TID_RENDERER));
    EXPECT_EQ(onDo->calls.size(), 2u);
}

TEST(JsEventListenerRegistry, ManyThreadsAddRemoveAndFireAtOnce)
{
    CefRefPtr<JsEventListenerRegistry> l(new JsEventListenerRegistry);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 200; ++i)
                {
                    l->add(3000 + i % 5, t, i);
                    // Takes context i - 7 away from every browser, so the threads also remove each
                    // other's listeners. At i = 0 the handle is -7, which nobody added.
                    if (i % 7 == 0)
                        l->removeByHandle(i - 7);
                    l->fire(3000 + i % 5, 0, nullptr);
                    l->hasListeners(3000);
                }
            });
    for (auto& th : threads)
        th.join();
    // Which listeners remain depends on how the threads interleaved, so only the rule that must
    // hold in any case is checked: no pair appears twice under an event.
    for (int e = 3000; e < 3005; ++e)
    {
        auto v = l->listeners(e);
        for (size_t i = 0; i < v.size(); ++i)
            for (size_t j = i + 1; j < v.size(); ++j)
                EXPECT_FALSE(v[i].browserId == v[j].browserId && v[i].contextId == v[j].contextId)
                    << "one listener per (browser, context)";
    }
    // Lets the deliveries posted by the loops run before the test ends.
    EXPECT_TRUE(CefTestFlushThread(TID_RENDERER));
}

TEST(MsgHandlerRegistry, TheProcessRegistryOwnsItsListeners)
{
    // Every call gives the same registry and, through it, the same listener registry, so code in
    // different places registers and fires on one shared set.
    CefRefPtr<MsgHandlerRegistry> a = MsgHandlerRegistry::getInstance();
    EXPECT_EQ(a.get(), MsgHandlerRegistry::getInstance().get());
    EXPECT_EQ(a->getEventListeners().get(), MsgHandlerRegistry::getInstance()->getEventListeners().get());
    EXPECT_NE(a->getEventListeners().get(), nullptr);
}
