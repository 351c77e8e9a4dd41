// The render-process delegate and the browser side's message delegate: focus reports sent only on a change,
// replies handed to the bridge without hiding them from other delegates, the menu items kept until the
// first page context goes, and the browser-side data request's checks.
#include "browsermessagedispatcher.h"
#include "commandutil.h"
#include "fakev8/fakev8.h"
#include "hostglobals.h"
#include "msghandlerregistry.h"
#include "talvo_renderdelegate.h"

#include <gtest/gtest.h>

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

TEST(RenderDelegate, ReportsEditabilityOnlyWhenItChanges)
{
    CefRefPtr<CefTalvoRenderDelegate> d(new CefTalvoRenderDelegate);
    CefRefPtr<fakev8::Browser> b(new fakev8::Browser(3));
    CefRefPtr<CefDOMNode> field(new CefDOMNode("INPUT", true)), text(new CefDOMNode("P", false));
    struct Step
    {
        CefRefPtr<CefDOMNode> node;
        int sent; // messages sent so far
    } steps[] = {{text, 0}, {field, 1}, {field, 1}, {text, 2}, {nullptr, 2}, {field, 3}, {nullptr, 4}};
    for (auto& s : steps)
    {
        d->onFocusedNodeChanged(nullptr, b.get(), nullptr, s.node);
        ASSERT_EQ(b->sent.size(), static_cast<size_t>(s.sent));
    }
    const bool expected[] = {true, false, true, false};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(b->sent[i]->GetName().ToString(), "ClientRenderer.FocusedNodeChanged");
        EXPECT_EQ(b->sent[i]->GetArgumentList()->GetBool(0), expected[i]);
    }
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
