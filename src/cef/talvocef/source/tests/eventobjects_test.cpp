// The objects of every family of events as pages get them, at the edges the families have: negative and zero
// counts, nested collections and where their items lie, ids and colours past 2^31, fractions kept, empty
// objects and ids that share one table.
#include "ceftalvoutils.h"
#include "fakev8/fakev8.h"
#include "pagetestsupport.h"
#include "../../../talvohost/tests/logcapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Case
{
    int id;
    const char* list;
    const char* object;
};

void expectObjects(const Case* cases, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        EXPECT_EQ(convert(cases[k].id, 0, listOf(cases[k].list)), cases[k].object) << cases[k].id << " " << cases[k].list;
}
#define EXPECT_OBJECTS(cases) expectObjects(cases, sizeof cases / sizeof *cases)

// A channel-page user entry (32 fixed items, then its lights) whose number items hold their own index, so a
// member tells where it was read; `lights` lights follow, also numbered by index.
std::string userItems(int first, int lights)
{
    static const char kinds[] = "dddddddbddbbddbbbbbdddddddbbbbss";
    std::string out;
    int at = first;
    for (const char* k = kinds; *k; ++k, ++at)
        out += *k == 'd' ? " d" + std::to_string(at) : *k == 'b' ? std::string(" b1") : " s\"" + std::to_string(at) + "\"";
    out += " d" + std::to_string(lights);
    ++at;
    for (int l = 0; l < lights; ++l, at += 6)
        out += " d" + std::to_string(at) + " d" + std::to_string(at + 1) + " d" + std::to_string(at + 2) + " s\"a\" s\"b\" s\"c\"";
    return out;
}
} // namespace

TEST(EventObjects, InnerWindowMicrophoneAndAudio)
{
    const Case cases[] = {
        {102, "d5 i0 d1", "{uidlist:[],uidcount:i0,cid:i5}"},
        {102, "d5 i-2 d1", "{uidlist:[],uidcount:i-2,cid:i5}"},
        {102, "d5 i2 d-1 d7", "{uidlist:[u4294967295,i7],uidcount:i2,cid:i5}"},
        {104, "d12.5 d3", "{uid:d12.5,cid:i3}"},
        {1000, "i42", "{menuid:i42}"},
        {5002, "d100 d200", "{uid:i100,afteruid:i200}"},
        {5012, "d1 d2 d-5", "{adminuid:i1,uid:i2,seconds:u4294967291}"},
        {5035, "d0.75", "{volume:d0.75}"},
        {5000, "d4294967295", "{uid:u4294967295}"},
        {5005, "d4294967295", "{uid:u4294967295}"},
    };
    EXPECT_OBJECTS(cases);
}

TEST(EventObjects, Video)
{
    const Case cases[] = {
        {5100, "d-1 i2", "{ret:i0,uid:u4294967295,status:i2}"},
        {5102, "i3", "{ret:i0,status:i3}"},
        {5103, "i3", "{ret:i0,status:i3}"},
        {5104, "i1 d-1", "{ret:i0,status:i1,uid:u4294967295}"},
        {5106, "d1.5 d2048", "{ret:i0,secs:d1.5,bytes:i2048}"},
        {5107, "d12.5 i640 i480", "{ret:i0,uid:d12.5,width:i640,height:i480}"},
        {5108, "s\"cfg\"", "{ret:i0,configs:s\"cfg\"}"},
        {5109, "s\"hd\"", "{ret:i0,levels:s\"hd\"}"},
        // A frame's handle that nobody registered reads nothing, in either form.
        {5101, "i12345", "{}"},
        {5101, "d1 i0 i16 i2 i2 i32 i0 i12345 i1", "{}"},
    };
    EXPECT_OBJECTS(cases);
}

TEST(EventObjects, Channel)
{
    const Case cases[] = {
        {5213, "i1 i2 d3 i0 d9 d9 d9", "{status:i1,totelcount:i2,locateuid:i3,listcount:i0}"},
        {5213, "i1 i2 d3 i-1 d9 d9 d9", "{status:i1,totelcount:i2,locateuid:i3,listcount:u4294967295}"},
        {5213, "i1 i9 d3 i2 d10 d20 d30 d11 d21 d-1",
         "{status:i1,totelcount:i9,locateuid:i3,listcount:i2,cidarray:[i10,i11],scrollposarray:[i20,i21],"
         "scrolluidarray:[i30,u4294967295]}"},
        {5214, "i7 i1 i2 d10 d3 d11 d4", "{totelcount:i7,type:i1,listcount:i2,cidarray:[i10,i11],cidcountarray:[i3,i4]}"},
        // More rows than the list holds: only the whole rows it has.
        {5214, "i7 i1 i2000000000 d10 d3 d11", "{totelcount:i7,type:i1,listcount:i2000000000,cidarray:[i10],cidcountarray:[i3]}"},
        {5222, "s\"Arial\" i12 b1 b0 b1 d4278190335",
         "{family:s\"Arial\",pointsize:i12,bold:b1,italic:b0,underline:b1,rgba:u4278190335}"},
        {5222, "s\"Arial\" i12 b1 b0 b1 d-16776961",
         "{family:s\"Arial\",pointsize:i12,bold:b1,italic:b0,underline:b1,rgba:u4278190335}"},
        {5209, "i-1", "{count:u4294967295}"},
        {5204, "d1 d2", "{uid:i1,channelid:i2}"},
        {5205, "d1 d2", "{uid:i1,channelid:i2}"},
        {5206, "d1 s\"n\" d2 d3 d4 s\"u\" b1 i-7",
         "{sid:i1,channelname:s\"n\",asid:i2,usercount:i3,logindex:i4,customlogourl:s\"u\",islimit:b1,style:i-7}"},
        {5221, "d1 d2 i3 i4 d5", "{admin:i1,who:i2,oldrole:i3,newrole:i4,specsid:i5}"},
    };
    EXPECT_OBJECTS(cases);
}

TEST(EventObjects, TransferSecurityChatAndHttp)
{
    const Case cases[] = {
        {5300, "d3000000000 s\"x\"", "{ret:i0,serviceid:i-1294967296,data:s\"x\"}"},
        {5303, "d3000000000 d1 s\"x\"", "{ret:i0,linkdid:u3000000000,uri:i1,data:s\"x\"}"},
        {5302, "i2 s\"abc\" i99", "{ret:i0,type:i2,data:s\"abc\",size:i99}"},
        {5301, "d-1", "{ret:i0,serviceid:i-1}"},
        {5304, "d1 d2 d3 s\"x\"", "{ret:i0,linkdid:i1,uid:i2,uri:i3,data:s\"x\"}"},
        {5401, "d-1 s\"ok\" b1", "{cookie:u4294967295,response:s\"ok\",success:b1}"},
        {5420, "d7 s\"hi\"", "{uid:i7,msg:s\"hi\"}"},
        {5421, "d7 s\"hi\"", "{uid:i7,msg:s\"hi\"}"},
        {5423, "d7 s\"hi\" i-1 s\"e\" s\"{}\"", "{uid:i7,msg:s\"hi\",size:u4294967295,extrainfo:s\"e\",jsoninfo:s\"{}\"}"},
        {5430, "s\"img\" s\"http://a/\" s\"c:\\\\f\" b1", "{type:s\"img\",url:s\"http://a/\",cachedfile:s\"c:\\\\f\",successful:b1}"},
    };
    EXPECT_OBJECTS(cases);
}

TEST(EventObjects, MessageCentrePropsUsersAndInstantMessages)
{
    const Case cases[] = {
        {5440, "d1 i2 s\"t\" i3 d-1 s\"n\" s\"o\"",
         "{id:i1,type:i2,tittle:s\"t\",itemcount:i3,targetuserid:u4294967295,targetusername:s\"n\",targetuserothername:s\"o\"}"},
        {5442, "i5", "{ret:i0}"},
        {5445, "", "{ret:i0}"},
        {5460, "d0 i5 i0 d42", "{listcount:i0,errorcode:i5,ret:i0,uid:i42}"},
        {5460, "d2 d7 d3 d9 d1 i8 i0 d42", "{listcount:i2,propobj:{7:i3,9:i1},errorcode:i8,ret:i0,uid:i42}"},
        {5460, "d2 d7 d3 d7 d1 i8 i0 d42", "{listcount:i2,propobj:{7:i1},errorcode:i8,ret:i0,uid:i42}"},
        {5461, "d0 d0 i4 i1", "{errorcode:i4,ret:i1}"},
        {5461, "d1 d5 i-2 d100 b1 d1 d3 d4 i0 i6",
         "{accountobjarray:[{uid:i5,type:u4294967294,amount:i100,isfrozen:b1}],propobj:{3:i4},errorcode:i0,ret:i6}"},
        {5464, "d0 s\"never read\"", "{propobjlistarray:[]}"},
        {5464, "d1 d10 s\"rose\" s\"http://i\" d3 d1 s\"k\" s\"v\" d0",
         "{propobjlistarray:[{id:i10,name:s\"rose\",iconurl:s\"http://i\",appid:i3,descobj:{k:s\"v\"},priceobj:{}}]}"},
        {5467, "i0 i2 s\"x\" d1 d10 s\"n\" s\"u\" d3 d0 d1 i5 d99",
         "{ret:i0,errorcode:i2,expand:s\"x\",propobjlistarray:[{id:i10,name:s\"n\",iconurl:s\"u\",appid:i3,descobj:{},"
         "priceobj:{5:i99}}]}"},
        {5471, "d1 d2 s\"a\" d3 d4 s\"b\" i0 d5 d6 i1 d2.5 s\"e\" i9",
         "{useruid:i1,userimid:i2,usernickname:s\"a\",receiveruid:i3,receiverimid:i4,receivernickname:s\"b\","
         "errorcode:i0,propid:i5,propcount:i6,currencytype:i1,cost:d2.5,expand:s\"e\"}"},
        {5472, "d1 d2 s\"a\" d3 d4 s\"b\" i0 d5 d6 i1 d2.5 s\"e\" i9",
         "{useruid:i1,userimid:i2,usernickname:s\"a\",receiveruid:i3,receiverimid:i4,receivernickname:s\"b\","
         "errorcode:i0,propid:i5,propcount:i6,currencyType:i1,cost:d2.5,expand:s\"e\",ret:i9}"},
        {5465, "d1 d2 s\"a\" d3 d4 s\"b\" d5 i-1 s\"e\" d6 i0",
         "{useruid:i1,userimid:i2,usernickname:s\"a\",receiveruid:i3,receiverimid:i4,receivernickname:s\"b\","
         "realcount:i5,errorcode:i-1,expand:s\"e\",propid:i6,ret:i0}"},
        {5481, "d1 d2 d3 s\"n\" d4 d5 s\"s\" b1 i-1 d6 i7",
         "{uid:i1,imid:i2,level:i3,name:s\"n\",role:i4,sex:i5,sign:s\"s\",isvip:b1,viplevel:i-1,points:i6,contribution:i7}"},
        {5486, "d7 b1", "{uid:i7,enable:b1}"},
        {5493, "i-3", "{ret:i-3}"},
        {5494, "d3 d1 d2 d-1", "{uidlist:[i1,i2,u4294967295]}"},
        {5494, "d0 d1", "{uidlist:[]}"},
        {5494, "d4294967295 d1", "{uidlist:[i1]}"}, // a count far beyond the items
        {5495, "d1 d2 d3 i-1 i4 s\"n\" s\"r\" s\"h\" s\"u\"",
         "{uid:i1,imid:i2,level:i3,sex:u4294967295,status:i4,nick:s\"n\",remark:s\"r\",headerimagepath:s\"h\",url:s\"u\"}"},
    };
    EXPECT_OBJECTS(cases);
}

TEST(EventObjects, ChannelPage)
{
    const Case cases[] = {
        {5500, "d1 s\"r\" d2 d10 b1 s\"a\" d1 d20 s\"sub\" d11 b0 s\"b\" d0",
         "{ret:i0,receptionsid:i1,receptionsidname:s\"r\",dataobjarray:[{sid:i10,ishugechannel:b1,sidname:s\"a\","
         "subdataobjarray:[{subsid:i20,subsidname:s\"sub\"}]},{sid:i11,ishugechannel:b0,sidname:s\"b\",subdataobjarray:[]}]}"},
        {5500, "d1 s\"r\" d0", "{ret:i0,receptionsid:i1,receptionsidname:s\"r\",dataobjarray:[]}"},
        {5501, "i-1 i1 d5 d6 i7 s\"n\" b1 b0 b1 b0 i8 i9 i10 d11 d14",
         "{ret:i0,totalusercount:u4294967295,dataobjarray:[{sid:i5,pid:i6,innerusercount:i7,sidname:s\"n\",haspasswd:b1,"
         "isalltextdisable:b0,ispub:b1,ischarge:b0,style:i8,memberlimit:i9,type:i10,owneruid:i11,channeljifen:i14}]}"},
        {5502, "d77 d0", "{ret:i0,cid:i77,dataobjarray:[]}"},
        {5503, "d0", "{ret:i0,dataobjarray:[]}"},
        {5503, "d1 d2 d3 d4 d5", "{ret:i0,dataobjarray:[{cid:i2,usercount:i3,uid:i4,pos:i5}]}"},
        {5508, "i1 s\"x\"", "{}"},
        {5514, "d1 d2 i-1 s\"n\" s\"m\"", "{uid:i1,imid:i2,role:u4294967295,nick:s\"n\",msg:s\"m\"}"},
        {5510, "d1 d2 i-3 s\"c\" s\"r\"", "{admin:i1,uid:i2,mins:i-3,channelname:s\"c\",reason:s\"r\"}"},
    };
    EXPECT_OBJECTS(cases);
}

TEST(EventObjects, ChannelPageUserEntriesAndTheirLights)
{
    // Two users without lights: the first's fixed items are 2-33 and its light count 34; the second starts at 35.
    std::string two = convert(5502, 0, listOf("d77 d2" + userItems(2, 0) + userItems(35, 0)));
    EXPECT_NE(two.find("dataobjarray:[{uid:i2,role:i3,"), std::string::npos) << two;
    EXPECT_NE(two.find("nickname:s\"32\",sign:s\"33\",lightobjarray:[]},{uid:i35,"), std::string::npos) << two;
    EXPECT_EQ(two.rfind("{ret:i0,cid:i77,", 0), 0u) << two;

    // One user with one light (5513, count at item 0): the light's lightid is item 34; items 0-39 are used.
    std::string lit = convert(5513, 0, listOf("d1" + userItems(1, 1) + " d999"));
    EXPECT_NE(lit.find("lightobjarray:[{lightid:i34,tipwinwidth:i35,tipwinheight:i36,lightdengji:s\"a\","
                       "lighticonurl:s\"b\",lighttooltip:s\"c\"}]}]}"),
              std::string::npos)
        << lit;
    EXPECT_EQ(lit.find("999"), std::string::npos) << "item 40 is not read";
}

TEST(EventObjects, AGiftOfPropsIsLoggedWithoutItsExpand)
{
    LogCapture log(1);
    convert(5465, 0, listOf("d1 d-1 s\"giver\" d3 d4 s\"taker\" d5 i-2 s\"private-note\" d6 i0"));
    const auto all = log.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].tag, "CEF");
    EXPECT_EQ(all[0].level, 1);
    EXPECT_EQ(all[0].function, "CefTalvoUtils::ArguementList2V8Object");
    EXPECT_EQ(all[0].text, L"IPropsCallback_OnGiveProps useruid=1 userimid=4294967295 usernickname=giver receiveruid=3 "
                           L"receiverimid=4 receivernickname=taker realcount=5 errorcode=-2 propid=6 ret=0");
}
