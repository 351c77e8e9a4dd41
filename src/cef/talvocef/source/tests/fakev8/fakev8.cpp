#include "fakev8.h"

#include "include/cef_task.h"
#include "include/cef_testing.h"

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

CefRefPtr<CefV8Context> page(CefRefPtr<CefBrowser> browser, const std::string& url, bool mainFrame)
{
    return CefTestCreateContext(browser, new Frame(browser, url, mainFrame));
}

void onRenderer(const std::function<void()>& body)
{
    CefPostTask(TID_RENDERER, CefCreateClosureTask(body));
    CefTestFlushThread(TID_RENDERER);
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

