// Script values, contexts and native handlers of the renderer side, backed by the stand-in's script engine.
// All of it is used on the renderer thread only.
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_string.h"

#include <vector>

class CefV8Value;
class CefV8Exception;
typedef std::vector<CefRefPtr<CefV8Value>> CefV8ValueList;

enum cef_v8_propertyattribute_t
{
    V8_PROPERTY_ATTRIBUTE_NONE = 0,
    V8_PROPERTY_ATTRIBUTE_READONLY = 1 << 0,
    V8_PROPERTY_ATTRIBUTE_DONTENUM = 1 << 1,
    V8_PROPERTY_ATTRIBUTE_DONTDELETE = 1 << 2,
};
typedef int PropertyAttribute;

enum cef_v8_accesscontrol_t
{
    V8_ACCESS_CONTROL_DEFAULT = 0,
};

class CefV8Accessor : public virtual CefBaseRefCounted
{
};
class CefV8Interceptor : public virtual CefBaseRefCounted
{
};

// A native function's body: `exception` set to a text makes the call throw an Error with exactly that message.
class CefV8Handler : public virtual CefBaseRefCounted
{
public:
    virtual bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                         CefRefPtr<CefV8Value>& retval, CefString& exception) = 0;
};

class CefV8Exception : public CefBaseRefCounted
{
public:
    CefV8Exception(const CefString& message, const CefString& source, int line)
        : m_message(message), m_source(source), m_line(line)
    {
    }
    CefString GetMessage() const { return m_message; }
    CefString GetScriptResourceName() const { return m_source; }
    int GetLineNumber() const { return m_line; }
    IMPLEMENT_REFCOUNTING(CefV8Exception);

private:
    ~CefV8Exception() override = default;
    CefString m_message, m_source;
    int m_line;
};

class CefV8StackTrace : public CefBaseRefCounted
{
public:
    int GetFrameCount() const { return 0; }
    IMPLEMENT_REFCOUNTING(CefV8StackTrace);
};

class CefV8Context : public virtual CefBaseRefCounted
{
public:
    // The context whose script is running (or that was entered last) on this thread; null when none.
    static CefRefPtr<CefV8Context> GetCurrentContext();
    static CefRefPtr<CefV8Context> GetEnteredContext();
    static bool InContext();

    virtual bool IsValid() = 0;
    virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
    virtual CefRefPtr<CefFrame> GetFrame() = 0;
    virtual CefRefPtr<CefV8Value> GetGlobal() = 0;
    virtual bool Enter() = 0;
    virtual bool Exit() = 0;
    virtual bool IsSame(CefRefPtr<CefV8Context> that) = 0;
    // Runs the code in the context: true with its value, or false with the thrown error.
    virtual bool Eval(const CefString& code, CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) = 0;
};

// A script value. Numbers are classified by value as V8 does: an integral value in int32 range is an int,
// one in uint32 range a uint, every number a double. A getter of another kind answers 0, "" or false.
// Object members enumerate as V8 orders them: integer keys ascending, then names in the order they were made.
class CefV8Value : public virtual CefBaseRefCounted
{
public:
    static CefRefPtr<CefV8Value> CreateUndefined();
    static CefRefPtr<CefV8Value> CreateNull();
    static CefRefPtr<CefV8Value> CreateBool(bool value);
    static CefRefPtr<CefV8Value> CreateInt(int32_t value);
    static CefRefPtr<CefV8Value> CreateUInt(uint32_t value);
    static CefRefPtr<CefV8Value> CreateDouble(double value);
    static CefRefPtr<CefV8Value> CreateString(const CefString& value);
    // In the current context; null outside one.
    static CefRefPtr<CefV8Value> CreateObject(CefRefPtr<CefV8Accessor> accessor,
                                              CefRefPtr<CefV8Interceptor> interceptor = nullptr);
    static CefRefPtr<CefV8Value> CreateArray(int length);
    static CefRefPtr<CefV8Value> CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler);

    virtual bool IsValid() = 0;
    virtual bool IsUndefined() = 0;
    virtual bool IsNull() = 0;
    virtual bool IsBool() = 0;
    virtual bool IsInt() = 0;
    virtual bool IsUInt() = 0;
    virtual bool IsDouble() = 0;
    virtual bool IsString() = 0;
    virtual bool IsObject() = 0;
    virtual bool IsArray() = 0;
    virtual bool IsFunction() = 0;
    virtual bool IsSame(CefRefPtr<CefV8Value> that) = 0;
    virtual bool GetBoolValue() = 0;
    virtual int32_t GetIntValue() = 0;
    virtual uint32_t GetUIntValue() = 0;
    virtual double GetDoubleValue() = 0;
    virtual CefString GetStringValue() = 0;

    virtual bool HasException() = 0;
    virtual CefRefPtr<CefV8Exception> GetException() = 0;
    virtual bool ClearException() = 0;

    virtual bool HasValue(const CefString& key) = 0;
    virtual bool HasValue(int index) = 0;
    virtual bool DeleteValue(const CefString& key) = 0;
    virtual bool DeleteValue(int index) = 0;
    virtual CefRefPtr<CefV8Value> GetValue(const CefString& key) = 0;
    virtual CefRefPtr<CefV8Value> GetValue(int index) = 0;
    virtual bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value, PropertyAttribute attribute) = 0;
    virtual bool SetValue(int index, CefRefPtr<CefV8Value> value) = 0;
    virtual bool GetKeys(std::vector<CefString>& keys) = 0;
    virtual int GetArrayLength() = 0;
    virtual CefString GetFunctionName() = 0;
    virtual CefRefPtr<CefV8Handler> GetFunctionHandler() = 0;
    // Calls the function with `object` as this (the global object when null); null when it threw (then
    // HasException tells what).
    virtual CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments) = 0;
    virtual CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                             CefRefPtr<CefV8Value> object,
                                                             const CefV8ValueList& arguments) = 0;
};

// An extension: its code runs in every new context; each "native function NAME();" declaration in it binds
// NAME to the handler. Register before the renderer side starts (OnWebKitInitialized).
bool CefRegisterExtension(const CefString& extensionName, const CefString& javascriptCode,
                          CefRefPtr<CefV8Handler> handler);

// Wraps width x height 32-bit pixels as an image value without copying them; `release(pixels)` runs exactly
// once, when the last reference to the image goes. In the current context; null outside one.
CefRefPtr<CefV8Value> cef_create_image_data(void* pixels, void (*release)(void*), int width, int height);
