// Client commands described as rows: the page's parameters copied into a positional argument list, one
// synchronous call of the client-command handler under (id, 10100), and the handler's result list turned into
// the page's result object by a layout. The families of commands that only forward to the client are tables of
// such rows (miccommands, audiocommands, imcommands, securitycommands, reportcommands, propscommands,
// channelh5commands, httpcommands); commands that do work of their own there are ordinary bodies.
#pragma once

#include "commandutil.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace clientcommands
{
// How a member of the page's parameters object is read, and what it becomes in the argument list.
enum class Param
{
    Int,       // GetIntValue, stored as an int
    UInt,      // GetUIntValue, stored as a double holding the exact unsigned value
    Double,    // GetDoubleValue, stored as a double
    Bool,      // GetBoolValue, stored as a bool
    String,    // GetStringValue, stored as a string
    UIntArray, // only when the member is an array of m elements: the int m, then each element as UInt
    UIntAsInt, // GetUIntValue, stored as an int of the same 32 bits (from 2147483648 up: negative)
};

struct ParamSpec
{
    const char* name;
    Param kind;
};

// How an entry of the result list becomes a member of the result object.
enum class Result
{
    Int,            // an int entry
    Bool,           // a bool entry
    String,         // a string entry
    Double,         // a double entry
    UIntFromDouble, // a double entry truncated toward zero, its low 32 bits as unsigned
    IntFromDouble,  // the same bits read as signed
    UIntFromInt,    // an int entry's 32 bits read as unsigned
};

struct MemberSpec
{
    const char* name;
    Result kind;
    int entry;
    bool onSuccessOnly; // set only when the status in entry 0 is 0
};

enum class Layout
{
    Plain,        // `ret` (entry 0), then the members, whatever the status
    StatusRecord, // status 0: `ret` then the members; otherwise `ret` and `errorstr` (entry 1)
    CountedList,  // status 0: `ret`, `listcount` (entry 1), the list of uints from entry 2 when the count is
                  // above 0; otherwise `ret`, `errorstr` (entry 1), `listcount` (entry 2)
    WhiteList,    // `ret`, `listcount` (entry 1), the list of uints from entry 2 when the count is above 0
    PlayerList,   // `ret`, `count` (entry 1), then with the stride in entry 2 `namearray` and `patharray`
    ItemList,     // `ret`, `count` (entry 1), then with the stride in entry 2 the seven item arrays
    Custom,       // the row's `build` makes the whole result object
};

// A result object made from the handler's result list (called inside the page's context).
typedef CefRefPtr<CefV8Value> (*ResultBuilder)(CefRefPtr<CefListValue> list);
// Whether a client's result list holds, with their kinds, the entries a Custom row's builder reads.
typedef bool (*ResultFits)(CefRefPtr<CefListValue> list);

struct Row
{
    int id;
    std::vector<ParamSpec> params; // none: the parameters object is not required and no list is handed on
    Layout layout;
    std::vector<MemberSpec> members; // Plain and StatusRecord: the members after `ret`
    const char* listName;            // CountedList and WhiteList: the list member
    ResultBuilder build = nullptr;   // Custom
    const char* missingText = nullptr; // the refusal without parameters, when not "need object parameter"
    ResultFits fits = nullptr;         // Custom: what a client's answer must hold; none: the status alone
};

// One family's rows.
struct Family
{
    const Row* rows;
    size_t count;
};

// The families' tables (one file each) and the commands among them that have bodies of their own.
extern const Family kMicCommands;
extern const Family kAudioCommands;
extern const Family kImCommands;
extern const Family kSecurityCommands;
extern const Family kReportCommands;
extern const Family kPropsCommands;
extern const Family kChannelH5Commands;
extern const Family kHttpCommands;
// The page's own commands and the families of users, video, channels and chat, transfers and the inner media
// commands (usercommands, videocommands, channelcommands, transfercommands, innermediacommands; the bodies of
// the inner commands in innercommands.h).
extern const Family kUserCommands;
extern const Family kVideoCommands;
extern const Family kChannelCommands;
extern const Family kTransferCommands;
extern const Family kInnerMediaCommands;
std::vector<const Family*> families();
std::vector<std::pair<int, commandutil::CommandBody>> ownBodies();
std::vector<std::pair<int, commandutil::CommandBody>> innerBodies();

// Short spellings for the tables.
namespace rowkit
{
inline ParamSpec I(const char* n) { return {n, Param::Int}; }
inline ParamSpec U(const char* n) { return {n, Param::UInt}; }
inline ParamSpec D(const char* n) { return {n, Param::Double}; }
inline ParamSpec B(const char* n) { return {n, Param::Bool}; }
inline ParamSpec S(const char* n) { return {n, Param::String}; }
inline ParamSpec UArray(const char* n) { return {n, Param::UIntArray}; }
inline MemberSpec mI(const char* n, int e) { return {n, Result::Int, e, false}; }
inline MemberSpec mB(const char* n, int e) { return {n, Result::Bool, e, false}; }
inline MemberSpec mS(const char* n, int e) { return {n, Result::String, e, false}; }
inline MemberSpec mD(const char* n, int e) { return {n, Result::Double, e, false}; }
inline MemberSpec mUD(const char* n, int e) { return {n, Result::UIntFromDouble, e, false}; }
inline MemberSpec mID(const char* n, int e) { return {n, Result::IntFromDouble, e, false}; }
// `ret` (entry 0) and nothing more; with parameters, members after `ret`.
inline Row plain(int id, std::vector<ParamSpec> params = {}, std::vector<MemberSpec> members = {})
{
    return Row{id, std::move(params), Layout::Plain, std::move(members), nullptr};
}
} // namespace rowkit

// The families of the page API that forward to the client, and the commands with bodies of their own among
// them (websocket answers, the page log); the dispatcher adds them all once.
std::vector<std::pair<int, commandutil::CommandBody>> familyBodies();

// An entry of the result list as a page value of the kind; `n` unsigned values from entry `first` on as a page
// array, bounded by the entries the list holds.
CefRefPtr<CefV8Value> resultValue(CefRefPtr<CefListValue> list, Result kind, size_t entry);
CefRefPtr<CefV8Value> resultArray(CefRefPtr<CefListValue> list, Result kind, int n, size_t first);

// Whether a result list the client answered holds, with their kinds, the entries the result of command `id`
// reads (the int status at entry 0 for every command and subscription; the members, and the counts of the
// list layouts, by the row). A list that does not is no answer.
bool replyFits(int id, CefRefPtr<CefListValue> list);

// The body that serves every row: reads the call's parameters by the row of `call.id`.
void runRow(commandutil::Call& call);
// The row of a command id among the families, or null.
const Row* findRow(int id);

// The common refusal of a command that reads parameters and got none: `text` is thrown into the page and is
// the result's `errorstr`, with `ret` -1. False then; true when the parameters object is there.
bool requireParameters(commandutil::Call& call, const char* text = "need object parameter");
} // namespace clientcommands
