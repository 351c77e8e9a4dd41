// "talvo.audio.": recording, karaoke, volumes, gain, microphone and listening state, voice effects, the
// speaking key, button and type, the players and the speaking white list. Every command forwards to the client;
// no reader branches on the status.
#include "clientcommandrows.h"

#include <iterator>

namespace clientcommands
{
namespace
{
using namespace rowkit;

const Row kRows[] = {
    plain(3450, {S("filename")}),                    // startrecord
    plain(3451),                                     // stoprecord
    plain(3452),                                     // openkaraoke
    plain(3453),                                     // closekaraoke
    plain(3454),                                     // enableaudiomixing
    plain(3455),                                     // disableaudiomixing
    plain(3456, {S("playerpath")},                   // setkaraokeplayerpath
          {mS("originplayerpath", 1), mUD("originplayerpathsize", 2), mI("originsoftwaremixenable", 3)}),
    plain(3457, {S("playerpath"), B("softwaremixenable")}), // resetkaraokeplayerpath
    plain(3458, {D("volume")}),                      // setmicvolume
    plain(3459, {}, {mD("volume", 1)}),              // getmicvolume
    plain(3460, {D("volume")}),                      // setlistenvolume
    plain(3461, {}, {mD("volume", 1)}),              // getlistenvolume
    plain(3462),                                     // setmicgain
    plain(3463),                                     // unsetmicgain
    plain(3464, {}, {mD("scale", 1)}),               // getmicgain
    plain(3465, {I("state")}),                       // setmicstate
    plain(3466, {}, {mI("state", 1)}),               // getmicstate
    plain(3467, {I("state")}),                       // setlistenstate
    plain(3468, {}, {mI("state", 1)}),               // getlistenstate
    plain(3469, {B("enable")}),                      // enabledenoisemicrophone
    plain(3470, {}, {mB("enable", 1)}),              // isdenoisemicrophoneenable
    plain(3471, {B("enable")}),                      // enablevoicechange
    plain(3472, {}, {mB("enable", 1)}),              // isvoicechangeenable
    plain(3473, {B("enable")}),                      // enablevelunevoicechange
    plain(3474, {}, {mB("enable", 1)}),              // isvelunevoicechangeenable
    plain(3475, {I("type")}),                        // setvelunevoicechangepreset
    plain(3476, {D("value")}),                       // setvelunevoicechangepitch
    plain(3477, {D("value")}),                       // setvelunevoicechangeformat
    Row{3478, {}, Layout::WhiteList, {}, "userlist"}, // getspeekwhitelist
    plain(3479),                                     // starttalking
    plain(3480),                                     // stoptalking
    plain(3481, {}, {mB("istalking", 1)}),           // istalking
    plain(3482),                                     // registeraudiocontroller
    plain(3483),                                     // unregisteraudiocontroller
    Row{3484, {}, Layout::PlayerList, {}, nullptr},  // getplayerlist
    plain(3485, {S("path")}),                        // launchplayer
    plain(3486),                                     // openlocalmediafile
    plain(3487, {}, {mB("enable", 1)}),              // ismicgain
    plain(3488, {B("enable")}),                      // enableaec
    plain(3489, {}, {mB("enable", 1)}),              // isenableaec
    plain(3490, {B("enable")}),                      // enablereverb
    plain(3491, {}, {mB("enable", 1)}),              // isenablereverb
    plain(3492, {I("virtualKey"), I("scanCode")}),   // setspeakkey
    plain(3493, {}, {mI("virtualKey", 1), mI("scanCode", 2)}), // getspeakkey
    plain(3494, {I("mouseButton")}),                 // setspeakbutton
    plain(3495, {}, {mI("mouseButton", 1)}),         // getspeakbutton
    plain(3496, {I("SpeakType")}),                   // setspeaktype
    plain(3497, {}, {mI("SpeakType", 1)}),           // getspeaktype
};
} // namespace

extern const Family kAudioCommands = {kRows, std::size(kRows)};
} // namespace clientcommands
