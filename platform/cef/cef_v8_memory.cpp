// Script values and contexts held in memory: numbers classified by value as V8 does, members in V8's
// enumeration order with their attributes, native functions whose thrown text is kept on the function value,
// and a per-thread stack of entered contexts. The renderer's script engine takes these over for pages.
#include "include/cef_v8.h"
#include "include/cef_v8_memory.h"

#include <cmath>
#include <map>

namespace cefstandin
{
namespace
{
enum class Type
{
    Undefined,
    Null,
    Bool,
    Number,
    String,
    Object,
    Array,
    Function,
};

struct Member
{
    CefString key;
    CefRefPtr<CefV8Value> value;
    PropertyAttribute attribute;
};

thread_local std::vector<CefRefPtr<CefV8Context>> t_entered;

class Value : public CefV8Value
{
public:
    Type type = Type::Undefined;
    bool b = false;
    double d = 0;
    CefString s;
    std::map<int, CefRefPtr<CefV8Value>> indexed;
    std::vector<Member> named;
    int length = 0;
    CefRefPtr<CefV8Handler> handler;
    CefRefPtr<CefV8Exception> exception;

    bool IsValid() override { return true; }
    bool IsUndefined() override { return type == Type::Undefined; }
    bool IsNull() override { return type == Type::Null; }
    bool IsBool() override { return type == Type::Bool; }
    bool IsInt() override { return type == Type::Number && d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0; }
    bool IsUInt() override { return type == Type::Number && d == std::trunc(d) && d >= 0 && d <= 4294967295.0; }
    bool IsDouble() override { return type == Type::Number; }
    bool IsString() override { return type == Type::String; }
    bool IsObject() override { return type == Type::Object || type == Type::Array || type == Type::Function; }
    bool IsArray() override { return type == Type::Array; }
    bool IsFunction() override { return type == Type::Function; }
    bool IsSame(CefRefPtr<CefV8Value> that) override { return that.get() == this; }
    bool GetBoolValue() override { return type == Type::Bool && b; }
    int32_t GetIntValue() override { return static_cast<int32_t>(GetUIntValue()); }
    uint32_t GetUIntValue() override
    {
        if (type != Type::Number || !std::isfinite(d))
            return 0;
        double low = std::fmod(std::trunc(d), 4294967296.0);
        return static_cast<uint32_t>(low < 0 ? low + 4294967296.0 : low);
    }
    double GetDoubleValue() override { return type == Type::Number ? d : 0; }
    CefString GetStringValue() override { return type == Type::String ? s : CefString(); }
    bool HasException() override { return exception != nullptr; }
    CefRefPtr<CefV8Exception> GetException() override { return exception; }
    bool ClearException() override
    {
        exception = nullptr;
        return true;
    }

    static bool intKey(const CefString& key, int& out)
    {
        const std::wstring w = key.ToWString();
        if (w.empty() || w.size() > 9)
            return false;
        int v = 0;
        for (wchar_t c : w)
        {
            if (c < L'0' || c > L'9')
                return false;
            v = v * 10 + (c - L'0');
        }
        if (w.size() > 1 && w[0] == L'0')
            return false;
        out = v;
        return true;
    }
    Member* find(const CefString& key)
    {
        for (auto& m : named)
            if (m.key == key)
                return &m;
        return nullptr;
    }
    bool HasValue(const CefString& key) override
    {
        int i;
        return intKey(key, i) ? HasValue(i) : find(key) != nullptr;
    }
    bool HasValue(int index) override { return indexed.count(index) != 0; }
    bool DeleteValue(const CefString& key) override
    {
        int i;
        if (intKey(key, i))
            return DeleteValue(i);
        for (auto it = named.begin(); it != named.end(); ++it)
            if (it->key == key)
            {
                if (it->attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE)
                    return false;
                named.erase(it);
                return true;
            }
        return true;
    }
    bool DeleteValue(int index) override
    {
        indexed.erase(index);
        return true;
    }
    CefRefPtr<CefV8Value> GetValue(const CefString& key) override
    {
        int i;
        if (intKey(key, i))
            return GetValue(i);
        Member* m = find(key);
        return m ? m->value : CefV8Value::CreateUndefined();
    }
    CefRefPtr<CefV8Value> GetValue(int index) override
    {
        auto it = indexed.find(index);
        return it == indexed.end() ? CefV8Value::CreateUndefined() : it->second;
    }
    bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value, PropertyAttribute attribute) override
    {
        int i;
        if (intKey(key, i))
            return SetValue(i, value);
        if (Member* m = find(key))
        {
            if (m->attribute & V8_PROPERTY_ATTRIBUTE_READONLY)
                return false;
            m->value = value;
            return true;
        }
        named.push_back({key, value, attribute});
        return true;
    }
    bool SetValue(int index, CefRefPtr<CefV8Value> value) override
    {
        if (index < 0)
            return false;
        indexed[index] = value;
        if (type == Type::Array && index >= length)
            length = index + 1;
        return true;
    }
    bool GetKeys(std::vector<CefString>& keys) override
    {
        for (auto& e : indexed)
            keys.push_back(CefString(std::to_wstring(e.first)));
        for (auto& m : named)
            if (!(m.attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM))
                keys.push_back(m.key);
        return true;
    }
    int GetArrayLength() override { return type == Type::Array ? length : 0; }
    CefString GetFunctionName() override { return s; }
    CefRefPtr<CefV8Handler> GetFunctionHandler() override { return handler; }
    CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments) override
    {
        exception = nullptr;
        if (type != Type::Function || !handler)
            return nullptr;
        CefRefPtr<CefV8Value> retval;
        CefString text;
        handler->Execute(s, object, arguments, retval, text);
        if (!text.empty())
        {
            exception = new CefV8Exception(text, CefString(), 0);
            return nullptr;
        }
        return retval ? retval : CefV8Value::CreateUndefined();
    }
    CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> object,
                                                     const CefV8ValueList& arguments) override
    {
        context->Enter();
        CefRefPtr<CefV8Value> r = ExecuteFunction(object, arguments);
        context->Exit();
        return r;
    }
    IMPLEMENT_REFCOUNTING(Value);
};

CefRefPtr<Value> make(Type type)
{
    CefRefPtr<Value> v = new Value;
    v->type = type;
    return v;
}
} // namespace

void pushEnteredContext(CefRefPtr<CefV8Context> context)
{
    t_entered.push_back(context);
}

bool popEnteredContext()
{
    if (t_entered.empty())
        return false;
    t_entered.pop_back();
    return true;
}
} // namespace cefstandin

using cefstandin::Type;

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext()
{
    return cefstandin::t_entered.empty() ? nullptr : cefstandin::t_entered.back();
}
CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() { return GetCurrentContext(); }
bool CefV8Context::InContext() { return !cefstandin::t_entered.empty(); }

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() { return cefstandin::make(Type::Undefined).get(); }
CefRefPtr<CefV8Value> CefV8Value::CreateNull() { return cefstandin::make(Type::Null).get(); }
CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value)
{
    auto v = cefstandin::make(Type::Bool);
    v->b = value;
    return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t value) { return CreateDouble(value); }
CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32_t value) { return CreateDouble(value); }
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value)
{
    auto v = cefstandin::make(Type::Number);
    v->d = value;
    return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value)
{
    auto v = cefstandin::make(Type::String);
    v->s = value;
    return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateObject(CefRefPtr<CefV8Accessor>, CefRefPtr<CefV8Interceptor>)
{
    if (!CefV8Context::InContext())
        return nullptr;
    return cefstandin::make(Type::Object).get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length)
{
    auto v = cefstandin::make(Type::Array);
    v->length = length < 0 ? 0 : length;
    return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler)
{
    auto v = cefstandin::make(Type::Function);
    v->s = name;
    v->handler = handler;
    return v.get();
}

bool CefRegisterExtension(const CefString&, const CefString&, CefRefPtr<CefV8Handler>) { return true; }

CefRefPtr<CefV8Value> cef_create_image_data(void*, void (*)(void*), int, int) { return nullptr; }
