// Script values on the real engine, where the host relies on V8's behaviour: numbers classified by value,
// getters of another kind, members in V8's order with their attributes, a native handler's error caught by
// the page with exactly its text, extensions binding their native functions, a global object per context,
// and image values released exactly once.
#include "include/cef_testing.h"
#include "include/cef_v8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A native function that answers what it is told and records what it got.
struct Native : public CefV8Handler
{
    bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString& exception) override
    {
        names.push_back(name.ToString());
        counts.push_back(arguments.size());
        if (!throwText.empty())
            exception = throwText;
        else
            retval = answer;
        return true;
    }
    std::vector<std::string> names;
    std::vector<size_t> counts;
    std::string throwText;
    CefRefPtr<CefV8Value> answer;
    IMPLEMENT_REFCOUNTING(Native);
};

struct Scope
{
    explicit Scope(CefRefPtr<CefV8Context> c) : context(c) { context->Enter(); }
    ~Scope() { context->Exit(); }
    CefRefPtr<CefV8Context> context;
};

CefRefPtr<CefV8Value> eval(CefRefPtr<CefV8Context> c, const std::string& code)
{
    CefRefPtr<CefV8Value> value;
    CefRefPtr<CefV8Exception> error;
    EXPECT_TRUE(c->Eval(code, value, error)) << code << ": " << (error ? error->GetMessage().ToString() : "");
    return value;
}

std::string keysOf(CefRefPtr<CefV8Value> v)
{
    std::vector<CefString> keys;
    v->GetKeys(keys);
    std::string out;
    for (auto& k : keys)
        out += (out.empty() ? "" : ",") + k.ToString();
    return out;
}
} // namespace

TEST(V8Values, NumbersAreClassifiedByValueWhicheverWayTheyAreMade)
{
    CefRefPtr<CefV8Context> c = CefTestCreateContext(nullptr, nullptr);
    Scope in(c);
    struct Row
    {
        const char* script;
        CefRefPtr<CefV8Value> made;
        bool isInt, isUInt;
        int32_t asInt;
        uint32_t asUInt;
        double asDouble;
    };
    const Row rows[] = {
        {"7", CefV8Value::CreateInt(7), true, true, 7, 7, 7},
        {"-1", CefV8Value::CreateInt(-1), true, false, -1, 4294967295u, -1},
        {"4294967295", CefV8Value::CreateUInt(4294967295u), false, true, -1, 4294967295u, 4294967295.0},
        {"2147483648", CefV8Value::CreateDouble(2147483648.0), false, true, -2147483647 - 1, 2147483648u, 2147483648.0},
        {"0.25", CefV8Value::CreateDouble(0.25), false, false, 0, 0, 0.25},
        {"-2.9", CefV8Value::CreateDouble(-2.9), false, false, -2, 4294967294u, -2.9},
        {"3.0", CefV8Value::CreateDouble(3.0), true, true, 3, 3, 3},
        {"1/0", CefV8Value::CreateDouble(1.0 / 0.0), false, false, 0, 0, 1.0 / 0.0},
    };
    for (const Row& r : rows)
        for (CefRefPtr<CefV8Value> v : {eval(c, r.script), r.made})
        {
            SCOPED_TRACE(r.script);
            EXPECT_TRUE(v->IsDouble());
            EXPECT_EQ(v->IsInt(), r.isInt);
            EXPECT_EQ(v->IsUInt(), r.isUInt);
            EXPECT_EQ(v->GetIntValue(), r.asInt);
            EXPECT_EQ(v->GetUIntValue(), r.asUInt);
            EXPECT_EQ(v->GetDoubleValue(), r.asDouble);
            EXPECT_FALSE(v->IsString() || v->IsBool() || v->IsObject());
        }
}

TEST(V8Values, GettersOfAnotherKindAnswerNothing)
{
    CefRefPtr<CefV8Context> c = CefTestCreateContext(nullptr, nullptr);
    Scope in(c);
    for (const char* script : {"'12'", "true", "({})", "[1]", "null", "undefined", "(function(){})"})
    {
        SCOPED_TRACE(script);
        CefRefPtr<CefV8Value> v = eval(c, script);
        EXPECT_EQ(v->GetIntValue(), 0);
        EXPECT_EQ(v->GetUIntValue(), 0u);
        EXPECT_EQ(v->GetDoubleValue(), 0.0);
        if (!v->IsString())
        {
            EXPECT_EQ(v->GetStringValue().ToString(), "");
        }
        if (!v->IsBool())
        {
            EXPECT_FALSE(v->GetBoolValue());
        }
    }
    EXPECT_EQ(eval(c, "'\\u4e2d\\ud83d\\ude00'")->GetStringValue().ToWString(), std::wstring(L"\u4e2d\xd83d\xde00"))
        << "text outside the basic plane survives both ways";
    CefRefPtr<CefV8Value> round = CefV8Value::CreateString(std::wstring(L"\xd83d\xde00"));
    c->GetGlobal()->SetValue("s", round, V8_PROPERTY_ATTRIBUTE_NONE);
    EXPECT_EQ(eval(c, "s.length")->GetIntValue(), 2);
}

TEST(V8Values, MembersEnumerateInV8OrderAndKeepTheirAttributes)
{
    CefRefPtr<CefV8Context> c = CefTestCreateContext(nullptr, nullptr);
    Scope in(c);
    CefRefPtr<CefV8Value> o = CefV8Value::CreateObject(nullptr);
    for (const char* k : {"zeta", "10", "alpha", "2", "mid"})
        o->SetValue(k, CefV8Value::CreateInt(1), V8_PROPERTY_ATTRIBUTE_NONE);
    o->SetValue(0, CefV8Value::CreateInt(0));
    EXPECT_EQ(keysOf(o), "0,2,10,zeta,alpha,mid");
    EXPECT_EQ(keysOf(eval(c, "({b:1, a:2, 10:3, 2:4})")), "2,10,b,a");

    o->SetValue("fixed", CefV8Value::CreateInt(5),
                V8_PROPERTY_ATTRIBUTE_READONLY | V8_PROPERTY_ATTRIBUTE_DONTENUM | V8_PROPERTY_ATTRIBUTE_DONTDELETE);
    EXPECT_FALSE(o->SetValue("fixed", CefV8Value::CreateInt(6), V8_PROPERTY_ATTRIBUTE_NONE));
    EXPECT_FALSE(o->DeleteValue("fixed"));
    EXPECT_EQ(o->GetValue("fixed")->GetIntValue(), 5);
    EXPECT_EQ(keysOf(o), "0,2,10,zeta,alpha,mid") << "not enumerable";
    EXPECT_TRUE(o->HasValue("fixed"));
    EXPECT_TRUE(o->DeleteValue("mid"));
    EXPECT_FALSE(o->HasValue("mid"));
    EXPECT_TRUE(o->GetValue("missing")->IsUndefined());

    CefRefPtr<CefV8Value> a = CefV8Value::CreateArray(3);
    EXPECT_TRUE(a->IsArray());
    EXPECT_EQ(a->GetArrayLength(), 3);
    a->SetValue(4, CefV8Value::CreateString("x"));
    EXPECT_EQ(a->GetArrayLength(), 5);
    EXPECT_EQ(CefV8Value::CreateArray(-4)->GetArrayLength(), 0);
    // A page's getter that throws is a failed read, not a crash.
    CefRefPtr<CefV8Value> trap = eval(c, "({get bad() { throw new Error('no'); }})");
    EXPECT_EQ(trap->GetValue("bad"), nullptr);
}

TEST(V8Values, AHandlersErrorReachesThePageWithExactlyItsText)
{
    CefRefPtr<CefV8Context> c = CefTestCreateContext(nullptr, nullptr);
    Scope in(c);
    CefRefPtr<Native> native(new Native);
    native->throwText = "Invalid arguments; object member 'command' is required and must have type int or type string";
    c->GetGlobal()->SetValue("f", CefV8Value::CreateFunction("f", native.get()), V8_PROPERTY_ATTRIBUTE_NONE);
    CefRefPtr<CefV8Value> seen = eval(c, "var r; try { f(1, 'a'); r = 'no error'; } catch (e) {"
                                         " r = (e instanceof Error) + '|' + e.message; } r");
    EXPECT_EQ(seen->GetStringValue().ToString(), "true|" + native->throwText);
    EXPECT_EQ(native->names, std::vector<std::string>{"f"});
    EXPECT_EQ(native->counts, std::vector<size_t>{2});

    // Called from C++, the error is kept on the function value.
    CefRefPtr<CefV8Value> f = c->GetGlobal()->GetValue("f");
    EXPECT_EQ(f->ExecuteFunction(nullptr, {}), nullptr);
    ASSERT_TRUE(f->HasException());
    EXPECT_EQ(f->GetException()->GetMessage().ToString(), native->throwText);
    native->throwText.clear();
    native->answer = CefV8Value::CreateString("fine");
    EXPECT_EQ(f->ExecuteFunction(nullptr, {})->GetStringValue().ToString(), "fine");
    EXPECT_FALSE(f->HasException());
    EXPECT_EQ(f->GetFunctionHandler().get(), native.get());
    EXPECT_EQ(f->GetFunctionName().ToString(), "f");
    // A script error thrown back through C++ into a script is caught there.
    CefRefPtr<CefV8Value> thrower = eval(c, "(function() { throw new TypeError('deep'); })");
    EXPECT_EQ(thrower->ExecuteFunction(nullptr, {}), nullptr);
    EXPECT_EQ(thrower->GetException()->GetMessage().ToString(), "deep");
}

TEST(V8Values, ExtensionsBindTheirNativeFunctionsInEveryContext)
{
    CefRefPtr<Native> native(new Native);
    ASSERT_TRUE(CefRegisterExtension("v8/test", "var ext; (function() { ext = { twice: function(a) {"
                                                " native function twice(); return twice(a, a); } }; })();",
                                     native.get()));
    CefRefPtr<CefV8Context> one = CefTestCreateContext(nullptr, nullptr), two = CefTestCreateContext(nullptr, nullptr);
    for (auto c : {one, two})
    {
        Scope in(c);
        native->answer = CefV8Value::CreateInt(42);
        EXPECT_EQ(eval(c, "ext.twice(3)")->GetIntValue(), 42);
    }
    EXPECT_EQ(native->names, (std::vector<std::string>{"twice", "twice"}));
    EXPECT_EQ(native->counts, (std::vector<size_t>{2, 2}));
    // Each context has its own global object and its own built-ins.
    {
        Scope in(one);
        eval(one, "var mine = 1; Array.prototype.extra = 5; ext.mark = true;");
    }
    Scope in(two);
    EXPECT_TRUE(eval(two, "typeof mine")->GetStringValue() == CefString("undefined"));
    EXPECT_TRUE(eval(two, "[].extra === undefined && ext.mark === undefined")->GetBoolValue());
    CefTestReleaseContext(one);
    EXPECT_FALSE(one->IsValid());
    CefRefPtr<CefV8Value> ignored;
    CefRefPtr<CefV8Exception> error;
    EXPECT_FALSE(one->Eval("1", ignored, error)) << "nothing runs in a released context";
}

namespace
{
int g_released = 0;
void* g_releasedPixels = nullptr;
void releasePixels(void* pixels)
{
    ++g_released;
    g_releasedPixels = pixels;
}
} // namespace

TEST(V8Values, AnImageWrapsItsPixelsAndIsReleasedOnceWhenTheLastReferenceGoes)
{
    CefRefPtr<CefV8Context> c = CefTestCreateContext(nullptr, nullptr);
    Scope in(c);
    std::vector<uint32_t> pixels(4 * 3, 0xFF112233);
    pixels[5] = 0x80AABBCC;
    EXPECT_EQ(cef_create_image_data(pixels.data(), nullptr, 4, 3), nullptr) << "no release function";
    EXPECT_EQ(cef_create_image_data(pixels.data(), releasePixels, 0, 3), nullptr);
    EXPECT_EQ(g_released, 0);

    CefRefPtr<CefV8Value> image = cef_create_image_data(pixels.data(), releasePixels, 4, 3);
    ASSERT_TRUE(image && image->IsObject());
    c->GetGlobal()->SetValue("img", image, V8_PROPERTY_ATTRIBUTE_NONE);
    EXPECT_EQ(eval(c, "img.width * 100 + img.height")->GetIntValue(), 403);
    EXPECT_EQ(eval(c, "img.data.length")->GetIntValue(), 48);
    EXPECT_EQ(eval(c, "img.data[20] + ',' + img.data[23]")->GetStringValue().ToString(), "204,128")
        << "the page reads the caller's pixels, not a copy";
    pixels[5] = 0x01020304;
    EXPECT_EQ(eval(c, "img.data[20]")->GetIntValue(), 4);

    eval(c, "var kept = img.data; img = null;");
    image = nullptr;
    CefTestCollectGarbage();
    EXPECT_EQ(g_released, 0) << "the page still holds the pixels";
    eval(c, "var view = kept.buffer; kept = null;");
    CefTestCollectGarbage();
    EXPECT_EQ(g_released, 1);
    EXPECT_EQ(g_releasedPixels, pixels.data());
    EXPECT_EQ(eval(c, "var u = new Uint8Array(view); String(u[20]) + String(u[0])")->GetStringValue().ToString(), "00")
        << "what is left reads zeros, not the pixels";
    CefTestCollectGarbage();
    EXPECT_EQ(g_released, 1) << "released once";
}
