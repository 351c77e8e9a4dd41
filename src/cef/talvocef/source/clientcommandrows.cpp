#include "clientcommandrows.h"

#include "eventconversion.h"
#include "msghandlerargs.h"
#include "msghandlerregistry.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace clientcommands
{
namespace
{
const std::map<int, const Row*>& rowsById()
{
    static std::map<int, const Row*> table;
    static std::once_flag built;
    std::call_once(built, [] {
        for (const Family* family : families())
            for (size_t i = 0; i < family->count; ++i)
                table.emplace(family->rows[i].id, &family->rows[i]);
    });
    return table;
}

// A member of the parameters object read by name with the getter of its kind; a missing member (or one the
// engine cannot give) reads as the getter's empty value.
CefRefPtr<CefV8Value> member(const commandutil::Call& call, const char* name)
{
    CefRefPtr<CefV8Value> value = call.parameters ? call.parameters->GetValue(name) : nullptr;
    return value ? value : CefV8Value::CreateUndefined();
}

// The argument list has no unsigned kind: an unsigned id travels as the double of the same value.
double unsignedAsDouble(uint32_t value)
{
    double d = (double)(int32_t)value;
    return d < 0 ? d + 4294967296.0 : d;
}

// The most elements a list parameter may have: the count the page gives is the length of the list handed on, so
// an array whose length says billions (sparse or not) is refused before anything is made for it.
const int kMaxListEntries = 16384;

// False when the member cannot be handed on (a list longer than the bound).
bool appendParam(CefRefPtr<CefListValue> list, const commandutil::Call& call, const ParamSpec& param)
{
    CefRefPtr<CefV8Value> value = member(call, param.name);
    const size_t next = list->GetSize();
    switch (param.kind)
    {
    case Param::Int:
        list->SetInt(next, value->GetIntValue());
        break;
    case Param::UInt:
        list->SetDouble(next, unsignedAsDouble(value->GetUIntValue()));
        break;
    case Param::Double:
        list->SetDouble(next, value->GetDoubleValue());
        break;
    case Param::Bool:
        list->SetBool(next, value->GetBoolValue());
        break;
    case Param::String:
        list->SetString(next, value->GetStringValue());
        break;
    case Param::UIntAsInt:
        list->SetInt(next, (int32_t)value->GetUIntValue());
        break;
    case Param::UIntArray:
        // Anything but an array leaves the list as it is: neither a count nor an element.
        if (value->IsArray())
        {
            // A length past 2^31 reads as negative.
            const int length = value->GetArrayLength();
            if (length < 0 || length > kMaxListEntries)
                return false;
            list->SetInt(next, length);
            for (int i = 0; i < length; ++i)
            {
                CefRefPtr<CefV8Value> element = value->GetValue(i);
                list->SetDouble(next + 1 + i, unsignedAsDouble(element ? element->GetUIntValue() : 0));
            }
        }
        break;
    }
    return true;
}

CefRefPtr<CefV8Value> entryValue(CefRefPtr<CefListValue> list, Result kind, size_t entry)
{
    switch (kind)
    {
    case Result::Int:
        return CefV8Value::CreateInt(list->GetInt(entry));
    case Result::Bool:
        return CefV8Value::CreateBool(list->GetBool(entry));
    case Result::String:
        return CefV8Value::CreateString(list->GetString(entry));
    case Result::Double:
        return CefV8Value::CreateDouble(list->GetDouble(entry));
    case Result::UIntFromDouble:
        return CefV8Value::CreateUInt(eventconv::doubleToUInt32(list->GetDouble(entry)));
    case Result::IntFromDouble:
        return CefV8Value::CreateInt(eventconv::doubleToInt32(list->GetDouble(entry)));
    case Result::UIntFromInt:
        return CefV8Value::CreateUInt((uint32_t)list->GetInt(entry));
    }
    return CefV8Value::CreateUndefined();
}

void set(CefRefPtr<CefV8Value> object, const char* name, CefRefPtr<CefV8Value> value)
{
    object->SetValue(name, value, V8_PROPERTY_ATTRIBUTE_NONE);
}

// How many groups of `stride` entries starting at `first` the list really holds, each needing the entries up to
// `first + i * stride + last`, at most `count`. Counts and strides come from the client: a count of billions, a
// stride of 0 or below (which would read the same entries again and again) or one shorter than a group reads
// nothing past what is there.
int groupsPresent(int count, int64_t first, int64_t stride, int64_t last, int64_t minStride, size_t size)
{
    if (count <= 0 || stride < minStride)
        return 0;
    const int64_t room = (int64_t)size - first - last; // entries left for the group starts
    if (room <= 0)
        return 0;
    const int64_t groups = (room - 1) / stride + 1;
    return (int)std::min<int64_t>(count, groups);
}

struct Column
{
    const char* name;
    Result kind;
};

// Records of parallel arrays: `count` (entry 1) records `stride` (entry 2) entries apart from entry 3 on, one
// page array per column, column c of a record at the record's start + c (bounded by the entries present).
template <size_t N>
void setColumns(CefRefPtr<CefV8Value> object, CefRefPtr<CefListValue> list, const Column (&columns)[N])
{
    const int n = list->GetInt(1);
    const int stride = list->GetInt(2);
    set(object, "count", CefV8Value::CreateInt(n));
    if (n <= 0)
        return;
    const int length = groupsPresent(n, 3, stride, N - 1, N, list->GetSize());
    CefRefPtr<CefV8Value> arrays[N];
    for (auto& a : arrays)
        a = CefV8Value::CreateArray(length);
    for (int i = 0; i < length; ++i)
    {
        const size_t p = 3 + (size_t)i * (size_t)stride;
        for (size_t c = 0; c < N; ++c)
            arrays[c]->SetValue(i, entryValue(list, columns[c].kind, p + c));
    }
    for (size_t c = 0; c < N; ++c)
        set(object, columns[c].name, arrays[c]);
}

CefRefPtr<CefV8Value> buildResult(const Row& row, CefRefPtr<CefListValue> list)
{
    const int status = list->GetInt(0);
    CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
    set(object, "ret", CefV8Value::CreateInt(status));
    switch (row.layout)
    {
    case Layout::Plain:
        for (const MemberSpec& m : row.members)
            if (!m.onSuccessOnly || status == 0)
                set(object, m.name, entryValue(list, m.kind, m.entry));
        break;
    case Layout::StatusRecord:
        if (status != 0)
            set(object, "errorstr", CefV8Value::CreateString(list->GetString(1)));
        else
            for (const MemberSpec& m : row.members)
                set(object, m.name, entryValue(list, m.kind, m.entry));
        break;
    case Layout::CountedList:
        if (status != 0)
        {
            set(object, "errorstr", CefV8Value::CreateString(list->GetString(1)));
            set(object, "listcount", CefV8Value::CreateInt(list->GetInt(2)));
            break;
        }
        [[fallthrough]];
    case Layout::WhiteList:
    {
        const int n = list->GetInt(1);
        set(object, "listcount", CefV8Value::CreateInt(n));
        if (n > 0)
            set(object, row.listName, resultArray(list, Result::UIntFromDouble, n, 2));
        break;
    }
    case Layout::PlayerList:
    {
        // Player i: its name at 3 + i * stride, its path right after it.
        static const Column columns[] = {{"namearray", Result::String}, {"patharray", Result::String}};
        setColumns(object, list, columns);
        break;
    }
    case Layout::Custom:
        return row.build(list);
    case Layout::ItemList:
    {
        static const Column columns[] = {
            {"idarray", Result::UIntFromDouble},
            {"typearray", Result::UIntFromInt},
            {"tittlearray", Result::String},
            {"itemcountarray", Result::UIntFromInt},
            {"targetuseridarray", Result::UIntFromDouble},
            {"targetusernamearray", Result::String},
            {"targetuserothernamearray", Result::String},
        };
        setColumns(object, list, columns);
        break;
    }
    }
    return object;
}
} // namespace

std::vector<const Family*> families()
{
    return {&kMicCommands,     &kAudioCommands, &kImCommands,        &kSecurityCommands,
            &kReportCommands,  &kPropsCommands, &kChannelH5Commands, &kHttpCommands,
            &kUserCommands,    &kVideoCommands, &kChannelCommands,   &kTransferCommands,
            &kInnerMediaCommands};
}

const Row* findRow(int id)
{
    const auto& rows = rowsById();
    auto it = rows.find(id);
    return it == rows.end() ? nullptr : it->second;
}

CefRefPtr<CefV8Value> resultValue(CefRefPtr<CefListValue> list, Result kind, size_t entry)
{
    return entryValue(list, kind, entry);
}

CefRefPtr<CefV8Value> resultArray(CefRefPtr<CefListValue> list, Result kind, int n, size_t first)
{
    const int length = groupsPresent(n, (int64_t)first, 1, 0, 1, list->GetSize());
    CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(length);
    for (int i = 0; i < length; ++i)
        array->SetValue(i, entryValue(list, kind, first + i));
    return array;
}

namespace
{
bool entryFits(CefRefPtr<CefListValue> list, Result kind, int entry)
{
    if (entry < 0 || (size_t)entry >= list->GetSize())
        return false;
    const CefValueType type = list->GetType(entry);
    switch (kind)
    {
    case Result::Int:
    case Result::UIntFromInt:
        return type == VTYPE_INT;
    case Result::Bool:
        return type == VTYPE_BOOL;
    case Result::String:
        return type == VTYPE_STRING;
    case Result::Double:
    case Result::UIntFromDouble:
    case Result::IntFromDouble:
        return type == VTYPE_DOUBLE || type == VTYPE_INT;
    }
    return false;
}
} // namespace

bool replyFits(int id, CefRefPtr<CefListValue> list)
{
    if (!list || !entryFits(list, Result::Int, 0))
        return false;
    const Row* row = findRow(id);
    if (!row)
        return true;
    const bool ok = list->GetInt(0) == 0;
    switch (row->layout)
    {
    case Layout::Plain:
        for (const MemberSpec& m : row->members)
            if ((!m.onSuccessOnly || ok) && !entryFits(list, m.kind, m.entry))
                return false;
        return true;
    case Layout::StatusRecord:
        if (!ok)
            return entryFits(list, Result::String, 1);
        for (const MemberSpec& m : row->members)
            if (!entryFits(list, m.kind, m.entry))
                return false;
        return true;
    case Layout::CountedList:
        if (!ok)
            return entryFits(list, Result::String, 1) && entryFits(list, Result::Int, 2);
        return entryFits(list, Result::Int, 1);
    case Layout::WhiteList:
        return entryFits(list, Result::Int, 1);
    case Layout::PlayerList:
    case Layout::ItemList:
        return entryFits(list, Result::Int, 1) && (list->GetInt(1) <= 0 || entryFits(list, Result::Int, 2));
    case Layout::Custom:
        return !row->fits || row->fits(list);
    }
    return true;
}

bool requireParameters(commandutil::Call& call, const char* text)
{
    if (call.parameters)
        return true;
    *call.exception = CefString(text);
    *call.result = commandutil::makeResult(call.context, -1, text);
    return false;
}

void runRow(commandutil::Call& call)
{
    const Row* row = findRow(call.id);
    if (!row)
        return;
    if (!row->params.empty() && !requireParameters(call, row->missingText ? row->missingText : "need object parameter"))
        return;
    std::unique_ptr<MsgHandlerArgs> args(new MsgHandlerArgs);
    if (!row->params.empty())
    {
        args->args = CefListValue::Create();
        for (const ParamSpec& param : row->params)
            if (!appendParam(args->args, call, param))
                return; // refused: the common ending answers "inner error"
    }
    MsgHandlerRegistry::getInstance()->invoke(call.id, commandutil::kClientCommand, args.get());
    if (!args->result)
        return; // the common ending answers "inner error"
    if (call.context)
        call.context->Enter();
    *call.result = buildResult(*row, args->result);
    if (call.context)
        call.context->Exit();
}

std::vector<std::pair<int, commandutil::CommandBody>> familyBodies()
{
    std::vector<std::pair<int, commandutil::CommandBody>> out;
    for (const auto& entry : rowsById())
        out.emplace_back(entry.first, runRow);
    for (const auto& own : ownBodies())
        out.push_back(own);
    for (const auto& own : innerBodies())
        out.push_back(own);
    return out;
}
} // namespace clientcommands
