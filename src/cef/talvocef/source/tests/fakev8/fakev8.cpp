#include "fakev8.h"

#include "include/cef_v8_memory.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace fakev8
{
namespace
{
std::string number(double d)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}
} // namespace

Context::Context(CefRefPtr<CefBrowser> browser, const std::string& pageUrl)
    : url(pageUrl), m_browser(browser), m_global()
{
}

CefRefPtr<CefV8Value> Context::GetGlobal()
{
    // An ordinary object, made on first use (CreateObject needs an entered context, and entering this one
    // needs a reference to it, which its constructor cannot take).
    if (!m_global)
    {
        cefstandin::pushEnteredContext(this);
        m_global = CefV8Value::CreateObject(nullptr, nullptr);
        cefstandin::popEnteredContext();
    }
    return m_global;
}

bool Context::Enter()
{
    cefstandin::pushEnteredContext(this);
    return true;
}

bool Context::Exit()
{
    return cefstandin::popEnteredContext();
}

std::string dump(CefRefPtr<CefV8Value> value)
{
    if (!value)
        return "null-ref";
    if (value->IsFunction())
        return "fn";
    if (value->IsArray())
    {
        std::string out = "[";
        for (int i = 0; i < value->GetArrayLength(); ++i)
            out += (i ? "," : "") + dump(value->GetValue(i));
        return out + "]";
    }
    if (value->IsObject())
    {
        std::vector<CefString> keys;
        value->GetKeys(keys);
        std::string out = "{";
        for (size_t i = 0; i < keys.size(); ++i)
            out += (i ? "," : "") + keys[i].ToString() + ":" + dump(value->GetValue(keys[i]));
        return out + "}";
    }
    if (value->IsString())
        return "s\"" + value->GetStringValue().ToString() + "\"";
    if (value->IsBool())
        return value->GetBoolValue() ? "b1" : "b0";
    if (value->IsInt())
        return "i" + std::to_string(value->GetIntValue());
    if (value->IsUInt())
        return "u" + std::to_string(value->GetUIntValue());
    if (value->IsDouble())
        return "d" + number(value->GetDoubleValue());
    if (value->IsNull())
        return "null";
    return "undefined";
}
} // namespace fakev8

