// The render-process delegate and the browser side's message delegate: focus reports sent only on a change of
// the page's own state and merged per page, replies handed to the bridge without hiding them from other
// delegates, the menu items kept until the first page context goes, and the browser-side data request's checks.
#include "browsermessagedispatcher.h"
#include "commandutil.h"
#include "fakev8/fakev8.h"
#include "hostglobals.h"
#include "mergednotice.h"
#include "msghandlerregistry.h"
#include "talvo_renderdelegate.h"
#include "include/cef_task.h"
#include "include/cef_testing.h"
#include "talvotest/wait.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <mutex>

namespace
{
std::vector<int> g_moves;
void moveHandler(MsgHandlerArgs* args, void*)
{
    g_moves.push_back(args->args ? args->args->GetInt(0) : -1);
}

CefRefPtr<CefProcessMessage> message(const char* name, int items, int module)
{
    CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create(name);
    for (int i = 0; i < items; ++i)
        m->GetArgumentList()->SetInt(i, i == 0 ? module : 0);
    if (items == 6)
    {
        CefRefPtr<CefListValue> args = CefListValue::Create();
        args->SetInt(0, 42);
        m->GetArgumentList()->SetList(5, args);
    }
    return m;
}
} // namespace

namespace
{
// A page's browser on the renderer side: the editable states it sent the browser side (the delegate sends from
// the renderer thread, the test reads them from its own).
class FocusBrowser : public fakev8::Browser
{
public:
    explicit FocusBrowser(int id) : fakev8::Browser(id) {}
    bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (target == PID_BROWSER && message->GetName().ToString() == "ClientRenderer.FocusedNodeChanged")
            m_editable.push_back(message->GetArgumentList()->GetBool(0));
        return true;
    }
    std::vector<bool> editable()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_editable;
    }

private:
    std::mutex m_lock;
    std::vector<bool> m_editable;
};

// Runs `fn` on the renderer thread, where CEF calls the delegate, and returns once it ran.
void onRenderer(std::function<void()> fn)
{
    ASSERT_TRUE(CefPostTask(TID_RENDERER, CefCreateClosureTask(fn)));
    ASSERT_TRUE(CefTestFlushThread(TID_RENDERER));
}
} // namespace

TEST(RenderDelegate, ReportsEachPagesEditabilityMergedAndOnlyWhenItChanges)
{
    CefRefPtr<CefTalvoRenderDelegate> d(new CefTalvoRenderDelegate);
    CefRefPtr<FocusBrowser> pages[] = {new FocusBrowser(3), new FocusBrowser(4)};
    CefRefPtr<CefDOMNode> field(new CefDOMNode("INPUT", true)), text(new CefDOMNode("P", false));
    // Each page's state is its own, and the browser side starts with "not editable": only a change is sent, and
    // a page's first change goes at once. (page, node, what each page has sent so far)
    struct Step
    {
        int page;
        CefRefPtr<CefDOMNode> node;
        std::vector<bool> sent[2];
    } steps[] = {
        {0, text, {{}, {}}},
        {0, field, {{true}, {}}},
        {1, text, {{true}, {}}}, // the other page's field is no change of this page's
        {1, nullptr, {{true}, {}}},
        {1, field, {{true}, {true}}},
    };
    for (size_t i = 0; i < sizeof steps / sizeof *steps; ++i)
    {
        const Step& s = steps[i];
        onRenderer([&] { d->onFocusedNodeChanged(nullptr, pages[s.page].get(), nullptr, s.node); });
        EXPECT_EQ(pages[0]->editable(), s.sent[0]) << "step " << i;
        EXPECT_EQ(pages[1]->editable(), s.sent[1]) << "step " << i;
    }

    // A page that moves its focus in a loop: its changes merge, at most one goes an interval, and the newest
    // reaches the browser side once the page stops.
    const ULONGLONG start = GetTickCount64();
    onRenderer([&] {
        for (int i = 0; i < 20000; ++i)
            d->onFocusedNodeChanged(nullptr, pages[0].get(), nullptr, i % 2 ? field : text);
        d->onFocusedNodeChanged(nullptr, pages[0].get(), nullptr, text);
    });
    ASSERT_TRUE(talvotest::waitUntil([&] { return pages[0]->editable().back() == false; },
                                     "the loop's last state"));
    const size_t intervals = (size_t)((GetTickCount64() - start) / MergedNotice<bool>::kIntervalMs);
    EXPECT_LE(pages[0]->editable().size(), 3 + intervals) << "the loop's changes crossed one by one";
    EXPECT_EQ(pages[1]->editable(), std::vector<bool>{true});

    CefRefPtr<fakev8::Browser> b(new fakev8::Browser(3));
    EXPECT_FALSE(d->onProcessMessageReceived(nullptr, b.get(), PID_BROWSER, message("dataRequst2RenderMessage", 4, 1)))
        << "other delegates still see the reply";
}

TEST(RenderDelegate, MenuItemsGoWithTheFirstPageContext)
{
    CefRefPtr<CefTalvoRenderDelegate> d(new CefTalvoRenderDelegate);
    CefRefPtr<fakev8::Browser> b(new fakev8::Browser(3));
    CefRefPtr<CefV8Context> first = fakev8::page(b.get()), second = fakev8::page(b.get());
    d->onContextCreated(nullptr, b.get(), nullptr, first.get());
    d->onContextCreated(nullptr, b.get(), nullptr, second.get());
    EXPECT_TRUE(first->GetGlobal()->GetValue("dataRequest")->IsFunction());
    EXPECT_TRUE(second->GetGlobal()->GetValue("dataRequest")->IsFunction());
    // Another page's items stay when this page's go.
    CefRefPtr<fakev8::Browser> other(new fakev8::Browser(4));
    d->onContextCreated(nullptr, other.get(), nullptr, fakev8::page(other.get()).get());
    g_menuItemTable.set(3, 1, MenuItemRecord{});
    g_menuItemTable.set(4, 1, MenuItemRecord{});
    d->onContextReleased(nullptr, b.get(), nullptr, second.get());
    EXPECT_EQ(g_menuItemTable.snapshot(3).size(), 1u);
    d->onContextReleased(nullptr, b.get(), nullptr, first.get());
    EXPECT_TRUE(g_menuItemTable.snapshot(3).empty());
    EXPECT_EQ(g_menuItemTable.snapshot(4).size(), 1u);
    g_menuItemTable.clear(4);
}

TEST(BrowserMessageDispatcher, HandlesTheDataRequestNamesExactly)
{
    MsgHandlerRegistry::getInstance()->clear(true);
    CefRefPtr<BrowserMessageDispatcher> d(new BrowserMessageDispatcher);
    CefRefPtr<fakev8::Browser> b(new fakev8::Browser(3));
    struct Case
    {
        const char* name;
        int items;
        int module;
        bool handled;
        bool direct; // what the browser-side data request itself answers
    } cases[] = {
        {"ClientRenderer.FocusedNodeChanged", 1, 0, false, false},
        {"extMessage2BrowserMessage", 0, 0, true, false},
        {"DataRequst2BrowserMessage", 6, 3, false, true},
        {"dataRequst2BrowserMessage", 6, 3, true, true},   // another module: handled, nothing done
        {"dataRequst2BrowserMessage", 5, 3, true, false},  // not six items
        {"dataRequst2BrowserMessage", 6, 0, true, false},  // module below 1
        {"dataRequst2BrowserMessage", 6, 200, true, false}, // no move handler registered
    };
    for (auto& c : cases)
    {
        EXPECT_EQ(d->dispatch(9, b.get(), message(c.name, c.items, c.module)), c.handled) << c.name;
        EXPECT_EQ(commandutil::onDataRequest2Browser(b.get(), message(c.name, c.items, c.module)), c.direct)
            << c.name << " " << c.items << " " << c.module;
    }
    ASSERT_TRUE(MsgHandlerRegistry::getInstance()->registerHandler(200, 10201, moveHandler, true));
    EXPECT_TRUE(commandutil::onDataRequest2Browser(b.get(), message("dataRequst2BrowserMessage", 6, 200)));
    EXPECT_EQ(g_moves, std::vector<int>{42});
    MsgHandlerRegistry::getInstance()->clear(true);
}
