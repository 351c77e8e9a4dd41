// JSON through nlohmann-json: parsed into a json tree, then turned into CEF values (and back for writing).
#include "include/cef_values.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using cefstandin::ValueItem;
using nlohmann::json;

namespace
{
// Nesting deeper than this is refused, as CEF's own parser refuses it.
constexpr int kMaxDepth = 200;

// Drops commas that are followed (after blanks) by ']' or '}', outside strings.
std::string withoutTrailingCommas(const std::string& in)
{
    // One pass with one look ahead: "[1, ]" becomes "[1 ]", while the comma in "[\"a,]\"]" stays
    // because it is inside a string. Of "[1,,]" just the second comma goes, so the parser still
    // refuses the rest.
    std::string out;
    out.reserve(in.size());
    bool inString = false;
    for (size_t i = 0; i < in.size(); ++i)
    {
        char c = in[i];
        if (inString)
        {
            out += c;
            // The character after a backslash is copied along with it, so an escaped quote does
            // not end the string.
            if (c == '\\' && i + 1 < in.size())
                out += in[++i];
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == ',')
        {
            size_t j = i + 1;
            while (j < in.size() && (in[j] == ' ' || in[j] == '\t' || in[j] == '\r' || in[j] == '\n'))
                ++j;
            if (j < in.size() && (in[j] == ']' || in[j] == '}'))
                continue;
        }
        out += c;
    }
    return out;
}

// Declared ahead because toList and toDict call it for their elements while it calls them for
// containers.
bool toItem(const json& j, ValueItem& out, int depth);

// A false from an element goes all the way up to CefParseJSON, which then returns null, so a
// half-filled list never reaches the caller.
bool toList(const json& j, CefRefPtr<CefListValue>& list, int depth)
{
    list = CefListValue::Create();
    size_t i = 0;
    for (const json& e : j)
    {
        if (!toItem(e, *list->slot(i), depth + 1))
            return false;
        ++i;
    }
    return true;
}

bool toDict(const json& j, CefRefPtr<CefDictionaryValue>& dict, int depth)
{
    dict = CefDictionaryValue::Create();
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!toItem(it.value(), *dict->slot(CefString(it.key())), depth + 1))
            return false;
    return true;
}

bool toItem(const json& j, ValueItem& out, int depth)
{
    // The root has depth 0, so a value at depth 200 is still taken and one at 201 fails the whole
    // parse. This also bounds the recursion.
    if (depth > kMaxDepth)
        return false;
    out = ValueItem();
    switch (j.type())
    {
    case json::value_t::null:
        out.type = VTYPE_NULL;
        return true;
    case json::value_t::boolean:
        out.type = VTYPE_BOOL;
        out.b = j.get<bool>();
        return true;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    {
        // An integer within int range is an int; a larger one is kept as a double.
        double d = j.get<double>();
        // Compared as a double, so a huge unsigned number is ruled out before the int64_t
        // conversion. 2147483647 becomes an int, 2147483648 a double; past 2^53 a double may round
        // the last digits.
        if (j.is_number_integer() && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())
        {
            out.type = VTYPE_INT;
            out.i = (int)j.get<int64_t>();
        }
        else
        {
            out.type = VTYPE_DOUBLE;
            out.d = d;
        }
        return true;
    }
    case json::value_t::number_float:
        out.type = VTYPE_DOUBLE;
        out.d = j.get<double>();
        return true;
    case json::value_t::string:
        out.type = VTYPE_STRING;
        out.s = CefString(j.get<std::string>());
        return true;
    case json::value_t::array:
        out.type = VTYPE_LIST;
        // The depth goes on unchanged, as toList and toDict add the one for their elements.
        return toList(j, out.list, depth);
    case json::value_t::object:
        out.type = VTYPE_DICTIONARY;
        return toDict(j, out.dict, depth);
    default:
        return false;
    }
}

json fromItem(const ValueItem& it, int depth)
{
    // Writing has no failure path: what lies too deep becomes null, where parsing would refuse the
    // text.
    if (depth > kMaxDepth)
        return json();
    switch (it.type)
    {
    case VTYPE_BOOL:
        return it.b;
    case VTYPE_INT:
        return it.i;
    case VTYPE_DOUBLE:
        // JSON has no NaN or infinity, so these are written as null.
        return std::isfinite(it.d) ? json(it.d) : json();
    case VTYPE_STRING:
        return it.s.ToString();
    case VTYPE_LIST:
    {
        json a = json::array();
        for (size_t i = 0; it.list && i < it.list->GetSize(); ++i)
            a.push_back(fromItem(*it.list->item(i), depth + 1));
        return a;
    }
    case VTYPE_DICTIONARY:
    {
        // The library's default object keeps its keys sorted, so members are written in key order.
        json o = json::object();
        if (it.dict)
            for (const auto& [key, value] : it.dict->items())
                o[CefString(key).ToString()] = fromItem(value, depth + 1);
        return o;
    }
    default:
        return json();
    }
}
} // namespace

CefRefPtr<CefValue> CefParseJSON(const CefString& text, cef_json_parser_options_t options)
{
    std::string utf8 = text.ToString();
    // Must come before the parse, as the library's parser takes a trailing comma for an error.
    if (options & JSON_PARSER_ALLOW_TRAILING_COMMAS)
        utf8 = withoutTrailingCommas(utf8);
    // With exceptions off, malformed text gives a discarded value instead of throwing.
    json j = json::parse(utf8, nullptr, false);
    if (j.is_discarded())
        return nullptr;
    CefRefPtr<CefValue> value = CefValue::Create();
    if (!toItem(j, value->item(), 0))
        return nullptr;
    return value;
}

CefString CefWriteJSON(CefRefPtr<CefValue> node, cef_json_writer_options_t options)
{
    // An invalid root gives an empty string, whereas an invalid value inside a list or dictionary
    // is written as null.
    if (!node || node->GetType() == VTYPE_INVALID)
        return CefString();
    json j = fromItem(node->item(), 0);
    int indent = (options & JSON_WRITER_PRETTY_PRINT) ? 3 : -1;
    // An indent of -1 puts everything on one line. The replace handler substitutes invalid UTF-8,
    // where the default one would throw.
    return CefString(j.dump(indent, ' ', false, json::error_handler_t::replace));
}
