// The command table: rows in an order of their own, put in name order by a static initialiser of this file.
#include "commandtable.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

CommandTableRow g_commandTable[] = {
    // talvo.inner (45)
    {L"talvo.inner.getlocaltime", 1},
    {L"talvo.inner.getscreenInfo", 5},
    {L"talvo.inner.startipc", 50},
    {L"talvo.inner.getvideolist", 51},
    {L"talvo.inner.startsubscribevideo", 52},
    {L"talvo.inner.stopsubscribevideo", 53},
    {L"talvo.inner.startplayaudio", 54},
    {L"talvo.inner.stopplayaudio", 55},
    {L"talvo.inner.switchstream", 56},
    {L"talvo.inner.setvideopos", 57},
    {L"talvo.inner.setvideoclip", 58},
    {L"talvo.inner.getdefaultuid", 59},
    {L"talvo.inner.loginchannel", 60},
    {L"talvo.inner.logoutchannel", 61},
    {L"talvo.inner.showdirectwindow", 62},
    {L"talvo.inner.opensoundbyuid", 63},
    {L"talvo.inner.sendlocalvideofile", 64},
    {L"talvo.inner.closedirectapp", 70},
    {L"talvo.inner.rtmpstream", 71},
    {L"talvo.inner.setwindowpos", 200},
    {L"talvo.inner.hidewindow", 201},
    {L"talvo.inner.log", 210},
    {L"talvo.inner.loadurl", 300},
    {L"talvo.inner.goforward", 301},
    {L"talvo.inner.goback", 302},
    {L"talvo.inner.reload", 303},
    {L"talvo.inner.registermenuitem", 304},
    {L"talvo.inner.gettickcount", 305},
    {L"talvo.inner.getappworkdir", 306},
    {L"talvo.inner.openfile", 307},
    {L"talvo.inner.openurl", 308},
    {L"talvo.inner.setfullwindow", 309},
    {L"talvo.inner.getfullwindow", 310},
    {L"talvo.inner.terminateprocess", 311},
    {L"talvo.inner.runapp", 312},
    {L"talvo.inner.closeapp", 313},
    {L"talvo.inner.terminateprocessbyname", 314},
    {L"talvo.inner.getsystemmetrics", 315},
    {L"talvo.inner.getcefversion", 316},
    {L"talvo.inner.setvisible", 317},
    {L"talvo.inner.rundevtools", 318},
    {L"talvo.inner.deletedir", 319},
    {L"talvo.inner.deletefile", 320},
    {L"talvo.inner.cefwindowscall", 321},
    {L"talvo.inner.gettestdata1", 2001},
    // talvo.event.inner (9)
    {L"talvo.event.inner.onstreamstatus", 101},
    {L"talvo.event.inner.videolist", 102},
    {L"talvo.event.inner.onpipesuccess", 103},
    {L"talvo.event.inner.ondefaultuid", 104},
    {L"talvo.event.inner.onloginchannel", 105},
    {L"talvo.event.inner.onlogoutchannel", 106},
    {L"talvo.event.inner.menucommand", 1000},
    {L"talvo.event.inner.onclose", 1001},
    {L"talvo.event.inner.onsize", 1002},
    // talvo.user (17)
    {L"talvo.user.getuserinfo", 3001},
    {L"talvo.user.getuserinfobyuid", 3002},
    {L"talvo.user.setusername", 3003},
    {L"talvo.user.asyngetcurrentuserinfo", 3004},
    {L"talvo.user.asyngetuserinfo", 3005},
    {L"talvo.user.asynsetuserrole", 3006},
    {L"talvo.user.asynismsgenable", 3007},
    {L"talvo.user.asynisspeakenable", 3008},
    {L"talvo.user.asynenablemsg", 3009},
    {L"talvo.user.asyndisablemsg", 3010},
    {L"talvo.user.asynenablespeak", 3011},
    {L"talvo.user.asyndisablespeak", 3012},
    {L"talvo.user.asynignorevoice", 3013},
    {L"talvo.user.asynreceivevoice", 3014},
    {L"talvo.user.asynshowuserinfoframe", 3015},
    {L"talvo.user.asynshowuserownchannelinfoframe", 3016},
    {L"talvo.user.asynrename", 3017},
    // talvo.video (26)
    {L"talvo.video.startpublicvideo", 3100},
    {L"talvo.video.getcameralist", 3101},
    {L"talvo.video.setvideopos", 3102},
    {L"talvo.video.getpublishusers", 3103},
    {L"talvo.video.startsubscribevideo", 3104},
    {L"talvo.video.stopsubscribevideo", 3105},
    {L"talvo.video.stoppublishvideo", 3106},
    {L"talvo.video.setvideoconfig", 3107},
    {L"talvo.video.setcameranumber", 3108},
    {L"talvo.video.connectvideo", 3109},
    {L"talvo.video.startvideorecord", 3110},
    {L"talvo.video.stopvideorecord", 3111},
    {L"talvo.video.setvideoclip", 3112},
    {L"talvo.video.settoparea", 3113},
    {L"talvo.video.removetoparea", 3114},
    {L"talvo.video.setpluginconfigstring", 3115},
    {L"talvo.video.setpluginconfigstringex", 3116},
    {L"talvo.video.setstreammgrsceneid", 3117},
    {L"talvo.video.setforceuseanchorstream", 3118},
    {L"talvo.video.setstreammgrvideopublishsetting", 3119},
    {L"talvo.video.switchclarirylevel", 3120},
    {L"talvo.video.querystreamlineinfo", 3121},
    {L"talvo.video.setpluginconfig", 3122},
    {L"talvo.video.getvideosdkversion", 3123},
    {L"talvo.video.setvideooutputmode", 3124},
    {L"talvo.video.setstreammgrconfig", 3125},
    // talvo.transfer (12)
    {L"talvo.transfer.createservice", 3200},
    {L"talvo.transfer.destroyservice", 3201},
    {L"talvo.transfer.changeserviceid", 3202},
    {L"talvo.transfer.sendservicedata", 3203},
    {L"talvo.transfer.send", 3204},
    {L"talvo.transfer.joinservicegroup", 3205},
    {L"talvo.transfer.leaveservicegroup", 3206},
    {L"talvo.transfer.openlinkd", 3207},
    {L"talvo.transfer.closelinkd", 3208},
    {L"talvo.transfer.sendlinkddata", 3209},
    {L"talvo.transfer.sendlinkddatatouid", 3210},
    {L"talvo.transfer.setvideovirtualappid", 3211},
    // talvo.channel (13)
    {L"talvo.channel.getcurrentchannelinfo", 3300},
    {L"talvo.channel.getcurrentsubchannelinfo", 3301},
    {L"talvo.channel.getchannelinfobyid", 3302},
    {L"talvo.channel.getchanneltreeinfo", 3303},
    {L"talvo.channel.getchanneltreelistbyid", 3304},
    {L"talvo.channel.getchanneluserlistbyid", 3305},
    {L"talvo.channel.joinchannel", 3306},
    {L"talvo.channel.leavechannel", 3307},
    {L"talvo.channel.getchannelstyle", 3308},
    {L"talvo.channel.getuserdataofjoininfo", 3309},
    {L"talvo.channel.asyngetusercount", 3310},
    {L"talvo.channel.asyngetuserlist", 3311},
    {L"talvo.channel.asynrequestuserlist", 3312},
    // talvo.chat (5)
    {L"talvo.chat.publicchat", 3330},
    {L"talvo.chat.publicchatto", 3331},
    {L"talvo.chat.addmessageextraimage", 3332},
    {L"talvo.chat.addmessageextraimageinfo", 3333},
    {L"talvo.chat.removemessageextraimage", 3334},
    // talvo.mic (24)
    {L"talvo.mic.getmiclist", 3400},
    {L"talvo.mic.joinmiclist", 3401},
    {L"talvo.mic.leavemiclist", 3402},
    {L"talvo.mic.pullusertomiclist", 3403},
    {L"talvo.mic.kickmiclistuser", 3404},
    {L"talvo.mic.moveusertotop", 3405},
    {L"talvo.mic.clearmiclist", 3406},
    {L"talvo.mic.getlinkedmiclist", 3407},
    {L"talvo.mic.linkmictothequeuehead", 3408},
    {L"talvo.mic.removefromlinkedmiclist", 3409},
    {L"talvo.mic.getmiclistmode", 3410},
    {L"talvo.mic.setmiclistmode", 3411},
    {L"talvo.mic.moveuponeposition", 3412},
    {L"talvo.mic.movedownoneposition", 3413},
    {L"talvo.mic.getfirstmicseconds", 3414},
    {L"talvo.mic.doublefirstmicseconds", 3415},
    {L"talvo.mic.enablejoinmiclist", 3416},
    {L"talvo.mic.disablejoinmiclist", 3417},
    {L"talvo.mic.controlmiclist", 3418},
    {L"talvo.mic.releasemiclist", 3419},
    {L"talvo.mic.isjoinmiclistenabled", 3420},
    {L"talvo.mic.ismiclistcontrolled", 3421},
    {L"talvo.mic.sendmiclistnotification", 3422},
    {L"talvo.mic.getspeakinguserlist", 3423},
    // talvo.audio (48)
    {L"talvo.audio.startrecord", 3450},
    {L"talvo.audio.stoprecord", 3451},
    {L"talvo.audio.openkaraoke", 3452},
    {L"talvo.audio.closekaraoke", 3453},
    {L"talvo.audio.enableaudiomixing", 3454},
    {L"talvo.audio.disableaudiomixing", 3455},
    {L"talvo.audio.setkaraokeplayerpath", 3456},
    {L"talvo.audio.resetkaraokeplayerpath", 3457},
    {L"talvo.audio.setmicvolume", 3458},
    {L"talvo.audio.getmicvolume", 3459},
    {L"talvo.audio.setlistenvolume", 3460},
    {L"talvo.audio.getlistenvolume", 3461},
    {L"talvo.audio.setmicgain", 3462},
    {L"talvo.audio.unsetmicgain", 3463},
    {L"talvo.audio.getmicgain", 3464},
    {L"talvo.audio.setmicstate", 3465},
    {L"talvo.audio.getmicstate", 3466},
    {L"talvo.audio.setlistenstate", 3467},
    {L"talvo.audio.getlistenstate", 3468},
    {L"talvo.audio.enabledenoisemicrophone", 3469},
    {L"talvo.audio.isdenoisemicrophoneenable", 3470},
    {L"talvo.audio.enablevoicechange", 3471},
    {L"talvo.audio.isvoicechangeenable", 3472},
    {L"talvo.audio.enablevelunevoicechange", 3473},
    {L"talvo.audio.isvelunevoicechangeenable", 3474},
    {L"talvo.audio.setvelunevoicechangepreset", 3475},
    {L"talvo.audio.setvelunevoicechangepitch", 3476},
    {L"talvo.audio.setvelunevoicechangeformat", 3477},
    {L"talvo.audio.getspeekwhitelist", 3478},
    {L"talvo.audio.starttalking", 3479},
    {L"talvo.audio.stoptalking", 3480},
    {L"talvo.audio.istalking", 3481},
    {L"talvo.audio.registeraudiocontroller", 3482},
    {L"talvo.audio.unregisteraudiocontroller", 3483},
    {L"talvo.audio.getplayerlist", 3484},
    {L"talvo.audio.launchplayer", 3485},
    {L"talvo.audio.openlocalmediafile", 3486},
    {L"talvo.audio.ismicgain", 3487},
    {L"talvo.audio.enableaec", 3488},
    {L"talvo.audio.isenableaec", 3489},
    {L"talvo.audio.enablereverb", 3490},
    {L"talvo.audio.isenablereverb", 3491},
    {L"talvo.audio.setspeakkey", 3492},
    {L"talvo.audio.getspeakkey", 3493},
    {L"talvo.audio.setspeakbutton", 3494},
    {L"talvo.audio.getspeakbutton", 3495},
    {L"talvo.audio.setspeaktype", 3496},
    {L"talvo.audio.getspeaktype", 3497},
    // talvo.im (16)
    {L"talvo.im.chatto", 3500},
    {L"talvo.im.isfriend", 3501},
    {L"talvo.im.addfriend", 3502},
    {L"talvo.im.openchannelgroup", 3503},
    {L"talvo.im.addfriend2", 3504},
    {L"talvo.im.getallbuddylist", 3505},
    {L"talvo.im.getimuserinfo", 3506},
    {L"talvo.im.getimuserinfoex2", 3507},
    {L"talvo.im.strongkeyworldfilter", 3508},
    {L"talvo.im.asynchatto", 3509},
    {L"talvo.im.asynisfriend", 3510},
    {L"talvo.im.asynaddfriend", 3511},
    {L"talvo.im.asynopenchannelgroup", 3512},
    {L"talvo.im.asyngetallbuddylist", 3513},
    {L"talvo.im.asyngetimuserinfo", 3514},
    {L"talvo.im.asyngetimuserinfoex2", 3515},
    // talvo.security (9)
    {L"talvo.security.gettoken", 3600},
    {L"talvo.security.reportabuse", 3601},
    {L"talvo.security.keywordfilter", 3602},
    {L"talvo.security.videoregulatoryreport", 3603},
    {L"talvo.security.videoregulatoryreport2", 3604},
    {L"talvo.security.getnimboticket", 3605},
    {L"talvo.security.getpassport", 3606},
    {L"talvo.security.nimboopenurl", 3607},
    {L"talvo.security.sendhttprequestwithnimboticket", 3608},
    // talvo.version (2)
    {L"talvo.version.getsdkversion", 3630},
    {L"talvo.version.gettalvoversion", 3631},
    // talvo.channelwindow (7)
    {L"talvo.channelwindow.setwndminisize", 3660},
    {L"talvo.channelwindow.settempleminisize", 3661},
    {L"talvo.channelwindow.setleftareavisible", 3662},
    {L"talvo.channelwindow.setwndrealsize", 3663},
    {L"talvo.channelwindow.settemplesize", 3664},
    {L"talvo.channelwindow.showaudiowizard", 3665},
    {L"talvo.channelwindow.showtalvosettingframe", 3666},
    // talvo.http (1)
    {L"talvo.http.startrequest", 3670},
    // talvo.report (8)
    {L"talvo.report.activereport", 3680},
    {L"talvo.report.channelactivereport", 3681},
    {L"talvo.report.clickreport", 3682},
    {L"talvo.report.tlvreport", 3683},
    {L"talvo.report.httprealtimereport", 3684},
    {L"talvo.report.httprealtimereport2", 3685},
    {L"talvo.report.reportbysdk", 3686},
    {L"talvo.report.reportextbysdk", 3687},
    // talvo.msgcenter (6)
    {L"talvo.msgcenter.getitemlist", 3690},
    {L"talvo.msgcenter.openitem", 3691},
    {L"talvo.msgcenter.ignoreitem", 3692},
    {L"talvo.msgcenter.getaddbuddymsgitemlist", 3693},
    {L"talvo.msgcenter.openaddbuddymsgitem", 3694},
    {L"talvo.msgcenter.ignoreaddbuddymsgitem", 3695},
    // talvo.props (9)
    {L"talvo.props.asyninit", 3710},
    {L"talvo.props.asyngetreceivedprops", 3711},
    {L"talvo.props.asyngetmyprops", 3712},
    {L"talvo.props.asynbuyprops", 3713},
    {L"talvo.props.asyngetfreecurrency", 3714},
    {L"talvo.props.asyngiveprops", 3715},
    {L"talvo.props.asyngetappprops", 3716},
    {L"talvo.props.asyngivepropsbycurrency", 3717},
    {L"talvo.props.asyngetappprops2", 3718},
    // talvo.channelh5 (22)
    {L"talvo.channelh5.asynchanneltree", 3720},
    {L"talvo.channelh5.asynscrollbar", 3721},
    {L"talvo.channelh5.asynlightactive", 3722},
    {L"talvo.channelh5.asynopenlink", 3723},
    {L"talvo.channelh5.asynsubscribefield", 3724},
    {L"talvo.channelh5.asynchannelinfo", 3725},
    {L"talvo.channelh5.asyncreatesubchannel", 3726},
    {L"talvo.channelh5.asyndestroysubchannel", 3727},
    {L"talvo.channelh5.asynchangecursubsid", 3728},
    {L"talvo.channelh5.asynenablevoice", 3729},
    {L"talvo.channelh5.asynenabletext", 3730},
    {L"talvo.channelh5.asynkickoutuser", 3731},
    {L"talvo.channelh5.asynchangeuserrole", 3732},
    {L"talvo.channelh5.asynchangechannelname", 3733},
    {L"talvo.channelh5.asynchangechannelpassword", 3734},
    {L"talvo.channelh5.asynchangechannelstyle", 3735},
    {L"talvo.channelh5.asynchangememberlimit", 3736},
    {L"talvo.channelh5.asynsettextstatus", 3737},
    {L"talvo.channelh5.asynignorevoice", 3738},
    {L"talvo.channelh5.asynignoretext", 3739},
    {L"talvo.channelh5.asynsetvoicelist", 3740},
    {L"talvo.channelh5.asynuserinfoh5", 3741},
    // talvo.websocket (2)
    {L"talvo.websocket.startserver", 3890},
    {L"talvo.websocket.stopserver", 3891},
    // talvo.log (1)
    {L"talvo.log.print", 3999},
    // talvo.event.mic (15)
    {L"talvo.event.mic.onuserjoin", 5000},
    {L"talvo.event.mic.onuserleave", 5001},
    {L"talvo.event.mic.onusermove", 5002},
    {L"talvo.event.mic.onclear", 5003},
    {L"talvo.event.mic.onusermiclinked", 5004},
    {L"talvo.event.mic.onusermicunlinked", 5005},
    {L"talvo.event.mic.onmiclistmodechanged", 5006},
    {L"talvo.event.mic.onmicoperateresult", 5007},
    {L"talvo.event.mic.onmiclistcontrolled", 5008},
    {L"talvo.event.mic.onmiclistreleased", 5009},
    {L"talvo.event.mic.onenablejoinmiclist", 5010},
    {L"talvo.event.mic.ondisablejoinmiclist", 5011},
    {L"talvo.event.mic.onmiclisttimechanged", 5012},
    {L"talvo.event.mic.onuserspeakingstatechanged", 5013},
    {L"talvo.event.mic.onmiclistnotification", 5014},
    // talvo.event.audio (9)
    {L"talvo.event.audio.onrecorderr", 5030},
    {L"talvo.event.audio.onrecordfinished", 5031},
    {L"talvo.event.audio.onopenlocalmediafileresult", 5032},
    {L"talvo.event.audio.onvoiceenablechanged", 5033},
    {L"talvo.event.audio.onvelunevoiceenablechanged", 5034},
    {L"talvo.event.audio.onlistenvolumechange", 5035},
    {L"talvo.event.audio.onmicvolumechange", 5036},
    {L"talvo.event.audio.ontalking", 5037},
    {L"talvo.event.audio.onspeakerstatuechanged", 5038},
    // talvo.event.video (10)
    {L"talvo.event.video.onstreamstatus", 5100},
    {L"talvo.event.video.onplay", 5101},
    {L"talvo.event.video.oncamerastatus", 5102},
    {L"talvo.event.video.onpublishstatus", 5103},
    {L"talvo.event.video.onsubcribestatus", 5104},
    {L"talvo.event.video.onrecordstatus", 5105},
    {L"talvo.event.video.onrecordprogress", 5106},
    {L"talvo.event.video.onvideosize", 5107},
    {L"talvo.event.video.streammgranchorconfig", 5108},
    {L"talvo.event.video.viewerstreaminfo", 5109},
    // talvo.event.channel (19)
    {L"talvo.event.channel.onfocuschannelchannged", 5200},
    {L"talvo.event.channel.onchannelinfochannged", 5201},
    {L"talvo.event.channel.onsubchanneldel", 5202},
    {L"talvo.event.channel.onsubchanneladd", 5203},
    {L"talvo.event.channel.onuserenterchannel", 5204},
    {L"talvo.event.channel.onuserleavechannel", 5205},
    {L"talvo.event.channel.onchanneljoined", 5206},
    {L"talvo.event.channel.onchannelleft", 5207},
    {L"talvo.event.channel.onchannelleftreason", 5208},
    {L"talvo.event.channel.onasyngetusercount", 5209},
    {L"talvo.event.channel.onasyngetuserlist", 5210},
    {L"talvo.event.channel.onasynrequestuserlist", 5211},
    {L"talvo.event.channel.onsubscribeuidsready", 5212},
    {L"talvo.event.channel.onscrollbarinfo", 5213},
    {L"talvo.event.channel.onchanneltablenotify", 5214},
    {L"talvo.event.channel.onchanneloptionecho", 5220},
    {L"talvo.event.channel.onchanneluserrolechange", 5221},
    {L"talvo.event.channel.onchannelinputfontinfochanged", 5222},
    {L"talvo.event.channel.onchannelsmileselected", 5223},
    // talvo.event.transfer (5)
    {L"talvo.event.transfer.onrecvservicedata", 5300},
    {L"talvo.event.transfer.onserviceclosed", 5301},
    {L"talvo.event.transfer.onrecv", 5302},
    {L"talvo.event.transfer.onrecvlinkddata", 5303},
    {L"talvo.event.transfer.onrecvlinkduiddata", 5304},
    // talvo.event.security (1)
    {L"talvo.event.security.onhttprequestres", 5401},
    // talvo.event.chat (4)
    {L"talvo.event.chat.onpublicchat", 5420},
    {L"talvo.event.chat.onpublicchatfrom", 5421},
    {L"talvo.event.chat.onchat1", 5422},
    {L"talvo.event.chat.onchatfrom1", 5423},
    // talvo.event.http (1)
    {L"talvo.event.http.onhttpdownloadresult", 5430},
    // talvo.event.msgcenter (7)
    {L"talvo.event.msgcenter.onadditem", 5440},
    {L"talvo.event.msgcenter.onremoveitem", 5441},
    {L"talvo.event.msgcenter.onitemlistchanged", 5442},
    {L"talvo.event.msgcenter.onaddbuddyitemadd", 5443},
    {L"talvo.event.msgcenter.onaddbuddyitemremove", 5444},
    {L"talvo.event.msgcenter.onaddbuddyitemlistchanged", 5445},
    {L"talvo.event.msgcenter.onrejectaddbuddy", 5446},
    // talvo.event.propsasyn (14)
    {L"talvo.event.propsasyn.ongetreceiveprops", 5460},
    {L"talvo.event.propsasyn.ongetmyprops", 5461},
    {L"talvo.event.propsasyn.onbuyprops", 5462},
    {L"talvo.event.propsasyn.ongetfreecurrency", 5463},
    {L"talvo.event.propsasyn.ongetappprops", 5464},
    {L"talvo.event.propsasyn.ongiveprops", 5465},
    {L"talvo.event.propsasyn.ongivepropsbycurrencycallback", 5466},
    {L"talvo.event.propsasyn.ongetappprops2", 5467},
    {L"talvo.event.propsasyn.oninit", 5468},
    {L"talvo.event.propsasyn.onpurchaseprops", 5469},
    {L"talvo.event.propsasyn.ongivepropsbroadcast", 5470},
    {L"talvo.event.propsasyn.ongivepropsbycurrency", 5471},
    {L"talvo.event.propsasyn.ongivepropsbycurrency2", 5472},
    {L"talvo.event.propsasyn.ongetappprops3", 5473},
    // talvo.event.usersasyn (7)
    {L"talvo.event.usersasyn.ongetcurrentuserinfo", 5480},
    {L"talvo.event.usersasyn.ongetuserinfo", 5481},
    {L"talvo.event.usersasyn.onistextenable", 5482},
    {L"talvo.event.usersasyn.onisvoiceenable", 5483},
    {L"talvo.event.usersasyn.onuserinfochanged", 5484},
    {L"talvo.event.usersasyn.onistextenableex", 5485},
    {L"talvo.event.usersasyn.onisvoiceenableex", 5486},
    // talvo.event.imasyn (7)
    {L"talvo.event.imasyn.onimchatto", 5490},
    {L"talvo.event.imasyn.onisfriend", 5491},
    {L"talvo.event.imasyn.onaddfriend", 5492},
    {L"talvo.event.imasyn.onimopenchannelgroup", 5493},
    {L"talvo.event.imasyn.ongetallbuddylist", 5494},
    {L"talvo.event.imasyn.ongetimuserinfo", 5495},
    {L"talvo.event.imasyn.ongetimuserinfoex2", 5496},
    // talvo.event.channelh5 (16)
    {L"talvo.event.channelh5.onchanneltreenotify", 5500},
    {L"talvo.event.channelh5.onchannelinfo", 5501},
    {L"talvo.event.channelh5.onchanneluserlist", 5502},
    {L"talvo.event.channelh5.onchannelscrollinfo", 5503},
    {L"talvo.event.channelh5.onchannellightactive", 5504},
    {L"talvo.event.channelh5.onsendresult", 5505},
    {L"talvo.event.channelh5.onrolechanged", 5506},
    {L"talvo.event.channelh5.onjumpsubchannelneedpassword", 5507},
    {L"talvo.event.channelh5.onjumpsubchannelfail", 5508},
    {L"talvo.event.channelh5.onechooperationsignal", 5509},
    {L"talvo.event.channelh5.onechokickoutsignal", 5510},
    {L"talvo.event.channelh5.onsubchannelchangedh5", 5511},
    {L"talvo.event.channelh5.onchannelerror", 5512},
    {L"talvo.event.channelh5.onuserinfoh5", 5513},
    {L"talvo.event.channelh5.onchannelmsg", 5514},
    {L"talvo.event.channelh5.onsystemmessage", 5515},
};

const size_t g_commandTableSize = sizeof(g_commandTable) / sizeof(g_commandTable[0]);

namespace
{
std::wstring lowered(const wchar_t* s)
{
    std::wstring out(s);
    for (auto& c : out)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

// Ordered as zero-terminated sequences of unsigned 16-bit code units, as wcscmp orders them.
bool lessUnits(const std::wstring& a, const std::wstring& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return static_cast<unsigned short>(x) < static_cast<unsigned short>(y);
    });
}

// The rows' names in lower case, in table order, and the rows by id; made with the sort.
std::vector<std::wstring> g_loweredNames;
std::map<int, const CommandTableRow*> g_rowsById;

struct TableSorter
{
    TableSorter()
    {
        std::sort(g_commandTable, g_commandTable + g_commandTableSize,
                  [](const CommandTableRow& a, const CommandTableRow& b) {
                      return lessUnits(lowered(a.name), lowered(b.name));
                  });
        for (size_t i = 0; i < g_commandTableSize; ++i)
        {
            g_loweredNames.push_back(lowered(g_commandTable[i].name));
            g_rowsById[g_commandTable[i].id] = &g_commandTable[i];
        }
    }
} g_tableSorter;
} // namespace

namespace commandutil
{
int getCommandId(const CefString& name)
{
    const std::wstring key = lowered(name.c_str());
    auto it = std::lower_bound(g_loweredNames.begin(), g_loweredNames.end(), key, lessUnits);
    if (it != g_loweredNames.end() && *it == key)
        return g_commandTable[it - g_loweredNames.begin()].id;
    return -1;
}

const CommandTableRow* findCommandRow(int id)
{
    auto it = g_rowsById.find(id);
    return it == g_rowsById.end() ? nullptr : it->second;
}

bool isEventId(int id)
{
    const CommandTableRow* row = findCommandRow(id);
    return row && std::wcsncmp(row->name, L"talvo.event.", 12) == 0;
}
} // namespace commandutil
