// "talvo.mic.": the client's microphone queue. Every command forwards to the client; the list readers answer
// with the counted-list layout (the speaking users come back under `miclist` too).
#include "clientcommandrows.h"

#include <iterator>

namespace clientcommands
{
namespace
{
using namespace rowkit;

Row counted(int id, const char* list)
{
    return Row{id, {}, Layout::CountedList, {}, list};
}

const Row kRows[] = {
    counted(3400, "miclist"),                  // getmiclist
    plain(3401),                               // joinmiclist
    plain(3402),                               // leavemiclist
    plain(3403, {U("uid")}),                   // pullusertomiclist
    plain(3404, {U("uid")}),                   // kickmiclistuser
    plain(3405, {U("uid")}),                   // moveusertotop
    plain(3406),                               // clearmiclist
    counted(3407, "linkedmiclist"),            // getlinkedmiclist
    plain(3408, {U("uid")}),                   // linkmictothequeuehead
    plain(3409, {U("uid")}),                   // removefromlinkedmiclist
    plain(3410, {}, {mI("mode", 1)}),          // getmiclistmode
    plain(3411, {I("mode")}),                  // setmiclistmode
    plain(3412, {U("uid")}),                   // moveuponeposition
    plain(3413, {U("uid")}),                   // movedownoneposition
    plain(3414, {}, {mI("seconds", 1)}),       // getfirstmicseconds
    plain(3415),                               // doublefirstmicseconds
    plain(3416),                               // enablejoinmiclist
    plain(3417),                               // disablejoinmiclist
    plain(3418),                               // controlmiclist
    plain(3419),                               // releasemiclist
    plain(3420, {}, {mB("enable", 1)}),        // isjoinmiclistenabled
    plain(3421, {}, {mB("controlled", 1)}),    // ismiclistcontrolled
    plain(3422),                               // sendmiclistnotification
    counted(3423, "miclist"),                  // getspeakinguserlist
};
} // namespace

extern const Family kMicCommands = {kRows, std::size(kRows)};
} // namespace clientcommands
