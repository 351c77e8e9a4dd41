// The families of client commands run from a page's own script through the real bridge: the page calls
// dataRequest, the row's argument list reaches a recording client-command handler under the command's id, the
// handler's canned result list comes back as the page's result object. Also the websocket answers and the page
// log (cleaned, cut and rate-limited lines).
#include "clientcommandrows.h"
#include "commandtable.h"
#include "commandutil.h"
#include "fakev8/fakev8.h"
#include "hostglobals.h"
#include "include/cef_testing.h"
#include "jsbridge.h"
#include "msghandlerregistry.h"
#include "pagelog.h"
#include "pageorigin.h"
#include "pagetestsupport.h"
#include "windowmgr.h"
#include "../../../talvohost/tests/logcapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class Families : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_exitFlag = false;
        g_logMode = 1;
        g_calls.clear();
        g_leaveNoResult = false;
        pageorigin::setBrowserOrigins(7, {L"http://127.0.0.1"});
        fakev8::onRenderer([&] {
            browser = new fakev8::Browser(7);
            context = fakev8::page(browser.get());
            JsBridge::getInstance()->onContextCreated(browser.get(), nullptr, context.get());
        });
        CefRefPtr<MsgHandlerRegistry> registry = MsgHandlerRegistry::getInstance();
        for (const clientcommands::Family* family : clientcommands::families())
            for (size_t i = 0; i < family->count; ++i)
                registry->registerHandler(family->rows[i].id, commandutil::kClientCommand, recordingHandler, true);
        for (int id : {3890, 3891, 3999, 210})
            registry->registerHandler(id, commandutil::kClientCommand, recordingHandler, true);
    }
    void TearDown() override
    {
        fakev8::onRenderer([&] {
            JsBridge::getInstance()->onContextReleased(context.get());
            context = nullptr;
        });
        MsgHandlerRegistry::getInstance()->clear(true);
        g_logMode = 1;
    }

    // Runs `script` in the page; the printed value, or "throw:" and the error's message.
    std::string run(const std::string& script) { return runInPage(context, script); }
    void runRows(const std::vector<Row>& rows) { runRowsInPage(context, rows); }

    CefRefPtr<fakev8::Browser> browser;
    CefRefPtr<CefV8Context> context;
};

// The page log counts its rate on this clock for the length of a test, then on the real one again.
struct LogClock
{
    explicit LogClock(std::function<uint64_t()> clock) { PageLog::instance().setClock(std::move(clock)); }
    ~LogClock() { PageLog::instance().setClock([] { return (uint64_t)GetTickCount64(); }); }
};
} // namespace

TEST_F(Families, MicrophoneQueue)
{
    runRows({
        {"{command:'talvo.mic.joinmiclist'}", "i0", "3401:none", "{ret:i0}"},
        {"{command:'talvo.mic.kickmiclistuser'}", "i0", "-", kNeedParams},
        {"{command:'talvo.mic.kickmiclistuser', parameters:{uid:4294967295}}", "i0", "3404:d4294967295", "{ret:i0}"},
        {"{command:'talvo.mic.pullusertomiclist', parameters:{uid:0}}", "i0", "3403:d0", "{ret:i0}"},
        {"{command:'talvo.mic.moveusertotop', parameters:{uid:-1}}", "i0", "3405:d4294967295", "{ret:i0}"},
        {"{command:'talvo.mic.getmiclist'}", "i0 i3 d10 d4294967295 d4294967296", "3400:none",
         "{ret:i0,listcount:i3,miclist:[i10,u4294967295,i0]}"},
        {"{command:'talvo.mic.getmiclist'}", "i0 i0", "3400:none", "{ret:i0,listcount:i0}"},
        {"{command:'talvo.mic.getmiclist'}", "i0 i-2 d5", "3400:none", "{ret:i0,listcount:i-2}"},
        {"{command:'talvo.mic.getlinkedmiclist'}", "i7 sbusy i0 d9", "3407:none",
         "{ret:i7,errorstr:s\"busy\",listcount:i0}"},
        {"{command:'talvo.mic.getlinkedmiclist'}", "i0 i1 d8", "3407:none", "{ret:i0,listcount:i1,linkedmiclist:[i8]}"},
        {"{command:'talvo.mic.getspeakinguserlist'}", "i0 i2 d1 d2", "3423:none", "{ret:i0,listcount:i2,miclist:[i1,i2]}"},
        {"{command:'talvo.mic.isjoinmiclistenabled'}", "i3 b1", "3420:none", "{ret:i3,enable:b1}"},
        {"{command:'talvo.mic.ismiclistcontrolled'}", "i0 b0", "3421:none", "{ret:i0,controlled:b0}"},
        {"{command:'talvo.mic.getmiclistmode'}", "i5 i2", "3410:none", "{ret:i5,mode:i2}"},
        {"{command:'talvo.mic.setmiclistmode', parameters:{mode:-4}}", "i0", "3411:i-4", "{ret:i0}"},
        {"{command:'talvo.mic.getfirstmicseconds'}", "i0 i30", "3414:none", "{ret:i0,seconds:i30}"},
        // A count beyond the entries the client sent reads only the entries that are there.
        {"{command:'talvo.mic.getmiclist'}", "i0 i2000000000 d1", "3400:none",
         "{ret:i0,listcount:i2000000000,miclist:[i1]}"},
        // Numbers no unsigned id can be (not finite, or far beyond 64 bits) are reduced without undefined casts.
        {"{command:'talvo.mic.getmiclist'}", "i0 i3 dnan dinf d1e300 d4294967297.5", "3400:none",
         "{ret:i0,listcount:i3,miclist:[i0,i0,i0]}"},
        {"{command:'talvo.im.getimuserinfo', parameters:{uid:1}}", "i0 d-1 d-inf d3000000000", "3506:d1",
         "{ret:i0,uid:u4294967295,imid:i0,level:i-1294967296,sex:i0,status:i0,nick:s\"\",remark:s\"\","
         "headerimagepath:s\"\",url:s\"\"}"},
        // A member of another kind is not refused: the handler gets what the getter gives.
        {"{command:'talvo.mic.kickmiclistuser', parameters:{uid:'12'}}", "i0", "3404:d0", "{ret:i0}"},
    });
}

TEST_F(Families, Audio)
{
    runRows({
        {"{command:'talvo.audio.stoprecord'}", "i0", "3451:none", "{ret:i0}"},
        {"{command:'talvo.audio.startrecord'}", "i0", "-", kNeedParams},
        {"{command:'talvo.audio.startrecord', parameters:{filename:'rec.wav'}}", "i1", "3450:s\"rec.wav\"", "{ret:i1}"},
        {"{command:'talvo.audio.setmicvolume', parameters:{volume:0.75}}", "i0", "3458:d0.75", "{ret:i0}"},
        {"{command:'talvo.audio.setlistenvolume', parameters:{volume:0.75}}", "i0", "3460:d0.75", "{ret:i0}"},
        {"{command:'talvo.audio.getmicvolume'}", "i0 d0.5", "3459:none", "{ret:i0,volume:d0.5}"},
        {"{command:'talvo.audio.getplayerlist'}", "i0 i2 i2 sA sP sB sQ", "3484:none",
         "{ret:i0,count:i2,namearray:[s\"A\",s\"B\"],patharray:[s\"P\",s\"Q\"]}"},
        {"{command:'talvo.audio.getplayerlist'}", "i0 i2 i3 sA sP sX sB sQ", "3484:none",
         "{ret:i0,count:i2,namearray:[s\"A\",s\"B\"],patharray:[s\"P\",s\"Q\"]}"},
        {"{command:'talvo.audio.getplayerlist'}", "i0 i0 i2", "3484:none", "{ret:i0,count:i0}"},
        // A stride that would read the same entries again reads none.
        {"{command:'talvo.audio.getplayerlist'}", "i0 i5 i0 sA sP", "3484:none",
         "{ret:i0,count:i5,namearray:[],patharray:[]}"},
        {"{command:'talvo.audio.getspeekwhitelist'}", "i4 i1 d3000000000", "3478:none",
         "{ret:i4,listcount:i1,userlist:[u3000000000]}"},
        {"{command:'talvo.audio.setkaraokeplayerpath', parameters:{playerpath:'k.exe'}}", "i0 sorig d-1 i1",
         "3456:s\"k.exe\"",
         "{ret:i0,originplayerpath:s\"orig\",originplayerpathsize:u4294967295,originsoftwaremixenable:i1}"},
        {"{command:'talvo.audio.resetkaraokeplayerpath', parameters:{playerpath:'k.exe', softwaremixenable:true}}",
         "i0", "3457:s\"k.exe\",b1", "{ret:i0}"},
        {"{command:'talvo.audio.ismicgain'}", "i0 b1", "3487:none", "{ret:i0,enable:b1}"},
        {"{command:'talvo.audio.getmicgain'}", "i2 d1.5", "3464:none", "{ret:i2,scale:d1.5}"},
        {"{command:'talvo.audio.getspeakkey'}", "i1 i65 i30", "3493:none", "{ret:i1,virtualKey:i65,scanCode:i30}"},
        {"{command:'talvo.audio.setspeakkey', parameters:{virtualKey:65, scanCode:30}}", "i0", "3492:i65,i30",
         "{ret:i0}"},
        {"{command:'talvo.audio.setspeaktype', parameters:{SpeakType:2, speaktype:9}}", "i0", "3496:i2", "{ret:i0}"},
        {"{command:'talvo.audio.getspeaktype'}", "i0 i2", "3497:none", "{ret:i0,SpeakType:i2}"},
        {"{command:'talvo.audio.enableaec', parameters:{enable:true}}", "i0", "3488:b1", "{ret:i0}"},
        {"{command:'talvo.audio.setvelunevoicechangepitch', parameters:{value:-3.25}}", "i0", "3476:d-3.25",
         "{ret:i0}"},
    });
}

TEST_F(Families, InstantMessages)
{
    runRows({
        {"{command:'talvo.im.getallbuddylist'}", "i0 i2 d5 d6", "3505:none", "{ret:i0,listcount:i2,imlist:[i5,i6]}"},
        {"{command:'talvo.im.getallbuddylist'}", "i0 i0", "3505:none", "{ret:i0,listcount:i0}"},
        {"{command:'talvo.im.getallbuddylist'}", "i9 sdown i4", "3505:none", "{ret:i9,errorstr:s\"down\",listcount:i4}"},
        {"{command:'talvo.im.chatto'}", "i0", "-", kNeedParams},
        {"{command:'talvo.im.chatto', parameters:{uid:4294967295, msg:'hello'}}", "i0", "3500:d4294967295,s\"hello\"",
         "{ret:i0}"},
        {"{command:'talvo.im.asynchatto', parameters:{uid:4294967295, msg:'hello'}}", "i0",
         "3509:d4294967295,s\"hello\"", "{ret:i0}"},
        {"{command:'talvo.im.getimuserinfo', parameters:{uid:123}}", "i0 d123.9 d7 d-2.5 i1 i2 sN sR sH sU",
         "3506:d123",
         "{ret:i0,uid:i123,imid:i7,level:i-2,sex:i1,status:i2,nick:s\"N\",remark:s\"R\",headerimagepath:s\"H\","
         "url:s\"U\"}"},
        {"{command:'talvo.im.getimuserinfoex2', parameters:{uid:1}}", "i3 sno d4", "3507:d1",
         "{ret:i3,errorstr:s\"no\"}"},
        {"{command:'talvo.im.getimuserinfoex2', parameters:{uid:1}}", "i0 d33.7 sA sP sC sD", "3507:d1",
         "{ret:i0,age:i33,area:s\"A\",province:s\"P\",city:s\"C\",desc:s\"D\"}"},
        {"{command:'talvo.im.asyngetimuserinfo', parameters:{uid:1}}", "i0 d1 d2 sX", "3514:d1", "{ret:i0}"},
        {"{command:'talvo.im.isfriend', parameters:{uid:8}}", "i1", "3501:d8", "{ret:i1}"},
        {"{command:'talvo.im.addfriend2', parameters:{uid:8, expand:'e'}}", "i0", "3504:d8,s\"e\"", "{ret:i0}"},
        {"{command:'talvo.im.strongkeyworldfilter', parameters:{text:'t', dataReportParam:'p'}}", "i0",
         "3508:s\"t\",s\"p\"", "{ret:i0}"},
    });
}

TEST_F(Families, SecurityVersionAndChannelWindow)
{
    runRows({
        {"{command:'talvo.security.videoregulatoryreport', parameters:{appid:1, uid:2, pageindex:3, uids:[1, 4294967295]}}",
         "i0", "3603:d1,d2,i3,i2,d1,d4294967295", "{ret:i0}"},
        {"{command:'talvo.security.videoregulatoryreport', parameters:{appid:1, uid:2, pageindex:3, uids:[]}}", "i0",
         "3603:d1,d2,i3,i0", "{ret:i0}"},
        {"{command:'talvo.security.videoregulatoryreport', parameters:{appid:1, uid:2, pageindex:3}}", "i0",
         "3603:d1,d2,i3", "{ret:i0}"},
        {"{command:'talvo.security.videoregulatoryreport', parameters:{appid:1, uid:2, pageindex:3, uids:5}}", "i0",
         "3603:d1,d2,i3", "{ret:i0}"},
        {"{command:'talvo.security.videoregulatoryreport2', parameters:{appid:1, uid:2, pageindex:3, expand:'x', uids:[7]}}",
         "i0", "3604:d1,d2,i3,s\"x\",i1,d7", "{ret:i0}"},
        {"{command:'talvo.security.gettoken'}", "i2 sT", "3600:none", "{ret:i2}"},
        {"{command:'talvo.security.gettoken'}", "i0 sT", "3600:none", "{ret:i0,token:s\"T\"}"},
        {"{command:'talvo.security.getpassport'}", "i1 sP", "3606:none", "{ret:i1,passport:s\"P\"}"},
        {"{command:'talvo.security.getnimboticket', parameters:{serviceid:4294967295}}", "i0 stk", "3605:d4294967295",
         "{ret:i0,nimboticket:s\"tk\"}"},
        {"{command:'talvo.security.keywordfilter', parameters:{keyword:'w'}}", "i0 b1", "3602:s\"w\"",
         "{ret:i0,pass:b1}"},
        {"{command:'talvo.security.sendhttprequestwithnimboticket', parameters:{url:'http://a/', body:'b=1', serviceid:3, cookie:4294967295}}",
         "i0", "3608:s\"http://a/\",s\"b=1\",d3,d4294967295", "{ret:i0}"},
        {"{command:'talvo.version.getsdkversion'}", "i0 i7", "3630:none", "{ret:i0,sdkversion:i7}"},
        {"{command:'talvo.version.gettalvoversion'}", "i4 s8.51", "3631:none", "{ret:i4,talvoversion:s\"8.51\"}"},
        {"{command:'talvo.channelwindow.setwndrealsize', parameters:{width:640, height:480}}", "i0", "3663:i640,i480",
         "{ret:i0}"},
        {"{command:'talvo.channelwindow.settemplesize', parameters:{width:640, height:480}}", "i0", "3664:i640,i480",
         "{ret:i0}"},
        {"{command:'talvo.channelwindow.setleftareavisible', parameters:{visible:true}}", "i0", "3662:b1", "{ret:i0}"},
        {"{command:'talvo.channelwindow.showaudiowizard'}", "i0", "3665:none", "{ret:i0}"},
        {"{command:'talvo.channelwindow.setwndminisize'}", "i0", "-", kNeedParams},
    });
}

TEST_F(Families, ReportsAndMessageCentre)
{
    runRows({
        {"{command:'talvo.msgcenter.getitemlist'}",
         "i0 i2 i7 d-1 i-1 sT1 i3 d9 sN1 sO1 d2 i4 sT2 i5 d10 sN2 sO2", "3690:none",
         "{ret:i0,count:i2,idarray:[u4294967295,i2],typearray:[u4294967295,i4],tittlearray:[s\"T1\",s\"T2\"],"
         "itemcountarray:[i3,i5],targetuseridarray:[i9,i10],targetusernamearray:[s\"N1\",s\"N2\"],"
         "targetuserothernamearray:[s\"O1\",s\"O2\"]}"},
        // A wider stride leaves the entries between groups unread; the status is not looked at.
        {"{command:'talvo.msgcenter.getaddbuddymsgitemlist'}",
         "i6 i2 i9 d1 i1 sT1 i1 d1 sN1 sO1 sgap sgap d2 i2 sT2 i2 d2 sN2 sO2", "3693:none",
         "{ret:i6,count:i2,idarray:[i1,i2],typearray:[i1,i2],tittlearray:[s\"T1\",s\"T2\"],itemcountarray:[i1,i2],"
         "targetuseridarray:[i1,i2],targetusernamearray:[s\"N1\",s\"N2\"],targetuserothernamearray:[s\"O1\",s\"O2\"]}"},
        {"{command:'talvo.msgcenter.getitemlist'}", "i0 i0 i7", "3690:none", "{ret:i0,count:i0}"},
        {"{command:'talvo.msgcenter.getitemlist'}", "i5 i-1 i7", "3690:none", "{ret:i5,count:i-1}"},
        // A count far beyond the groups sent, or a stride shorter than a group, reads only what is there.
        {"{command:'talvo.msgcenter.getitemlist'}", "i0 i1000000 i7 d1 i1 sT i1 d1 sN sO", "3690:none",
         "{ret:i0,count:i1000000,idarray:[i1],typearray:[i1],tittlearray:[s\"T\"],itemcountarray:[i1],"
         "targetuseridarray:[i1],targetusernamearray:[s\"N\"],targetuserothernamearray:[s\"O\"]}"},
        {"{command:'talvo.msgcenter.getitemlist'}", "i0 i3 i0 d1 i1 sT i1 d1 sN sO", "3690:none",
         "{ret:i0,count:i3,idarray:[],typearray:[],tittlearray:[],itemcountarray:[],targetuseridarray:[],"
         "targetusernamearray:[],targetuserothernamearray:[]}"},
        {"{command:'talvo.report.httprealtimereport', parameters:{business_id:1, report_buffert:'b', report_buffer_len:1, act_type:'a', buffer_code:2}}",
         "i0", "3684:i1,s\"b\",i1,s\"a\",i2", "{ret:i0}"},
        {"{command:'talvo.report.httprealtimereport2', parameters:{business_id:1, report_buffert:'b', report_buffer_len:1, act_type:'a', buffer_code:2}}",
         "i0", "3685:i1,s\"b\",i1,s\"a\",i2", "{ret:i0}"},
        {"{command:'talvo.report.tlvreport', parameters:{bigt:'t', subt:-1, val:7}}", "i0", "3683:s\"t\",i-1,i7",
         "{ret:i0}"},
        {"{command:'talvo.report.reportextbysdk', parameters:{datatype:'d', databuf:'x', length:1, persis:true}}", "i0",
         "3687:s\"d\",s\"x\",i1,b1", "{ret:i0}"},
        {"{command:'talvo.msgcenter.openitem', parameters:{id:4294967295}}", "i0", "3691:d4294967295", "{ret:i0}"},
        {"{command:'talvo.report.activereport'}", "i0", "3680:none", "{ret:i0}"},
        {"{command:'talvo.report.clickreport'}", "i0", "-", kNeedParams},
    });
}

TEST_F(Families, Props)
{
    runRows({
        {"{command:'talvo.props.asyngiveprops', parameters:{recvuid:1, propsid:2, count:3, expandcontent:'x'}}", "i0",
         "3715:d1,d2,d3,s\"x\"", "{ret:i0}"},
        {"{command:'talvo.props.asyngivepropsbycurrency', parameters:{recvuid:1, propsid:2, count:3, expandcontent:'x'}}",
         "i0", "3717:d1,d2,d3,s\"x\"", "{ret:i0}"},
        {"{command:'talvo.props.asynbuyprops', parameters:{propsid:5, count:4294967295, currencytype:1, expandcontent:'e'}}",
         "i2", "3713:d5,d4294967295,i1,s\"e\"", "{ret:i2}"},
        {"{command:'talvo.props.asyngetfreecurrency', parameters:{currencytype:-1, amount:10}}", "i0", "3714:i-1,d10",
         "{ret:i0}"},
        {"{command:'talvo.props.asyngetmyprops'}", "i0", "3712:none", "{ret:i0}"},
        {"{command:'talvo.props.asyngetappprops'}", "i0", "3716:none", "{ret:i0}"},
        {"{command:'talvo.props.asyninit'}", "i0", "-", kNeedParams},
        {"{command:'talvo.props.asyngetappprops2', parameters:{version:3, expand:'v'}}", "i0 i9", "3718:d3,s\"v\"",
         "{ret:i0}"},
    });
}

TEST_F(Families, ChannelPages)
{
    runRows({
        {"{command:'talvo.channelh5.asynchangeuserrole', parameters:{uid:1, role:2, sid:3}}", "i0", "3732:d1,i2,d3",
         "{ret:i0}"},
        {"{command:'talvo.channelh5.asynenablevoice', parameters:{uid:9, flag:true}}", "i0", "3729:d9,b1", "{ret:i0}"},
        {"{command:'talvo.channelh5.asynenabletext', parameters:{uid:9, flag:true}}", "i0", "3730:d9,b1", "{ret:i0}"},
        {"{command:'talvo.channelh5.asynignorevoice', parameters:{uid:9, flag:true}}", "i0", "3738:d9,b1", "{ret:i0}"},
        {"{command:'talvo.channelh5.asynignoretext', parameters:{uid:9, flag:true}}", "i0", "3739:d9,b1", "{ret:i0}"},
        {"{command:'talvo.channelh5.asynchannelinfo', parameters:{sid:4294967295}}", "i0", "3725:d4294967295",
         "{ret:i0}"},
        {"{command:'talvo.channelh5.asynchanneltree'}", "i0", "3720:none", "{ret:i0}"},
        {"{command:'talvo.channelh5.asynchannelinfo'}", "i0", "-", kNeedParams},
        {"{command:'talvo.channelh5.asynkickoutuser', parameters:{sid:1, uid:2, minutes:5, reason:'r', kickoff:false}}",
         "i3", "3731:d1,d2,i5,s\"r\",b0", "{ret:i3}"},
        {"{command:'talvo.channelh5.asynscrollbar', parameters:{sid:1, scrollbar_uid:2, scrollbar_pos:-3, capacity_cnt:4, isexpand:true}}",
         "i0", "3721:d1,d2,i-3,i4,b1", "{ret:i0}"},
        {"{command:'talvo.channelh5.asynopenlink', parameters:{url:'http://x/', iswithticket:true}}", "i0",
         "3723:s\"http://x/\",b1", "{ret:i0}"},
    });
}

TEST_F(Families, HttpAndWebsocket)
{
    runRows({
        {"{command:'talvo.http.startrequest', parameters:{type:'GET', url:'http://127.0.0.1/a', cached:true, cachedpolicy:2}}",
         "i0", "3670:s\"GET\",s\"http://127.0.0.1/a\",b1,i2", "{ret:i0}"},
        {"{command:'talvo.http.startrequest'}", "i0", "-", kNeedParams},
        {"{command:'talvo.websocket.startserver', parameters:{}}", "i0", "-", "{realport:i-1,ret:i-1}"},
        {"{command:'talvo.websocket.startserver', parameters:{port:80}}", "i0", "-", "{realport:i-1,ret:i-1}"},
        {"{command:'talvo.websocket.startserver'}", "i0", "-", kNeedParams},
        {"{command:'talvo.websocket.stopserver'}", "i0", "-", "{ret:i0}"},
        {"{command:'talvo.websocket.stopserver', parameters:{}}", "i0", "-", "{ret:i0}"},
    });
}

// Every command that hands its parameters on to the client (those of the families' tables, less the ones
// that answer without a handler call or subscribe): its name, its id, whether it reads parameters, and its
// refusal when they are missing (null: "need object parameter").
struct Forwarded
{
    const char* name;
    int id;
    bool readsParameters;
    const char* missingText;
};
const Forwarded kForwarded[] = {
    {"talvo.inner.getvideolist", 51, true, nullptr},
    {"talvo.inner.startsubscribevideo", 52, true, nullptr},
    {"talvo.inner.stopsubscribevideo", 53, true, nullptr},
    {"talvo.inner.startplayaudio", 54, true, nullptr},
    {"talvo.inner.stopplayaudio", 55, true, nullptr},
    {"talvo.inner.switchstream", 56, true, nullptr},
    {"talvo.inner.setvideopos", 57, true, nullptr},
    {"talvo.inner.setvideoclip", 58, true, nullptr},
    {"talvo.inner.getdefaultuid", 59, true, nullptr},
    {"talvo.inner.loginchannel", 60, true, nullptr},
    {"talvo.inner.logoutchannel", 61, true, nullptr},
    {"talvo.inner.showdirectwindow", 62, true, nullptr},
    {"talvo.inner.opensoundbyuid", 63, true, nullptr},
    {"talvo.inner.sendlocalvideofile", 64, true, nullptr},
    {"talvo.inner.closedirectapp", 70, false, nullptr},
    {"talvo.inner.rtmpstream", 71, true, nullptr},
    {"talvo.user.getuserinfo", 3001, false, nullptr},
    {"talvo.user.getuserinfobyuid", 3002, true, nullptr},
    {"talvo.user.setusername", 3003, true, nullptr},
    {"talvo.user.asyngetcurrentuserinfo", 3004, false, nullptr},
    {"talvo.user.asyngetuserinfo", 3005, true, nullptr},
    {"talvo.user.asynsetuserrole", 3006, true, nullptr},
    {"talvo.user.asynismsgenable", 3007, true, nullptr},
    {"talvo.user.asynisspeakenable", 3008, true, nullptr},
    {"talvo.user.asynenablemsg", 3009, true, nullptr},
    {"talvo.user.asyndisablemsg", 3010, true, nullptr},
    {"talvo.user.asynenablespeak", 3011, true, nullptr},
    {"talvo.user.asyndisablespeak", 3012, true, nullptr},
    {"talvo.user.asynignorevoice", 3013, true, nullptr},
    {"talvo.user.asynreceivevoice", 3014, true, nullptr},
    {"talvo.user.asynshowuserinfoframe", 3015, true, nullptr},
    {"talvo.user.asynshowuserownchannelinfoframe", 3016, true, nullptr},
    {"talvo.user.asynrename", 3017, true, nullptr},
    {"talvo.video.startpublicvideo", 3100, false, nullptr},
    {"talvo.video.getcameralist", 3101, false, nullptr},
    {"talvo.video.setvideopos", 3102, true, nullptr},
    {"talvo.video.getpublishusers", 3103, false, nullptr},
    {"talvo.video.startsubscribevideo", 3104, true, nullptr},
    {"talvo.video.stopsubscribevideo", 3105, true, nullptr},
    {"talvo.video.stoppublishvideo", 3106, false, nullptr},
    {"talvo.video.setvideoconfig", 3107, true, nullptr},
    {"talvo.video.setcameranumber", 3108, true, nullptr},
    {"talvo.video.connectvideo", 3109, true, nullptr},
    {"talvo.video.startvideorecord", 3110, true, nullptr},
    {"talvo.video.stopvideorecord", 3111, false, nullptr},
    {"talvo.video.setvideoclip", 3112, true, nullptr},
    {"talvo.video.settoparea", 3113, true, nullptr},
    {"talvo.video.removetoparea", 3114, true, nullptr},
    {"talvo.video.setpluginconfigstring", 3115, true, nullptr},
    {"talvo.video.setpluginconfigstringex", 3116, true, nullptr},
    {"talvo.video.setstreammgrsceneid", 3117, true, nullptr},
    {"talvo.video.setforceuseanchorstream", 3118, true, nullptr},
    {"talvo.video.setstreammgrvideopublishsetting", 3119, true, nullptr},
    {"talvo.video.switchclarirylevel", 3120, true, nullptr},
    {"talvo.video.querystreamlineinfo", 3121, false, nullptr},
    {"talvo.video.setpluginconfig", 3122, true, nullptr},
    {"talvo.video.getvideosdkversion", 3123, false, nullptr},
    {"talvo.video.setvideooutputmode", 3124, true, nullptr},
    {"talvo.video.setstreammgrconfig", 3125, true, nullptr},
    {"talvo.transfer.createservice", 3200, true, nullptr},
    {"talvo.transfer.destroyservice", 3201, true, nullptr},
    {"talvo.transfer.changeserviceid", 3202, true, nullptr},
    {"talvo.transfer.sendservicedata", 3203, true, "NULL parameterval"},
    {"talvo.transfer.send", 3204, true, "NULL parameterval"},
    {"talvo.transfer.joinservicegroup", 3205, true, "NULL parameterval"},
    {"talvo.transfer.leaveservicegroup", 3206, true, "NULL parameterval"},
    {"talvo.transfer.openlinkd", 3207, true, "NULL parameterval"},
    {"talvo.transfer.closelinkd", 3208, true, "NULL parameterval"},
    {"talvo.transfer.sendlinkddata", 3209, true, "NULL parameterval"},
    {"talvo.transfer.sendlinkddatatouid", 3210, true, "NULL parameterval"},
    {"talvo.transfer.setvideovirtualappid", 3211, true, "NULL parameterval"},
    {"talvo.channel.getcurrentchannelinfo", 3300, false, nullptr},
    {"talvo.channel.getcurrentsubchannelinfo", 3301, false, nullptr},
    {"talvo.channel.getchannelinfobyid", 3302, true, nullptr},
    {"talvo.channel.getchanneltreeinfo", 3303, false, nullptr},
    {"talvo.channel.getchanneltreelistbyid", 3304, true, nullptr},
    {"talvo.channel.getchanneluserlistbyid", 3305, true, nullptr},
    {"talvo.channel.joinchannel", 3306, true, nullptr},
    {"talvo.channel.leavechannel", 3307, true, nullptr},
    {"talvo.channel.getchannelstyle", 3308, false, nullptr},
    {"talvo.channel.getuserdataofjoininfo", 3309, false, nullptr},
    {"talvo.channel.asyngetusercount", 3310, true, nullptr},
    {"talvo.channel.asyngetuserlist", 3311, true, nullptr},
    {"talvo.channel.asynrequestuserlist", 3312, true, nullptr},
    {"talvo.chat.publicchat", 3330, true, nullptr},
    {"talvo.chat.publicchatto", 3331, true, nullptr},
    {"talvo.chat.addmessageextraimage", 3332, true, nullptr},
    {"talvo.chat.addmessageextraimageinfo", 3333, true, nullptr},
    {"talvo.chat.removemessageextraimage", 3334, true, nullptr},
    {"talvo.mic.getmiclist", 3400, false, nullptr},
    {"talvo.mic.joinmiclist", 3401, false, nullptr},
    {"talvo.mic.leavemiclist", 3402, false, nullptr},
    {"talvo.mic.pullusertomiclist", 3403, true, nullptr},
    {"talvo.mic.kickmiclistuser", 3404, true, nullptr},
    {"talvo.mic.moveusertotop", 3405, true, nullptr},
    {"talvo.mic.clearmiclist", 3406, false, nullptr},
    {"talvo.mic.getlinkedmiclist", 3407, false, nullptr},
    {"talvo.mic.linkmictothequeuehead", 3408, true, nullptr},
    {"talvo.mic.removefromlinkedmiclist", 3409, true, nullptr},
    {"talvo.mic.getmiclistmode", 3410, false, nullptr},
    {"talvo.mic.setmiclistmode", 3411, true, nullptr},
    {"talvo.mic.moveuponeposition", 3412, true, nullptr},
    {"talvo.mic.movedownoneposition", 3413, true, nullptr},
    {"talvo.mic.getfirstmicseconds", 3414, false, nullptr},
    {"talvo.mic.doublefirstmicseconds", 3415, false, nullptr},
    {"talvo.mic.enablejoinmiclist", 3416, false, nullptr},
    {"talvo.mic.disablejoinmiclist", 3417, false, nullptr},
    {"talvo.mic.controlmiclist", 3418, false, nullptr},
    {"talvo.mic.releasemiclist", 3419, false, nullptr},
    {"talvo.mic.isjoinmiclistenabled", 3420, false, nullptr},
    {"talvo.mic.ismiclistcontrolled", 3421, false, nullptr},
    {"talvo.mic.sendmiclistnotification", 3422, false, nullptr},
    {"talvo.mic.getspeakinguserlist", 3423, false, nullptr},
    {"talvo.audio.startrecord", 3450, true, nullptr},
    {"talvo.audio.stoprecord", 3451, false, nullptr},
    {"talvo.audio.openkaraoke", 3452, false, nullptr},
    {"talvo.audio.closekaraoke", 3453, false, nullptr},
    {"talvo.audio.enableaudiomixing", 3454, false, nullptr},
    {"talvo.audio.disableaudiomixing", 3455, false, nullptr},
    {"talvo.audio.setkaraokeplayerpath", 3456, true, nullptr},
    {"talvo.audio.resetkaraokeplayerpath", 3457, true, nullptr},
    {"talvo.audio.setmicvolume", 3458, true, nullptr},
    {"talvo.audio.getmicvolume", 3459, false, nullptr},
    {"talvo.audio.setlistenvolume", 3460, true, nullptr},
    {"talvo.audio.getlistenvolume", 3461, false, nullptr},
    {"talvo.audio.setmicgain", 3462, false, nullptr},
    {"talvo.audio.unsetmicgain", 3463, false, nullptr},
    {"talvo.audio.getmicgain", 3464, false, nullptr},
    {"talvo.audio.setmicstate", 3465, true, nullptr},
    {"talvo.audio.getmicstate", 3466, false, nullptr},
    {"talvo.audio.setlistenstate", 3467, true, nullptr},
    {"talvo.audio.getlistenstate", 3468, false, nullptr},
    {"talvo.audio.enabledenoisemicrophone", 3469, true, nullptr},
    {"talvo.audio.isdenoisemicrophoneenable", 3470, false, nullptr},
    {"talvo.audio.enablevoicechange", 3471, true, nullptr},
    {"talvo.audio.isvoicechangeenable", 3472, false, nullptr},
    {"talvo.audio.enablevelunevoicechange", 3473, true, nullptr},
    {"talvo.audio.isvelunevoicechangeenable", 3474, false, nullptr},
    {"talvo.audio.setvelunevoicechangepreset", 3475, true, nullptr},
    {"talvo.audio.setvelunevoicechangepitch", 3476, true, nullptr},
    {"talvo.audio.setvelunevoicechangeformat", 3477, true, nullptr},
    {"talvo.audio.getspeekwhitelist", 3478, false, nullptr},
    {"talvo.audio.starttalking", 3479, false, nullptr},
    {"talvo.audio.stoptalking", 3480, false, nullptr},
    {"talvo.audio.istalking", 3481, false, nullptr},
    {"talvo.audio.registeraudiocontroller", 3482, false, nullptr},
    {"talvo.audio.unregisteraudiocontroller", 3483, false, nullptr},
    {"talvo.audio.getplayerlist", 3484, false, nullptr},
    {"talvo.audio.launchplayer", 3485, true, nullptr},
    {"talvo.audio.openlocalmediafile", 3486, false, nullptr},
    {"talvo.audio.ismicgain", 3487, false, nullptr},
    {"talvo.audio.enableaec", 3488, true, nullptr},
    {"talvo.audio.isenableaec", 3489, false, nullptr},
    {"talvo.audio.enablereverb", 3490, true, nullptr},
    {"talvo.audio.isenablereverb", 3491, false, nullptr},
    {"talvo.audio.setspeakkey", 3492, true, nullptr},
    {"talvo.audio.getspeakkey", 3493, false, nullptr},
    {"talvo.audio.setspeakbutton", 3494, true, nullptr},
    {"talvo.audio.getspeakbutton", 3495, false, nullptr},
    {"talvo.audio.setspeaktype", 3496, true, nullptr},
    {"talvo.audio.getspeaktype", 3497, false, nullptr},
    {"talvo.im.chatto", 3500, true, nullptr},
    {"talvo.im.isfriend", 3501, true, nullptr},
    {"talvo.im.addfriend", 3502, true, nullptr},
    {"talvo.im.openchannelgroup", 3503, true, nullptr},
    {"talvo.im.addfriend2", 3504, true, nullptr},
    {"talvo.im.getallbuddylist", 3505, false, nullptr},
    {"talvo.im.getimuserinfo", 3506, true, nullptr},
    {"talvo.im.getimuserinfoex2", 3507, true, nullptr},
    {"talvo.im.strongkeyworldfilter", 3508, true, nullptr},
    {"talvo.im.asynchatto", 3509, true, nullptr},
    {"talvo.im.asynisfriend", 3510, true, nullptr},
    {"talvo.im.asynaddfriend", 3511, true, nullptr},
    {"talvo.im.asynopenchannelgroup", 3512, true, nullptr},
    {"talvo.im.asyngetallbuddylist", 3513, false, nullptr},
    {"talvo.im.asyngetimuserinfo", 3514, true, nullptr},
    {"talvo.im.asyngetimuserinfoex2", 3515, true, nullptr},
    {"talvo.security.gettoken", 3600, false, nullptr},
    {"talvo.security.reportabuse", 3601, false, nullptr},
    {"talvo.security.keywordfilter", 3602, true, nullptr},
    {"talvo.security.videoregulatoryreport", 3603, true, nullptr},
    {"talvo.security.videoregulatoryreport2", 3604, true, nullptr},
    {"talvo.security.getnimboticket", 3605, true, nullptr},
    {"talvo.security.getpassport", 3606, false, nullptr},
    {"talvo.security.nimboopenurl", 3607, true, nullptr},
    {"talvo.security.sendhttprequestwithnimboticket", 3608, true, nullptr},
    {"talvo.version.getsdkversion", 3630, false, nullptr},
    {"talvo.version.gettalvoversion", 3631, false, nullptr},
    {"talvo.channelwindow.setwndminisize", 3660, true, nullptr},
    {"talvo.channelwindow.settempleminisize", 3661, true, nullptr},
    {"talvo.channelwindow.setleftareavisible", 3662, true, nullptr},
    {"talvo.channelwindow.setwndrealsize", 3663, true, nullptr},
    {"talvo.channelwindow.settemplesize", 3664, true, nullptr},
    {"talvo.channelwindow.showaudiowizard", 3665, false, nullptr},
    {"talvo.channelwindow.showtalvosettingframe", 3666, false, nullptr},
    {"talvo.http.startrequest", 3670, true, nullptr},
    {"talvo.report.activereport", 3680, false, nullptr},
    {"talvo.report.channelactivereport", 3681, false, nullptr},
    {"talvo.report.clickreport", 3682, true, nullptr},
    {"talvo.report.tlvreport", 3683, true, nullptr},
    {"talvo.report.httprealtimereport", 3684, true, nullptr},
    {"talvo.report.httprealtimereport2", 3685, true, nullptr},
    {"talvo.report.reportbysdk", 3686, true, nullptr},
    {"talvo.report.reportextbysdk", 3687, true, nullptr},
    {"talvo.msgcenter.getitemlist", 3690, false, nullptr},
    {"talvo.msgcenter.openitem", 3691, true, nullptr},
    {"talvo.msgcenter.ignoreitem", 3692, true, nullptr},
    {"talvo.msgcenter.getaddbuddymsgitemlist", 3693, false, nullptr},
    {"talvo.msgcenter.openaddbuddymsgitem", 3694, true, nullptr},
    {"talvo.msgcenter.ignoreaddbuddymsgitem", 3695, true, nullptr},
    {"talvo.props.asyninit", 3710, true, nullptr},
    {"talvo.props.asyngetreceivedprops", 3711, true, nullptr},
    {"talvo.props.asyngetmyprops", 3712, false, nullptr},
    {"talvo.props.asynbuyprops", 3713, true, nullptr},
    {"talvo.props.asyngetfreecurrency", 3714, true, nullptr},
    {"talvo.props.asyngiveprops", 3715, true, nullptr},
    {"talvo.props.asyngetappprops", 3716, false, nullptr},
    {"talvo.props.asyngivepropsbycurrency", 3717, true, nullptr},
    {"talvo.props.asyngetappprops2", 3718, true, nullptr},
    {"talvo.channelh5.asynchanneltree", 3720, false, nullptr},
    {"talvo.channelh5.asynscrollbar", 3721, true, nullptr},
    {"talvo.channelh5.asynlightactive", 3722, true, nullptr},
    {"talvo.channelh5.asynopenlink", 3723, true, nullptr},
    {"talvo.channelh5.asynsubscribefield", 3724, true, nullptr},
    {"talvo.channelh5.asynchannelinfo", 3725, true, nullptr},
    {"talvo.channelh5.asyncreatesubchannel", 3726, true, nullptr},
    {"talvo.channelh5.asyndestroysubchannel", 3727, true, nullptr},
    {"talvo.channelh5.asynchangecursubsid", 3728, true, nullptr},
    {"talvo.channelh5.asynenablevoice", 3729, true, nullptr},
    {"talvo.channelh5.asynenabletext", 3730, true, nullptr},
    {"talvo.channelh5.asynkickoutuser", 3731, true, nullptr},
    {"talvo.channelh5.asynchangeuserrole", 3732, true, nullptr},
    {"talvo.channelh5.asynchangechannelname", 3733, true, nullptr},
    {"talvo.channelh5.asynchangechannelpassword", 3734, true, nullptr},
    {"talvo.channelh5.asynchangechannelstyle", 3735, true, nullptr},
    {"talvo.channelh5.asynchangememberlimit", 3736, true, nullptr},
    {"talvo.channelh5.asynsettextstatus", 3737, true, nullptr},
    {"talvo.channelh5.asynignorevoice", 3738, true, nullptr},
    {"talvo.channelh5.asynignoretext", 3739, true, nullptr},
    {"talvo.channelh5.asynsetvoicelist", 3740, true, nullptr},
    {"talvo.channelh5.asynuserinfoh5", 3741, true, nullptr},
};

// Every such command, called by its name, is served by its row: a missing parameters object where the command
// reads parameters, the handler called under the command's own id otherwise, and "inner error" when the handler
// leaves nothing.
TEST_F(Families, EveryForwardedCommandReachesTheHandlerUnderItsOwnId)
{
    for (const Forwarded& command : kForwarded)
    {
        SCOPED_TRACE(command.name);
        const std::string id = std::to_string(command.id);
        const std::string name = std::string("'") + command.name + "'";
        g_answer = parseList("i0");
        g_leaveNoResult = false;
        g_calls.clear();
        const std::string bare = run("dataRequest({command:" + name + "})");
        if (!command.readsParameters)
        {
            EXPECT_EQ(g_calls, std::vector<std::string>{id + ":none"});
            EXPECT_EQ(bare.rfind("{ret:i0", 0), 0u) << bare;
        }
        else
        {
            EXPECT_TRUE(g_calls.empty());
            EXPECT_EQ(bare, std::string("throw:") +
                                (command.missingText ? command.missingText : "need object parameter"));
        }
        g_calls.clear();
        g_leaveNoResult = true;
        EXPECT_EQ(run("dataRequest({command:" + name + ", parameters:{}})"), "{ret:i-1,errorstr:s\"inner error\"}");
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].substr(0, g_calls[0].find(':')), id);
    }
}

TEST_F(Families, PageLogAnswersAsTheInnerLogDoes)
{
    LogCapture capture(1);
    LogClock clock([] { return (uint64_t)0; });
    for (const char* command : {"'talvo.log.print'", "'talvo.inner.log'"})
    {
        g_logMode = 1;
        EXPECT_EQ(run(std::string("dataRequest({command:") + command + ", parameters:{log:'hello', type:'Page'}})"),
                  "{ret:i0}");
        EXPECT_EQ(run(std::string("dataRequest({command:") + command + ", parameters:{log:'no type'}})"), "{ret:i0}");
        EXPECT_EQ(run(std::string("dataRequest({command:") + command + "})"), "throw:NULL parameterval");
        g_logMode = 0;
        EXPECT_EQ(run(std::string("dataRequest({command:") + command + ", parameters:{log:'off'}})"),
                  "{ret:i-1,errorstr:s\"inner error\"}");
        EXPECT_EQ(run(std::string("dataRequest({command:") + command + "})"), "{ret:i-1,errorstr:s\"inner error\"}");
    }
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(capture.tagged(), (std::vector<std::wstring>{L"Page|hello", L"JavaScript|no type", L"Page|hello",
                                                          L"JavaScript|no type"}));
    for (const auto& line : capture.all())
        EXPECT_EQ(line.function, "commandutil::doCommand");
}

TEST(PageLogLines, ControlCharactersBecomeSpacesAndLongTextIsCut)
{
    struct Case
    {
        std::wstring text;
        size_t max;
        std::wstring expected;
    } cases[] = {
        {L"a\r\nforged|line", 100, L"a  forged|line"},
        {std::wstring(L"x\0y\x1b[31m\x7f\x85\x9f\u2028\u2029z", 14), 100, L"x y [31m     z"},
        {L"\u4e2d\u6587 ok", 100, L"\u4e2d\u6587 ok"},
        {L"abcdefghij", 10, L"abcdefghij"},
        {L"abcdefghijk", 10, L"abcd [cut]"},
        // Whole characters only, the marker included in the 4 KiB: a three-byte character that does not fit
        // beside the marker is left out whole, and so is a surrogate pair (four bytes).
        {L"ab\u4e2d\u4e2d\u4e2dxyz", 12, L"ab\u4e2d [cut]"},
        {L"abc\U0001F600\U0001F600", 10, L"abc [cut]"},
        {L"abc\U0001F600", 7, L"abc\U0001F600"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageLog::clean(c.text, c.max, L" [cut]"), c.expected);
}

TEST(PageLogLines, AtMostAHundredLinesASecondAndTheDroppedAreCounted)
{
    LogCapture capture(1);
    uint64_t now = 5000;
    LogClock clock([&now] { return now; });
    int written = 0;
    for (int i = 0; i < 250; ++i)
        written += PageLog::instance().write(L"T", L"line " + std::to_wstring(i)) ? 1 : 0;
    EXPECT_EQ(written, PageLog::kLinesPerSecond);
    now += 999;
    EXPECT_FALSE(PageLog::instance().write(L"T", L"still the same second"));
    now += 1;
    EXPECT_TRUE(PageLog::instance().write(L"T", L"next second"));
    const std::vector<std::wstring> texts = capture.texts("T");
    ASSERT_EQ(texts.size(), (size_t)PageLog::kLinesPerSecond + 2);
    EXPECT_EQ(texts[99], L"line 99");
    EXPECT_EQ(texts[100], L"page log lines over the rate dropped: 151");
    EXPECT_EQ(texts[101], L"next second");
}

TEST(PageLogLines, CategoriesAreCleanedAndCut)
{
    LogCapture capture(1);
    LogClock clock([] { return (uint64_t)0; });
    PageLog::instance().write(L"Cat\r\n1|x", L"t");
    PageLog::instance().write(std::wstring(100, L'c'), L"t");
    const auto lines = capture.all();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].tag, "Cat  1|x");
    EXPECT_EQ(lines[1].tag, std::string(64, 'c'));
}

TEST(ClientReplies, AListAnswerHoldsItsCountAndAFailureItsText)
{
    // What a client answers a list command must hold what the page's result reads; a bare status is no list
    // (the page gets "inner error", not an empty success).
    struct Case
    {
        const wchar_t* command;
        const char* reply;
        bool fits;
    };
    const Case cases[] = {
        {L"talvo.video.getcameralist", "[0]", false},
        {L"talvo.video.getcameralist", "[0,\"2\"]", false},
        {L"talvo.video.getcameralist", "[0,0]", true},
        {L"talvo.video.getcameralist", "[0,1,\"cam\"]", true},
        {L"talvo.video.getcameralist", "[3]", false},
        {L"talvo.video.getcameralist", "[3,\"busy\"]", true},
        {L"talvo.video.getpublishusers", "[0]", false},
        {L"talvo.video.getpublishusers", "[0,2,7,8]", true},
        {L"talvo.video.getpublishusers", "[3]", true}, // a failure answers `ret` alone
        {L"talvo.channel.getchanneltreelistbyid", "[0]", false},
        {L"talvo.channel.getchanneltreelistbyid", "[0,1,5]", true},
        {L"talvo.channel.getchanneltreelistbyid", "[1]", false},
        {L"talvo.channel.getchanneltreelistbyid", "[1,\"no\"]", true},
        {L"talvo.channel.getchanneluserlistbyid", "[0]", false},
        {L"talvo.channel.getchanneluserlistbyid", "[0,9]", false}, // the total, but no count
        {L"talvo.channel.getchanneluserlistbyid", "[0,9,0]", true},
        {L"talvo.channel.getchanneluserlistbyid", "[0,9,\"0\"]", false},
        {L"talvo.im.getallbuddylist", "[0]", false},
        {L"talvo.im.getallbuddylist", "[0,1,12]", true},
        {L"talvo.transfer.sendlinkddatatouid", "[0]", true}, // reads nothing but that the client answered
        {L"talvo.transfer.sendlinkddatatouid", "[]", false},
    };
    for (const Case& c : cases)
    {
        const int id = commandutil::getCommandId(c.command);
        ASSERT_GT(id, 0) << CefString(c.command).ToString();
        CefRefPtr<CefValue> reply = CefParseJSON(c.reply, JSON_PARSER_RFC);
        ASSERT_TRUE(reply && reply->GetList()) << c.reply;
        EXPECT_EQ(clientcommands::replyFits(id, reply->GetList()), c.fits)
            << CefString(c.command).ToString() << " " << c.reply;
    }
}
