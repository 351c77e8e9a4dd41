// The page's own commands and the families of users, video, channels and chat, transfers and the inner media
// commands, run from a page's own script through the real bridge: the page calls dataRequest, the row's
// argument list reaches a recording handler under the command's id, the handler's canned result list comes
// back as the page's result object. Navigation reaches the page's browser; the full-window, window-position
// and time handlers; the subscriptions of the link and the test data.
#include "clientcommandrows.h"
#include "commandutil.h"
#include "fakev8/fakev8.h"
#include "hostglobals.h"
#include "innercommands.h"
#include "jsbridge.h"
#include "msghandlerregistry.h"
#include "pageorigin.h"
#include "pagetestsupport.h"
#include "talvo_renderdelegate.h"
#include "v8callargs.h"
#include "windowmgr.h"
#include "talvotest/wait.h"
#include "../../../talvohost/tests/logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The window-position handler sees the page's own values.
void windowPosHandler(MsgHandlerArgs* args, void*)
{
    // The cast is unchecked, so this handler may be registered only for a command whose arguments
    // arrive as a V8CallArgs. NavigationAndWindow registers it under id 200 for setwindowpos.
    V8CallArgs* call = static_cast<V8CallArgs*>(args);
    std::string seen = "200:" + std::to_string(call->values.size()) + " values";
    // Slot 1 holds the page's parameters object. With {x:3} the text gains ",x=3"; with no object
    // or no x member nothing is added. The slots are indexed without a size check, so the caller
    // must hand over at least three values; the test expects four.
    seen += call->values[1] && call->values[1]->GetValue("x") ? ",x=" + std::to_string(call->values[1]->GetValue("x")->GetIntValue()) : "";
    // Slot 2 is filled when the page passed onCallbackDo and null when it did not, which is how
    // the two setwindowpos rows differ.
    seen += call->values[2] ? ",do" : ",no do";
    seen += call->context ? ",context" : "";
    g_calls.push_back(seen);
}

// Builds its own result list instead of using a canned one, so the test can follow the string at
// index 0 into the page's time member.
void timeHandler(MsgHandlerArgs* args, void*)
{
    g_calls.push_back("1:" + printList(args->args));
    args->result = CefListValue::Create();
    args->result->SetString(0, "2026-12-15 01:02:03");
}

// The subscription requests run some time after the page's call has returned, so the test waits
// for them while the handler may still be appending. Every read during or after that wait takes
// this lock.
std::mutex g_postedLock;
std::vector<std::string> g_posted;
void postedHandler(MsgHandlerArgs* args, void*)
{
    // No result is set here: the page already has its answer by the time such a request runs.
    std::lock_guard<std::mutex> hold(g_postedLock);
    g_posted.push_back(printList(args->args));
}
size_t postedCount()
{
    // Takes the lock for each look, so the count can be polled as a wait condition without holding
    // up the handler between looks.
    std::lock_guard<std::mutex> hold(g_postedLock);
    return g_posted.size();
}

// A page's browser whose main frame records where it is sent.
class NavBrowser;
class NavFrame : public CefFrame
{
public:
    // The log is borrowed, not owned: it is a member of the NavBrowser that creates this frame, so
    // a frame reference kept beyond its browser must not be used to load anything.
    explicit NavFrame(std::vector<std::string>* log) : m_log(log) {}
    bool IsValid() override { return true; }
    bool IsMain() override { return true; }
    bool IsFocused() override { return true; }
    CefString GetName() override { return CefString(); }
    int64_t GetIdentifier() override { return 1; }
    CefRefPtr<CefFrame> GetParent() override { return nullptr; }
    CefString GetURL() override { return CefString(); }
    CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
    // Records the address as it arrives here, after the command has completed and normalised it,
    // so a test compares what the browser would be given and not what the page wrote.
    void LoadURL(const CefString& url) override { m_log->push_back("load " + url.ToString()); }
    void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
    CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
    IMPLEMENT_REFCOUNTING(NavFrame);

private:
    std::vector<std::string>* m_log;
};

class NavBrowser : public CefBrowser
{
public:
    // The frame gets a pointer to this browser's own log, so loads and back, forward and reload
    // land in one list in call order. The log is declared ahead of m_frame and is therefore
    // destroyed after the frame reference. The default id 7 must match the id SetUp gives origins
    // to.
    explicit NavBrowser(int id = 7) : m_frame(new NavFrame(&log)), m_id(id) {}
    CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
    bool CanGoBack() override { return false; }
    void GoBack() override { log.push_back("back"); }
    bool CanGoForward() override { return false; }
    void GoForward() override { log.push_back("forward"); }
    bool IsLoading() override { return false; }
    void Reload() override { log.push_back("reload"); }
    void ReloadIgnoreCache() override {}
    void StopLoad() override {}
    int GetIdentifier() override { return m_id; }
    // Identity is by object, not by id: two browsers made with the same id still count as
    // different.
    bool IsSame(CefRefPtr<CefBrowser> that) override { return that.get() == this; }
    bool IsPopup() override { return false; }
    bool HasDocument() override { return true; }
    CefRefPtr<CefFrame> GetMainFrame() override { return m_frame; }
    CefRefPtr<CefFrame> GetFocusedFrame() override { return m_frame; }
    size_t GetFrameCount() override { return 1; }
    // Reports success and drops the message, so nothing sent to another process through this
    // browser can be seen by a test.
    bool SendProcessMessage(CefProcessId, CefRefPtr<CefProcessMessage>) override { return true; }
    std::vector<std::string> log;
    IMPLEMENT_REFCOUNTING(NavBrowser);

private:
    CefRefPtr<NavFrame> m_frame;
    int m_id;
};

// Some transfer commands called without parameters raise a script exception instead of returning
// an error object; the text after "throw:" is the exception's. Compare talvo.transfer.send with
// talvo.transfer.createservice in the Transfers rows.
const char* kNullParams = "throw:NULL parameterval";
// The answer when a client command ends without a result list, either because no handler is
// registered for its id or because the handler left none.
const char* kInnerError = "{ret:i-1,errorstr:s\"inner error\"}";

// Gives each test a page in a recording browser with the bridge attached, and a recording handler
// behind every command id of the five families. A test then compares two things: what the handler
// was given and what the page got back.
class PageCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These globals outlive a test, so each one starts by resetting them; a g_leaveNoResult
        // left set by Transfers would otherwise turn later answers into inner errors.
        g_exitFlag = false;
        g_calls.clear();
        g_leaveNoResult = false;
        // Origins are kept by browser id, so this has to name the id NavBrowser takes by default,
        // and it has to agree with the address pageUrl gives.
        pageorigin::setBrowserOrigins(7, {L"http://127.0.0.1"});
        // Contexts are created, used and released inside onRenderer. The function has finished
        // when the call returns, which is why it may capture by reference and why the members it
        // sets can be used straight afterwards.
        fakev8::onRenderer([&] {
            browser = new NavBrowser;
            // pageUrl is virtual and is called from SetUp, not from a constructor, so a derived
            // fixture's address takes effect here.
            context = fakev8::page(browser.get(), pageUrl());
            JsBridge::getInstance()->onContextCreated(browser.get(), nullptr, context.get());
        });
        CefRefPtr<MsgHandlerRegistry> registry = MsgHandlerRegistry::getInstance();
        // Ids come from the same row tables the commands are defined in, so a new row gets a
        // recorder without a change here. It also means that a row expecting no call proves the
        // request was stopped before its handler, not that the handler was absent.
        for (const clientcommands::Family* family :
             {&clientcommands::kUserCommands, &clientcommands::kVideoCommands, &clientcommands::kChannelCommands,
              &clientcommands::kTransferCommands, &clientcommands::kInnerMediaCommands})
            for (size_t i = 0; i < family->count; ++i)
                registry->registerHandler(family->rows[i].id, commandutil::kClientCommand, recordingHandler, true);
    }
    // The bridge is told of the release while the context is still held; only then is the
    // reference dropped. Clearing the registry afterwards keeps handlers a test added, such as
    // those for ids 50, 200 or 309, out of the next test.
    void TearDown() override
    {
        fakev8::onRenderer([&] {
            JsBridge::getInstance()->onContextReleased(context.get());
            context = nullptr;
        });
        MsgHandlerRegistry::getInstance()->clear(true);
    }
    // Overridden to run the same commands from a page with another origin, see FilePageCommands.
    virtual std::string pageUrl() { return "http://127.0.0.1/page.html"; }

    // Evaluates in the fixture's first page. Tests with a second page need their own way in, as
    // runIn and loop below show.
    std::string run(const std::string& script) { return runInPage(context, script); }
    void runRows(const std::vector<Row>& rows) { runRowsInPage(context, rows); }

    // Held by the fixture so that a test can read or clear the log between calls, while the page
    // and the bridge are given plain pointers to the same object.
    CefRefPtr<NavBrowser> browser;
    CefRefPtr<CefV8Context> context;
};
} // namespace

TEST_F(PageCommands, Users)
{
    // Mixed types on purpose, to pin the conversions: the unsigned uid turns d-1 into u4294967295,
    // d4294967296 wraps to imid 0, and d2.9 is cut to level 2. The last three slots are viplevel
    // 5, points (d-1 again read as unsigned) and contribution, which keeps its sign as -7.
    const char* record = "i0 d-1 d4294967296 d2.9 sAnn d3 d1 ssig b1 i5 d-1 i-7";
    // Each row gives the request, the canned result list, the call the handler must see ("-" for
    // no call, "none" for a call without a list) and the page's answer. For the record commands a
    // first value other than 0 turns the second into errorstr and ignores the rest; setusername
    // passes the code alone. A uid given as the string '9' is sent as 0, and a missing newname as
    // an empty string.
    runRows({
        {"{command:'talvo.user.getuserinfo'}", record, "3001:none",
         "{ret:i0,uid:u4294967295,imid:i0,level:i2,name:s\"Ann\",role:i3,sex:i1,sign:s\"sig\",isvip:b1,viplevel:i5,"
         "points:u4294967295,contribution:i-7}"},
        {"{command:'talvo.user.getuserinfo', parameters:{uid:5}}", "i5 sgone d1", "3001:none",
         "{ret:i5,errorstr:s\"gone\"}"},
        {"{command:'talvo.user.getuserinfobyuid'}", record, "-", kNeedParams},
        {"{command:'talvo.user.getuserinfobyuid', parameters:{uid:4294967295}}", "i5 sgone", "3002:d4294967295",
         "{ret:i5,errorstr:s\"gone\"}"},
        {"{command:'talvo.user.setusername', parameters:{newname:'Bo'}}", "i2", "3003:s\"Bo\"", "{ret:i2}"},
        {"{command:'talvo.user.asyngetcurrentuserinfo'}", "i0", "3004:none", "{ret:i0}"},
        {"{command:'talvo.user.asynsetuserrole', parameters:{cid:3000000000, uid:-1, role:-2}}", "i0",
         "3006:d3000000000,d4294967295,i-2", "{ret:i0}"},
        {"{command:'talvo.user.asynignorevoice', parameters:{uid:9}}", "i0", "3013:d9", "{ret:i0}"},
        {"{command:'talvo.user.asynreceivevoice', parameters:{uid:9}}", "i0", "3014:d9", "{ret:i0}"},
        {"{command:'talvo.user.asynshowuserownchannelinfoframe', parameters:{uid:'9'}}", "i0", "3016:d0", "{ret:i0}"},
        {"{command:'talvo.user.asynrename', parameters:{}}", "i0", "3017:s\"\"", "{ret:i0}"},
        // A result list shorter than the record reads empty values, never past its end.
        {"{command:'talvo.user.getuserinfo'}", "i0", "3001:none",
         "{ret:i0,uid:i0,imid:i0,level:i0,name:s\"\",role:i0,sex:i0,sign:s\"\",isvip:b0,viplevel:i0,points:i0,"
         "contribution:i0}"},
    });
}

TEST_F(PageCommands, Video)
{
    // Lists come as code, count, then entries. A count of 0 or below is passed on but gives no
    // array member. Ids travel as doubles so 3000000000 survives, while integer parameters are cut
    // to 32 bits: x 0.25 becomes 0, ratio 4294967295 becomes -1 and coderate 2147483648 becomes
    // -2147483648. Clip values stay fractional, and those left out are sent as 0. The talvo.video
    // and talvo.inner forms of setvideopos build the same list under ids 3102 and 57.
    runRows({
        {"{command:'talvo.video.startpublicvideo', parameters:{uid:1}}", "i0", "3100:none", "{ret:i0}"},
        {"{command:'talvo.video.getcameralist'}", "i0 i2 sFront sBack", "3101:none",
         "{ret:i0,listcount:i2,cameralist:[s\"Front\",s\"Back\"]}"},
        {"{command:'talvo.video.getcameralist'}", "i0 i0 sFront", "3101:none", "{ret:i0,listcount:i0}"},
        {"{command:'talvo.video.getcameralist'}", "i0 i-3 sFront", "3101:none", "{ret:i0,listcount:i-3}"},
        {"{command:'talvo.video.getcameralist'}", "i4 snone", "3101:none", "{ret:i4,errorstr:s\"none\"}"},
        // A count beyond what the client sent reads only what is there.
        {"{command:'talvo.video.getcameralist'}", "i0 i2147483647 sOnly", "3101:none",
         "{ret:i0,listcount:i2147483647,cameralist:[s\"Only\"]}"},
        {"{command:'talvo.video.getpublishusers'}", "i3 sno", "3103:none", "{ret:i3}"},
        {"{command:'talvo.video.getpublishusers'}", "i0 i2 d-1 d12", "3103:none",
         "{ret:i0,listcount:i2,publishlist:[u4294967295,i12]}"},
        {"{command:'talvo.video.setvideopos', parameters:{uid:3000000000, x:0.25, y:-5, width:640, height:480, "
         "zorder:2}}",
         "i0", "3102:d3000000000,i0,i-5,i640,i480,i2", "{ret:i0}"},
        {"{command:'talvo.inner.setvideopos', parameters:{uid:3000000000, x:0.25, y:-5, width:640, height:480, "
         "zorder:2}}",
         "i0", "57:d3000000000,i0,i-5,i640,i480,i2", "{ret:i0}"},
        {"{command:'talvo.video.setvideopos'}", "i0", "-", kNeedParams},
        {"{command:'talvo.video.setvideoconfig', parameters:{ratio:4294967295, fps:30, coderate:2147483648}}", "i0",
         "3107:i-1,i30,i-2147483648", "{ret:i0}"},
        {"{command:'talvo.video.setvideoclip', parameters:{uid:1, clipx:0.25, clipy:0.5, clipwidth:0.75, "
         "clipheight:1}}",
         "i0", "3112:d1,d0.25,d0.5,d0.75,d1", "{ret:i0}"},
        {"{command:'talvo.inner.setvideoclip', parameters:{uid:1, clipx:0.25}}", "i0", "58:d1,d0.25,d0,d0,d0",
         "{ret:i0}"},
        {"{command:'talvo.video.getvideosdkversion'}", "i1 s3.2", "3123:none", "{ret:i1,version:s\"3.2\"}"},
        {"{command:'talvo.video.setforceuseanchorstream', parameters:{isforce:true}}", "i0", "3118:b1", "{ret:i0}"},
        {"{command:'talvo.video.setpluginconfigstringex', parameters:{type:2, config:'a=b'}}", "i6",
         "3116:i2,s\"a=b\"", "{ret:i6}"},
        {"{command:'talvo.video.setstreammgrsceneid', parameters:{sceneid:4294967295}}", "i0", "3117:d4294967295",
         "{ret:i0}"},
        {"{command:'talvo.video.querystreamlineinfo', parameters:{x:1}}", "i0", "3121:none", "{ret:i0}"},
    });
}

TEST_F(PageCommands, ChannelsAndChat)
{
    // Whether an id is sent as a double or an integer differs by command: getchannelinfobyid sends
    // -1 as i-1, getchanneltreelistbyid sends 4294967295 as d4294967295. A code other than 0 is
    // not an error everywhere either: getchannelstyle still returns its style with code 4. In
    // asynrequestuserlist the third value is read from scollbar_pos. The last row calls by bare
    // number and is turned away before any handler.
    runRows({
        {"{command:'talvo.channel.getcurrentchannelinfo'}", "i0 d-1 d4294967296 sHall d10 d20 i3 d7", "3300:none",
         "{ret:i0,longid:u4294967295,shortid:i0,name:s\"Hall\",usercount:i10,totalusercount:i20,channeltype:i3,"
         "channelpoints:i7}"},
        {"{command:'talvo.channel.getcurrentsubchannelinfo'}", "i3 sT d1", "3301:none", "{ret:i3,errorstr:s\"T\"}"},
        {"{command:'talvo.channel.getchannelinfobyid'}", "i0", "-", kNeedParams},
        {"{command:'talvo.channel.getchannelinfobyid', parameters:{channelid:-1}}", "i1 sx", "3302:i-1",
         "{ret:i1,errorstr:s\"x\"}"},
        {"{command:'talvo.channel.getchanneltreeinfo'}", "i0 d1 d2 i3 d4", "3303:none",
         "{ret:i0,root:i1,parent:i2,subcount:i3,current:i4}"},
        {"{command:'talvo.channel.getchanneltreelistbyid', parameters:{channelid:4294967295}}", "i0 i2 d5 d7",
         "3304:d4294967295", "{ret:i0,subcount:i2,subarray:[i5,i7]}"},
        {"{command:'talvo.channel.getchanneltreelistbyid', parameters:{channelid:1}}", "i0 i0 d5", "3304:d1",
         "{ret:i0,subcount:i0}"},
        {"{command:'talvo.channel.getchanneltreelistbyid', parameters:{channelid:1}}", "i0 i-1", "3304:d1",
         "{ret:i0,subcount:i-1}"},
        {"{command:'talvo.channel.getchanneltreelistbyid', parameters:{channelid:1}}", "i2 sbad", "3304:d1",
         "{ret:i2,errorstr:s\"bad\"}"},
        {"{command:'talvo.channel.getchanneluserlistbyid', parameters:{channelid:8, index:-1}}", "i0 i40 i2 d9 d-1",
         "3305:d8,i-1", "{ret:i0,totalusercount:i40,listcount:i2,userlist:[i9,u4294967295]}"},
        {"{command:'talvo.channel.getchanneluserlistbyid', parameters:{channelid:8, index:0}}", "i0 i40 i0",
         "3305:d8,i0", "{ret:i0,totalusercount:i40,listcount:i0}"},
        {"{command:'talvo.channel.joinchannel', parameters:{channelstyle:1, channelid:4294967295, subchannelid:2, "
         "displayid:3, userdata:'u'}}",
         "i0", "3306:d1,d4294967295,d2,d3,s\"u\"", "{ret:i0}"},
        {"{command:'talvo.channel.leavechannel', parameters:{force:true}}", "i0", "3307:b1", "{ret:i0}"},
        {"{command:'talvo.channel.getchannelstyle'}", "i4 i2", "3308:none", "{ret:i4,style:i2}"},
        {"{command:'talvo.channel.getuserdataofjoininfo'}", "i4 sdata", "3309:none", "{ret:i4,userdata:s\"data\"}"},
        {"{command:'talvo.channel.asynrequestuserlist', parameters:{cid:1, scrollbar_uid:2, scollbar_pos:4294967295, "
         "scrollbar_pos:5, capacity_cnt:10, firstexpand:1, locateuser:0}}",
         "i0", "3312:d1,d2,i-1,i10,i1,i0", "{ret:i0}"},
        {"{command:'talvo.chat.publicchatto', parameters:{uid:4294967295, msg:'hi'}}", "i0",
         "3331:d4294967295,s\"hi\"", "{ret:i0}"},
        {"{command:'talvo.chat.addmessageextraimageinfo', parameters:{comalias:'c'}}", "i0",
         "3333:s\"c\",i0,i0,s\"\",s\"\",s\"\",b0", "{ret:i0}"},
        {"{command:'talvo.chat.removemessageextraimage'}", "i0", "-", kNeedParams},
        {"{command:3313}", "i0", "-", "{ret:i-1,errorstr:s\"invalid command\"}"},
    });
}

TEST_F(PageCommands, Transfers)
{
    // Only some commands return the handler's code: createservice gives back 3 and send gives back
    // -5, while sendlinkddata, joinservicegroup and sendlinkddatatouid answer 0 although their
    // handlers report -5 or 9. The low64 value 12345678901234 is beyond 32 bits and arrives whole
    // because it is sent as a double.
    runRows({
        {"{command:'talvo.transfer.createservice'}", "i0", "-", kNeedParams},
        {"{command:'talvo.transfer.changeserviceid'}", "i0", "-", kNeedParams},
        {"{command:'talvo.transfer.send'}", "i0", "-", kNullParams},
        {"{command:'talvo.transfer.closelinkd'}", "i0", "-", kNullParams},
        {"{command:'talvo.transfer.createservice', parameters:{serviceid:-4}}", "i3", "3200:i-4", "{ret:i3}"},
        {"{command:'talvo.transfer.send', parameters:{type:1, data:'abc'}}", "i-5", "3204:i1,s\"abc\"", "{ret:i-5}"},
        {"{command:'talvo.transfer.sendlinkddata', parameters:{linkdid:1, uri:4294967295, data:'x'}}", "i-5",
         "3209:d1,d4294967295,s\"x\"", "{ret:i0}"},
        {"{command:'talvo.transfer.joinservicegroup', parameters:{top32:4294967295, low64:12345678901234}}", "i-5",
         "3205:d4294967295,d12345678901234", "{ret:i0}"},
        {"{command:'talvo.transfer.openlinkd', parameters:{linkdid:77}}", "i0", "3207:d77", "{ret:i0}"},
        {"{command:'talvo.transfer.closelinkd', parameters:{linkdid:77}}", "i0", "3208:d77", "{ret:i0}"},
        {"{command:'talvo.transfer.sendlinkddatatouid', parameters:{linkdid:1, uid:2, uri:3, data:'d'}}", "i9",
         "3210:d1,d2,d3,s\"d\"", "{ret:i0}"},
        {"{command:'talvo.transfer.setvideovirtualappid', parameters:{orginappid:-1, virtualappid:2}}", "",
         "3211:d4294967295,d2", "{ret:i0}"},
    });
    // With no result list the family answers as every client command does.
    g_leaveNoResult = true;
    // The handler does run, as the recorded call shows; it is the missing list that makes the
    // error. An empty list is a different case: the setvideovirtualappid row above has one and is
    // answered 0.
    runRows({{"{command:'talvo.transfer.openlinkd', parameters:{linkdid:1}}", "", "3207:d1", kInnerError}});
}

TEST_F(PageCommands, InnerMedia)
{
    // In switchstream the uid and the two channel ids keep their unsigned value as doubles, while
    // action and sceneid are 32-bit integers, so 4294967295 arrives as -1 and 2147483648 as
    // -2147483648. closedirectapp takes no parameters and so passes where getvideolist is refused.
    runRows({
        {"{command:'talvo.inner.getvideolist'}", "i0", "-", kNeedParams},
        {"{command:'talvo.inner.getvideolist', parameters:{cid:4294967295}}", "i2", "51:d4294967295", "{ret:i2}"},
        {"{command:'talvo.inner.closedirectapp'}", "i0", "70:none", "{ret:i0}"},
        {"{command:'talvo.inner.switchstream', parameters:{uid:4294967295, srccid:1, descid:2, action:4294967295, "
         "sceneid:2147483648}}",
         "i0", "56:d4294967295,d1,d2,i-1,i-2147483648", "{ret:i0}"},
        {"{command:'talvo.inner.loginchannel', parameters:{cid:1, uid:2}}", "i0", "60:d1,d2", "{ret:i0}"},
        {"{command:'talvo.inner.logoutchannel', parameters:{cid:1, uid:2}}", "i0", "61:d1,d2", "{ret:i0}"},
        {"{command:'talvo.inner.opensoundbyuid', parameters:{uid:5, action:1}}", "i0", "63:d5,i1", "{ret:i0}"},
        {"{command:'talvo.inner.sendlocalvideofile', parameters:{filename:'v.mp4', sceneid:-3}}", "i0",
         "64:s\"v.mp4\",i-3", "{ret:i0}"},
        {"{command:'talvo.inner.rtmpstream', parameters:{rtmpurl:'rtmp://x', action:4294967295, sceneid:1}}", "i0",
         "71:s\"rtmp://x\",i-1,i1", "{ret:i0}"},
    });
    // With the recorders gone the same valid request finds no handler, so nothing is recorded and
    // the page gets the inner error.
    MsgHandlerRegistry::getInstance()->clear(true);
    runRows({{"{command:'talvo.inner.getvideolist', parameters:{cid:1}}", "", "-", kInnerError}});
}

TEST_F(PageCommands, LinkAndTestDataSubscriptions)
{
    CefRefPtr<MsgHandlerRegistry> registry = MsgHandlerRegistry::getInstance();
    // No handler: the link answers -1 and the test data an object without members; both stay subscribed.
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.startipc'})"), "{ret:i-1}");
    // A failure callback alone is enough to subscribe; the next two calls show that having no
    // callback and having no parameters are refused with different errors.
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.gettestdata1', parameters:{}, onCallbackFailure:function(){}})"),
              "{}");
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.gettestdata1', parameters:{}})"),
              "{ret:i-1,errorstr:s\"need right callback\"}");
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.gettestdata1'})"), kNeedParams);
    // Event 50 belongs to the link: the first startipc left a listener behind even though it was
    // answered -1.
    EXPECT_FALSE(registry->getEventListeners()->listeners(50).empty());

    // A page already listening asks nothing more; a new page (context) does.
    registry->registerHandler(50, commandutil::kClientCommand, postedHandler, true);
    // Handlers are added only after the first page has subscribed, so its repeated calls below
    // have somewhere to go and the empty record shows that none was sent.
    registry->registerHandler(2001, commandutil::kClientCommand, postedHandler, true);
    g_posted.clear();
    // The answer is -1 again, this time because the page is already listening and not because a
    // handler is missing.
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.startipc'})"), "{ret:i-1}");
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.gettestdata1', parameters:{packetcount:3, interval:10}, "
                  "onCallbackDo:function(){}})"),
              "{ret:i-1}");
    EXPECT_EQ(postedCount(), 0u);

    // A second page in the same browser: it shares browser id 7 with the first, so a subscription
    // has to be told apart by context and not by browser.
    CefRefPtr<CefV8Context> second;
    fakev8::onRenderer([&] {
        second = fakev8::page(browser.get(), "http://127.0.0.1/second.html");
        JsBridge::getInstance()->onContextCreated(browser.get(), nullptr, second.get());
    });
    // The fixture's run goes to the first page's context, so the second page needs its own
    // evaluation. A script that throws gives just "throw", without the exception's text.
    auto runIn = [&](const std::string& script) {
        std::string out;
        fakev8::onRenderer([&] {
            CefRefPtr<CefV8Value> value;
            CefRefPtr<CefV8Exception> error;
            out = second->Eval(script, value, error) ? fakev8::dump(value) : "throw";
        });
        return out;
    };
    EXPECT_EQ(runIn("dataRequest({command:'talvo.inner.startipc'})"), "{ret:i0}");
    int secondId = 0;
    // The bridge chooses this id when the context is created, so it is asked for here instead of
    // being written into the expected text.
    fakev8::onRenderer([&] { secondId = JsBridge::getInstance()->contextIdOf(second); });
    EXPECT_EQ(runIn("dataRequest({command:'talvo.inner.gettestdata1', parameters:{packetcount:3, interval:10}, "
                    "onCallbackDo:function(){}})"),
              "{ret:i0}");
    // Now the second page is listening as well, so this call adds no request and the count waited
    // for below stays at two.
    EXPECT_EQ(runIn("dataRequest({command:'talvo.inner.startipc'})"), "{ret:i-1}");
    // The page's calls returned before their requests ran, so the record may not be read until
    // both have arrived.
    talvotest::waitUntil([] { return postedCount() == 2; }, "the link's and the test data's requests run");
    {
        std::lock_guard<std::mutex> hold(g_postedLock);
        // The two requests may arrive in either order. Sorting makes the indexes below fixed,
        // since "i2001..." sorts before "none".
        std::sort(g_posted.begin(), g_posted.end());
        // The link's request carries no list; the test data's names the command, the page and its values.
        EXPECT_EQ(g_posted[0], "i2001,i" + std::to_string(secondId) + ",i7,i3,i10");
        EXPECT_EQ(g_posted[1], "none");
    }
    // TearDown knows only the fixture's first context, so this one has to be released here, with
    // the bridge told before the reference goes.
    fakev8::onRenderer([&] {
        JsBridge::getInstance()->onContextReleased(second.get());
        second = nullptr;
    });
}

// A page calling the navigation commands in a loop has the browser navigate at most 200 times in 10 s; the rest
// are answered -1 without reaching the browser, told in one log line a run. Another page's budget is its own,
// and a page's budget goes with its browser.
TEST_F(PageCommands, NavigationMeetsItsBudgetPerPage)
{
    uint64_t now = 1ull << 40; // far from the system clock other tests of this program counted in
    // The clock reads the local variable by reference, so moving now forward moves the budget's
    // time. It has to be taken out again before this test returns.
    innercommands::setNavigationClockForTest([&] { return now; });
    CefRefPtr<NavBrowser> other;
    CefRefPtr<CefV8Context> otherContext;
    // The second browser has its own id, so it needs its own origin entry before its page calls
    // anything.
    pageorigin::setBrowserOrigins(8, {L"http://127.0.0.1"});
    fakev8::onRenderer([&] {
        other = new NavBrowser(8);
        otherContext = fakev8::page(other.get(), pageUrl());
        JsBridge::getInstance()->onContextCreated(other.get(), nullptr, otherContext.get());
    });
    // How many of `calls` calls of `request` a page's script has answered 0, and how many -1.
    auto loop = [](CefRefPtr<CefV8Context> page, const std::string& request, int calls) {
        // The whole loop runs as one script and returns the pair of counts, so 200 accepted calls
        // print as "[i200,i0]". An answer that is neither 0 nor -1 is counted in neither place and
        // shows up as a sum that is too small.
        return runInPage(page, "var r = [0, 0]; for (var i = 0; i < " + std::to_string(calls) +
                                   "; i++) { var a = dataRequest(" + request +
                                   ").ret; if (a === 0) r[0]++; else if (a === -1) r[1]++; } r");
    };
    // Each of the four commands is put through the whole sequence, so a command that bypassed the
    // budget would fail under its own trace.
    const struct
    {
        const char* request;
        const char* navigation; // what the browser is asked to do
    } rows[] = {
        {"{command:'talvo.inner.goback'}", "back"},
        {"{command:'talvo.inner.goforward'}", "forward"},
        {"{command:'talvo.inner.reload', parameters:{}}", "reload"},
        {"{command:'talvo.inner.loadurl', parameters:{url:'http://a.example/'}}", "load http://a.example/"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.request);
        // The clock counts milliseconds, so 20000 is past the 10 second window and each row starts
        // with an unused budget, whatever the row before it spent.
        now += 20000; // a new window for both pages
        browser->log.clear();
        other->log.clear();
        // A fresh capture for each row keeps the refusal lines of earlier rows out of the count
        // below.
        LogCapture capture(1);
        EXPECT_EQ(loop(context, row.request, 200), "[i200,i0]") << "within the budget";
        EXPECT_EQ(loop(context, row.request, 300), "[i0,i300]") << "past it";
        // The log is compared as well as the answers: a refused call must leave no trace in the
        // browser. The total and the count of the expected entry together rule out any other
        // navigation among the 200.
        EXPECT_EQ(browser->log.size(), 200u) << "navigations the browser was asked for";
        EXPECT_EQ(std::count(browser->log.begin(), browser->log.end(), row.navigation), 200);
        EXPECT_EQ(loop(otherContext, row.request, 1), "[i1,i0]") << "the other page's budget is its own";
        EXPECT_EQ(other->log, std::vector<std::string>{row.navigation});
        const auto lines = capture.texts("CEF");
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::wstring& l) { return l.find(L"refused: the page navigates") != l.npos; }),
                  1)
            << "one line for the run of 300 refusals";
        // The clock stood still during the calls, so the window began at the present value. At
        // 9999 ms later the budget is still spent; one more makes 10000 and opens a new window.
        now += 9999;
        EXPECT_EQ(loop(context, row.request, 1), "[i0,i1]") << "still the same window";
        now += 1;
        EXPECT_EQ(loop(context, row.request, 1), "[i1,i0]") << "a new window";
    }
    // The budget of a page whose browser went is dropped.
    const size_t pages = innercommands::navigationPagesForTest();
    // The delegate is called directly, in place of the notice given when a browser is destroyed,
    // to show that this is the step that drops the page's budget.
    CefRefPtr<CefTalvoRenderDelegate> delegate(new CefTalvoRenderDelegate);
    fakev8::onRenderer([&] {
        delegate->onBrowserDestroyed(nullptr, other.get());
        JsBridge::getInstance()->onContextReleased(otherContext.get());
        otherContext = nullptr;
    });
    // Exactly one entry goes, so the first page, whose browser is still there, keeps its own.
    EXPECT_EQ(innercommands::navigationPagesForTest(), pages - 1);
    // The clock refers to a variable on this test's stack, so leaving it in place would have a
    // later navigation read memory that is gone.
    innercommands::setNavigationClockForTest(nullptr);
}

TEST_F(PageCommands, NavigationAndWindow)
{
    // Returns the page's answer together with the first thing the browser was asked to do, or "-"
    // for nothing. The url is pasted into a quoted script string, so a doubled backslash in the
    // C++ text is an escape the script resolves: "\\t" reaches the command as a real tab.
    auto load = [&](const std::string& url) {
        browser->log.clear();
        const std::string answer = run("dataRequest({command:'talvo.inner.loadurl', parameters:{url:'" + url + "'}})");
        return answer + (browser->log.empty() ? " -" : " " + browser->log[0]);
    };
    // The browser is handed the address as it reads it.
    EXPECT_EQ(load("index.html"), "{ret:i0} load http://index.html/");
    EXPECT_EQ(load("HTTPS://a.example/"), "{ret:i0} load http://https//a.example/");
    EXPECT_EQ(load("https://a.example/x"), "{ret:i0} load https://a.example/x");
    // Several normalisations at once: the host is lower-cased, the default port 443 is dropped,
    // the tab disappears and "/x/../yz" folds to "/yz".
    EXPECT_EQ(load("https://A.Example:443/x/../y\\tz"), "{ret:i0} load https://a.example/yz");
    // Only web addresses: no other scheme, nothing the browser could not read as one (a bare "about:blank"
    // becomes "http://about:blank", whose port is no number).
    EXPECT_EQ(load("about:blank"), "{ret:i-1} -");
    EXPECT_EQ(load("ftp://h/?next=http://x"), "{ret:i-1} -");
    EXPECT_EQ(load("javascript:alert(1)//http://"), "{ret:i-1} -");
    // A web page never reaches local files, however the address is written: the browser drops tabs, CR and LF
    // anywhere and controls and spaces around, and reads the scheme in any case.
    for (const char* url : {"file:///C:/windows/win.ini", "file:///C:/windows/win.ini?http://x",
                            " FILE:///C:/windows/win.ini#https://x", "fi\\tle:///C:/x.html#http://",
                            "f\\ri\\nle:C:/x.html#http://", "\\x01file:C|/x.html#https://"})
        EXPECT_EQ(load(url), "{ret:i-1} -") << url;
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.loadurl'})"), kNeedParams);

    // All three calls are made in one script, so the log also shows that they reach the browser in
    // the order the page made them.
    browser->log.clear();
    EXPECT_EQ(run("[dataRequest({command:'talvo.inner.goback'}), dataRequest({command:'talvo.inner.goforward'}), "
                  "dataRequest({command:'talvo.inner.reload', parameters:{}})]"),
              "[{ret:i0},{ret:i0},{ret:i0}]");
    EXPECT_EQ(browser->log, (std::vector<std::string>{"back", "forward", "reload"}));

    EXPECT_EQ(run("dataRequest({command:'talvo.inner.registermenuitem', parameters:{menuid:41, name:'A', enable:true, "
                  "visible:true}})"),
              "{ret:i0}");
    // Registering an id again replaces the item instead of merging into it: with only menuid
    // given, the name becomes empty and both flags false, as the checks below read back.
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.registermenuitem', parameters:{menuid:41}})"), "{ret:i0}");
    const auto items = g_menuItemTable.snapshot(browser->GetIdentifier());
    // Stops the test if the item is missing, because at() below would throw.
    ASSERT_EQ(items.count(41), 1u);
    EXPECT_EQ(items.at(41).name, L"");
    EXPECT_FALSE(items.at(41).enable || items.at(41).visible);
    // A page's items are bounded in number and length: beyond, the call is refused and nothing changes.
    const std::string register64 =
        "var n = 0; for (var i = 1000; i < 1100; i++) if (dataRequest({command:'talvo.inner.registermenuitem', "
        "parameters:{menuid:i, name:'x'}}).ret === 0) n++; n";
    // The limit is 64 items a page and item 41 is already there, so ids 1000 to 1062 are accepted
    // and the remaining 37 of the 100 are refused.
    EXPECT_EQ(run(register64), "i63") << "41 and 63 new ones";
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.registermenuitem', parameters:{menuid:2000, name:'y'}})"),
              "{ret:i-1,errorstr:s\"too many menu items\"}");
    // The limit applies to new ids. Replacing item 41 leaves the count at 64 and is accepted even
    // though the table is full.
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.registermenuitem', parameters:{menuid:41, name:'z'}})"),
              "{ret:i0}") << "an item the page has is still changed";
    // Joining an array of 257 empty elements puts 256 separators between them, so this name is
    // exactly at the limit and the next one, from 258, is one character over.
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.registermenuitem', parameters:{menuid:41, "
                  "name:new Array(257).join('n')}})"),
              "{ret:i0}") << "256 characters";
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.registermenuitem', parameters:{menuid:41, "
                  "name:new Array(258).join('n')}})"),
              "{ret:i-1,errorstr:s\"parameter too long\"}");
    EXPECT_EQ(g_menuItemTable.snapshot(browser->GetIdentifier()).size(), 64u);
    // The name is still the one from the last accepted call, so the refused longer name did not
    // overwrite it, not even cut short.
    EXPECT_EQ(g_menuItemTable.snapshot(browser->GetIdentifier()).at(41).name, std::wstring(256, L'n'));
    // The table is global and keyed by browser id, and other tests use id 7 too, so the items are
    // removed here.
    g_menuItemTable.clear(browser->GetIdentifier());

    // Without handlers: -1, not "inner error".
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.setfullwindow', parameters:{isfull:true}})"), "{ret:i-1}");
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.setwindowpos', parameters:{x:3}})"), "{ret:i-1}");
    // The parameters are checked before a handler is looked for: the error is about them although
    // no handler is registered either.
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.setwindowpos'})"), kNeedParams);
    // Unlike setfullwindow, this is answered without a handler.
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.getfullwindow'})"), "{ret:i0,isfull:b0}");
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.hidewindow'})"), "{ret:i-1,errorstr:s\"invalid command\"}");
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.closeapp'})"), "{ret:i0}");

    CefRefPtr<MsgHandlerRegistry> registry = MsgHandlerRegistry::getInstance();
    // Ids 309 and 200 are registered here and not in SetUp, because the checks above depend on
    // their having no handler.
    registry->registerHandler(309, commandutil::kClientCommand, recordingHandler, true);
    registry->registerHandler(200, commandutil::kClientCommand, windowPosHandler, true);
    // setfullwindow passes on the handler's code, 4 in the first row, and answers -1 when the
    // result list is empty; a missing isfull is sent as false. setwindowpos answers 0 once its
    // handler has run, although that handler leaves no result.
    runRows({
        {"{command:'talvo.inner.setfullwindow', parameters:{isfull:true}}", "i4", "309:b1", "{ret:i4}"},
        {"{command:'talvo.inner.setfullwindow', parameters:{}}", "", "309:b0", "{ret:i-1}"},
        {"{command:'talvo.inner.setwindowpos', parameters:{x:3}, onCallbackDo:function(){}}", "",
         "200:4 values,x=3,do,context", "{ret:i0}"},
        {"{command:'talvo.inner.setwindowpos', parameters:{x:3}}", "", "200:4 values,x=3,no do,context", "{ret:i0}"},
    });
    // The accepted setfullwindow calls went to a handler that only records them, so the state
    // reported to the page has not changed.
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.getfullwindow'})"), "{ret:i0,isfull:b0}");
}

TEST_F(PageCommands, SystemFacts)
{
    // The expected sizes are read from the running system, so the test does not depend on the
    // screen it runs on.
    const std::string width = std::to_string(GetSystemMetrics(SM_CXSCREEN));
    const std::string height = std::to_string(GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.getscreenInfo'})"),
              "{screenwidth:i" + width + ",screenheith:i" + height + "}");
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.getsystemmetrics'})"),
              "{ret:i0,clientwidth:i" + width + ",clientheight:i" + height + ",screenwidth:i" +
                  std::to_string(GetSystemMetrics(SM_CXFULLSCREEN)) + ",screenheight:i" +
                  std::to_string(GetSystemMetrics(SM_CYFULLSCREEN)) + "}");
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.getcefversion'})"), "{ret:i0,cefversion:i66324}");
    // The tick changes from call to call, so only its type and sign are checked.
    EXPECT_EQ(run("var r = dataRequest({command:'talvo.inner.gettickcount'}); [r.ret, typeof r.tick, r.tick >= 0]"),
              "[i0,s\"number\",b1]");
    const std::wstring folder = selfFolder();
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.getappworkdir'})"),
              "{ret:i0,workdir:s\"" + CefString(folder).ToString() + "\"}");
    // A bare number the bridge accepts but that has no handler gives the inner error, unlike 3313
    // in ChannelsAndChat, which is refused as an invalid command.
    EXPECT_EQ(run("dataRequest({command:2})"), kInnerError);

    // Without a handler this command answers a plain -1, not the inner error.
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.getlocaltime'})"), "{ret:i-1}");
    MsgHandlerRegistry::getInstance()->registerHandler(1, 10201, timeHandler, true);
    g_calls.clear();
    // On success the answer holds the handler's string alone, with no ret member, so a page tells
    // success from failure by the presence of time.
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.getlocaltime'})"), "{time:s\"2026-12-15 01:02:03\"}");
    EXPECT_EQ(g_calls, std::vector<std::string>{"1:none"});
}

namespace
{
std::wstring fileUrl(std::wstring path)
{
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    return L"file:///" + path;
}

// A page that is itself a file of the install folder.
class FilePageCommands : public PageCommands
{
protected:
    // SetUp uses this address when it creates the page, so the tests of this fixture run from a
    // page loaded out of the program's own folder, not from the local web address.
    std::string pageUrl() override { return utf8(fileUrl(selfFolder() + L"\\page.html")); }
};
} // namespace

TEST_F(FilePageCommands, MayGoToLocalFiles)
{
    browser->log.clear();
    EXPECT_EQ(run("dataRequest({command:'talvo.inner.loadurl', parameters:{url:'file:///C:/windows/win.ini'}})"),
              "{ret:i0}");
    EXPECT_EQ(browser->log, std::vector<std::string>{"load file:///C:/windows/win.ini"});
}
