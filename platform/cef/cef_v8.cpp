// Script values, contexts, native functions, extensions and image values on Duktape.
//
// Every thread that uses script values gets one Duktape heap. A context is a Duktape thread with a fresh global
// environment of its own, so each page frame has its own global object and its own built-ins. A CefV8Value of
// an object, array or function keeps the Duktape value alive in a numbered slot of the heap stash; primitive
// values are held in C++. Script errors unwind as C++ exceptions (Duktape is compiled as C++), so C++ frames
// between a script and a native handler are unwound properly; every API call that can throw is made in a
// protected call and reports failure instead.
#include "include/cef_v8.h"
#include "standin.h"
#include "v8engine.h"
#include "include/cef_testing.h"

#include <duktape.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <regex>
#include <vector>

namespace cefstandin
{
namespace
{
// A script that runs longer than this from its entry is stopped with an error.
const ULONGLONG kScriptTimeLimitMs = 30000;

// The per-thread state behind script values. It is also the heap's user data, so the timeout check
// can reach the deadline from inside a running script.
struct Engine
{
    duk_context* main = nullptr;
    DWORD threadId = 0;
    // Slot numbers whose stash entry was dropped. keep() takes from here before it raises
    // nextSlot, so the stash does not grow with the number of values ever made.
    std::vector<duk_uarridx_t> freeSlots;
    // Counting starts at 1 because slot 0 means "holds nothing" to dropSlot().
    duk_uarridx_t nextSlot = 1;
    std::mutex pendingLock; // slots released on other threads, freed when this thread next uses the heap
    std::vector<duk_uarridx_t> pendingFree;
    // Lets the owning thread skip the lock in drainPending() when nothing was released elsewhere.
    std::atomic<bool> anyPending{false};
    // A stack of entered contexts; the last one is current. The references keep a context alive
    // while it is entered.
    std::vector<CefRefPtr<CefV8Context>> entered;
    // Nesting level of ScriptEntry objects. A script that calls a native handler which runs
    // another script brings it to 2.
    int depth = 0;
    // A GetTickCount64() value in milliseconds; 0 means that no script is being timed.
    ULONGLONG deadline = 0;
};

thread_local Engine* t_engine = nullptr;

// Duktape does not expect its fatal handler to return, so the process ends here once the message
// is in the journal.
void fatal(void*, const char* message)
{
    journal(std::string("ScriptEngine fatal error: ") + (message ? message : "?"));
    std::abort();
}

// Creates the calling thread's heap on first use. Code that merely asks about the current state
// reads t_engine instead, so that the question does not create a heap.
Engine& engine()
{
    if (!t_engine)
    {
        Engine* e = new Engine; // lives as long as the thread's values may: to the end of the process
        e->threadId = GetCurrentThreadId();
        e->main = duk_create_heap(nullptr, nullptr, nullptr, e, fatal);
        if (!e->main)
            fatal(nullptr, "cannot create a heap");
        t_engine = e;
    }
    return *t_engine;
}

// ---- text: UTF-16 <-> the engine's CESU-8 ----------------------------------------------------------------

std::string toCesu8(const std::wstring& w)
{
    // Each UTF-16 unit is encoded by itself, so a surrogate pair becomes two three-byte sequences,
    // as CESU-8 wants. For example, U+20AC becomes E2 82 AC. Keeping the halves separate lets a
    // lone surrogate survive the trip to the engine and back.
    std::string out;
    out.reserve(w.size());
    for (wchar_t wc : w)
    {
        unsigned c = (unsigned short)wc;
        if (c < 0x80)
            out += (char)c;
        else if (c < 0x800)
        {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        }
        else
        {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void pushString(duk_context* ctx, const std::wstring& w)
{
    std::string out = toCesu8(w);
    // The length is passed explicitly, so text with a NUL character inside is not cut short.
    duk_push_lstring(ctx, out.data(), out.size());
}

// The reverse of toCesu8(). Returns an empty string when the value at idx is not a string; the
// value itself is not converted in place.
std::wstring readString(duk_context* ctx, duk_idx_t idx)
{
    duk_size_t n = 0;
    const char* s = duk_get_lstring(ctx, idx, &n);
    std::wstring out;
    if (!s)
        return out;
    out.reserve(n);
    const unsigned char* p = (const unsigned char*)s;
    const unsigned char* end = p + n;
    while (p < end)
    {
        unsigned c = *p++;
        // The lead byte tells how many continuation bytes follow. The loop below also stops at the
        // end of the text, so a truncated sequence cannot read past the buffer.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
        for (int i = 0; i < extra && p < end; ++i)
            c = (c << 6) | (*p++ & 0x3F);
        if (c >= 0x10000)
        {
            // Four-byte sequences lie outside what one UTF-16 unit can hold and are split into a
            // surrogate pair: U+1F600 minus 0x10000 is 0xF600, which gives D83D and DE00.
            // Surrogates that arrive as three-byte sequences take the branch below and pass
            // through unchanged.
            c -= 0x10000;
            out += (wchar_t)(0xD800 | (c >> 10));
            out += (wchar_t)(0xDC00 | (c & 0x3FF));
        }
        else
            out += (wchar_t)c;
    }
    return out;
}

// ---- protected calls ------------------------------------------------------------------------------------

// Runs `f(ctx)` protected; it leaves `nrets` values (on failure the error, then undefined).
template <class F> bool guarded(duk_context* ctx, F& f, duk_idx_t nrets)
{
    // The lambda captures nothing so that it can serve as a plain C callback; the caller's `f`
    // travels by address through udata. No arguments are handed over, and Duktape pads or trims
    // the results to nrets, so the stack grows by the same amount on success and on failure.
    return duk_safe_call(
               ctx, [](duk_context* c, void* udata) -> duk_ret_t { return (*static_cast<F*>(udata))(c); }, &f, 0,
               nrets) == DUK_EXEC_SUCCESS;
}

// ---- stash slots -----------------------------------------------------------------------------------------

void drainPending(Engine& e)
{
    // The cheap check for the usual case. keep() calls this for every object it stores, so taking
    // the mutex here each time would be wasteful.
    if (!e.anyPending.load(std::memory_order_acquire))
        return;
    std::vector<duk_uarridx_t> pending;
    {
        // The flag is cleared before the list is taken. A release that comes in between sets it
        // again, and at worst the next call finds an empty list. Clearing it after the swap could
        // hide a slot queued in the meantime.
        e.anyPending = false;
        std::lock_guard<std::mutex> hold(e.pendingLock);
        // The list is swapped out so that the lock is not held while entries are deleted; deleting
        // can run finalizers, which may release further values.
        pending.swap(e.pendingFree);
    }
    if (pending.empty())
        return;
    duk_push_heap_stash(e.main);
    for (duk_uarridx_t slot : pending)
    {
        duk_del_prop_index(e.main, -1, slot);
        e.freeSlots.push_back(slot);
    }
    duk_pop(e.main);
}

// Stores the value at idx in the heap stash and returns its slot number. The stash belongs to the
// heap and not to one Duktape thread, so a value kept through one context can be pushed on another
// context of the same heap. The caller owns the slot and gives it back with dropSlot().
duk_uarridx_t keep(duk_context* ctx, duk_idx_t idx)
{
    Engine& e = engine();
    drainPending(e);
    // A relative index such as -1 would point at the stash once that is pushed below, so it is
    // made absolute first.
    idx = duk_normalize_index(ctx, idx);
    duk_uarridx_t slot;
    if (!e.freeSlots.empty())
    {
        slot = e.freeSlots.back();
        e.freeSlots.pop_back();
    }
    else
        slot = e.nextSlot++;
    duk_push_heap_stash(ctx);
    duk_dup(ctx, idx);
    duk_put_prop_index(ctx, -2, slot);
    duk_pop(ctx);
    return slot;
}

// Leaves just the stored value on the stack; the stash that was pushed to reach it is removed from
// underneath.
void pushSlot(duk_context* ctx, duk_uarridx_t slot)
{
    duk_push_heap_stash(ctx);
    duk_get_prop_index(ctx, -1, slot);
    duk_remove(ctx, -2);
}

// Gives a slot back from whichever thread drops the last reference. On the owning thread the entry
// is deleted at once. A Duktape heap must not be touched from another thread, so there the number
// is queued for drainPending(). Primitive values have no engine and slot 0 and return straight
// away.
void dropSlot(Engine* e, duk_uarridx_t slot)
{
    if (!e || !slot)
        return;
    if (t_engine == e)
    {
        e->freeSlots.push_back(slot);
        duk_push_heap_stash(e->main);
        duk_del_prop_index(e->main, -1, slot);
        duk_pop(e->main);
        return;
    }
    std::lock_guard<std::mutex> hold(e->pendingLock);
    e->pendingFree.push_back(slot);
    // Set while the lock is held and after the slot is queued, so a thread that sees the flag and
    // then takes the lock finds the slot in the list.
    e->anyPending = true;
}

class ContextImpl;

// The Duktape thread to work on: the current context's, else the heap's own.
duk_context* workContext();
ContextImpl* currentContextImpl();

// ---- values ----------------------------------------------------------------------------------------------

enum class Kind
{
    Undefined,
    Null,
    Bool,
    Number,
    String,
    Object,
};

// One script value as native code sees it. `kind` decides which of the fields below count:
// primitives are plain copies that work on other threads too, while an object is a reference into
// one heap and can be used just on that heap's thread.
class Value : public CefV8Value
{
public:
    Kind kind = Kind::Undefined;
    bool b = false;
    double d = 0;
    CefString s;
    // Objects: the stash slot of the engine that made them, and what they are.
    Engine* engine = nullptr;
    // 0 for primitives; otherwise owned by this value and released in the destructor.
    duk_uarridx_t slot = 0;
    bool array = false, function = false;
    CefRefPtr<CefV8Context> home; // the context the value was made in (none for a context's own global)
    // The error of the last ExecuteFunction() on this value; null after a call that succeeded.
    CefRefPtr<CefV8Exception> exception;

    ~Value() override { dropSlot(engine, slot); }

    // Primitives pass on any thread. An object passes when the calling thread's heap is the one
    // that holds its slot.
    bool usable() { return kind != Kind::Object || (engine && engine == t_engine); }
    // Pushes the value on ctx (undefined when it cannot be used on this thread).
    void push(duk_context* ctx)
    {
        switch (kind)
        {
        case Kind::Undefined:
            duk_push_undefined(ctx);
            break;
        case Kind::Null:
            duk_push_null(ctx);
            break;
        case Kind::Bool:
            duk_push_boolean(ctx, b);
            break;
        case Kind::Number:
            duk_push_number(ctx, d);
            break;
        case Kind::String:
            pushString(ctx, s.ToWString());
            break;
        case Kind::Object:
            if (usable())
                pushSlot(ctx, slot);
            else
                duk_push_undefined(ctx);
            break;
        }
    }

    bool IsValid() override { return usable(); }
    bool IsUndefined() override { return kind == Kind::Undefined; }
    bool IsNull() override { return kind == Kind::Null; }
    bool IsBool() override { return kind == Kind::Bool; }
    bool IsInt() override
    {
        // Decided by the number itself and not by how it was created: 3.0 made with CreateDouble()
        // is an int, 2.5 is not, and 3000000000 fails here but passes IsUInt(). NaN fails because
        // it does not equal its own truncation.
        return kind == Kind::Number && d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0;
    }
    bool IsUInt() override { return kind == Kind::Number && d == std::trunc(d) && d >= 0 && d <= 4294967295.0; }
    bool IsDouble() override { return kind == Kind::Number; }
    bool IsString() override { return kind == Kind::String; }
    bool IsObject() override { return kind == Kind::Object; }
    bool IsArray() override { return kind == Kind::Object && array; }
    bool IsFunction() override { return kind == Kind::Object && function; }
    bool IsSame(CefRefPtr<CefV8Value> that) override;
    bool GetBoolValue() override { return kind == Kind::Bool && b; }
    // Shares the modular conversion below, so -1 becomes 4294967295 there and -1 again here.
    int32_t GetIntValue() override { return static_cast<int32_t>(GetUIntValue()); }
    uint32_t GetUIntValue() override
    {
        // NaN and the infinities become 0, since fmod() of an infinity gives NaN and a cast of NaN
        // to an integer is undefined.
        if (kind != Kind::Number || !std::isfinite(d))
            return 0;
        // Wraps modulo 2^32, as script bit operations do: 4294967301 gives 5. fmod() keeps the
        // sign of its first operand, so a negative remainder is lifted by 2^32 before the cast: -5
        // gives 4294967291.
        double low = std::fmod(std::trunc(d), 4294967296.0);
        return static_cast<uint32_t>(low < 0 ? low + 4294967296.0 : low);
    }
    double GetDoubleValue() override { return kind == Kind::Number ? d : 0; }
    CefString GetStringValue() override { return kind == Kind::String ? s : CefString(); }

    bool HasException() override { return exception != nullptr; }
    CefRefPtr<CefV8Exception> GetException() override { return exception; }
    bool ClearException() override
    {
        exception = nullptr;
        return true;
    }

    bool HasValue(const CefString& key) override;
    bool HasValue(int index) override;
    bool DeleteValue(const CefString& key) override;
    bool DeleteValue(int index) override;
    CefRefPtr<CefV8Value> GetValue(const CefString& key) override;
    CefRefPtr<CefV8Value> GetValue(int index) override;
    bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value, PropertyAttribute attribute) override;
    bool SetValue(int index, CefRefPtr<CefV8Value> value) override;
    bool GetKeys(std::vector<CefString>& keys) override;
    int GetArrayLength() override;
    CefString GetFunctionName() override;
    CefRefPtr<CefV8Handler> GetFunctionHandler() override;
    CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments) override;
    CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> object,
                                                     const CefV8ValueList& arguments) override;
    IMPLEMENT_REFCOUNTING(Value);
};

// A plain downcast without a check; it relies on CefV8Value objects being made by this code, as
// Value.
Value* impl(const CefRefPtr<CefV8Value>& v)
{
    return static_cast<Value*>(v.get());
}

// A null reference counts as undefined, which is how a handler that sets no result returns
// undefined to the script.
void pushValue(duk_context* ctx, const CefRefPtr<CefV8Value>& v)
{
    if (v)
        impl(v)->push(ctx);
    else
        duk_push_undefined(ctx);
}

CefRefPtr<Value> makeValue(Kind kind)
{
    CefRefPtr<Value> v = new Value;
    v->kind = kind;
    return v;
}

// The value at idx of ctx as a CefV8Value.
CefRefPtr<CefV8Value> wrap(duk_context* ctx, duk_idx_t idx, CefRefPtr<CefV8Context> home)
{
    switch (duk_get_type(ctx, idx))
    {
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED:
        return makeValue(Kind::Undefined).get();
    case DUK_TYPE_NULL:
        return makeValue(Kind::Null).get();
    case DUK_TYPE_BOOLEAN:
    {
        auto v = makeValue(Kind::Bool);
        v->b = duk_get_boolean(ctx, idx) != 0;
        return v.get();
    }
    case DUK_TYPE_NUMBER:
    {
        auto v = makeValue(Kind::Number);
        v->d = duk_get_number(ctx, idx);
        return v.get();
    }
    case DUK_TYPE_STRING:
    {
        auto v = makeValue(Kind::String);
        v->s = readString(ctx, idx);
        return v.get();
    }
    default:
    {
        // Whatever is not a primitive ends up here, functions and buffers included. The object is
        // kept by reference, so changes made by scripts later show through this value.
        auto v = makeValue(Kind::Object);
        v->engine = &engine();
        v->slot = keep(ctx, idx);
        v->array = duk_is_array(ctx, idx) != 0;
        v->function = duk_is_function(ctx, idx) != 0;
        // Holding the context here lets ExecuteFunction() find a place to run when no context is
        // entered.
        v->home = home;
        return v.get();
    }
    }
}

// ---- native functions --------------------------------------------------------------------------------------

struct NativeData
{
    // The finalizer of the script function deletes this structure, so the handler lives at least
    // as long as the function can be called.
    CefRefPtr<CefV8Handler> handler;
    CefString name;
};

// A hidden symbol is a property key that ordinary script code cannot spell, so scripts do not see
// the pointer when they list or read properties.
const char* const kNativeKey = DUK_HIDDEN_SYMBOL("native");

// Runs when the heap collects the function, with the function as argument 0.
duk_ret_t nativeFinalizer(duk_context* ctx)
{
    duk_get_prop_string(ctx, 0, kNativeKey);
    NativeData* data = static_cast<NativeData*>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    if (data)
    {
        // The stored pointer is cleared before the data is deleted, so a second run on the same
        // object finds null and does nothing.
        duk_push_pointer(ctx, nullptr);
        duk_put_prop_string(ctx, 0, kNativeKey);
        delete data;
    }
    return 0;
}

// Builds the exception text and result of a native call before anything is thrown, so that no C++ object is
// alive in this frame when the error unwinds it.
duk_ret_t nativeCall(duk_context* ctx)
{
    // Must be read before anything is pushed. The function is registered with a variable argument
    // count, so at this point the stack holds exactly the script's arguments.
    const duk_idx_t count = duk_get_top(ctx);
    duk_push_current_function(ctx);
    duk_get_prop_string(ctx, -1, kNativeKey);
    NativeData* data = static_cast<NativeData*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    // Returning 0 tells Duktape that there is no result, and the script sees undefined.
    if (!data || !data->handler)
        return 0;
    std::string thrown;
    bool threw = false;
    {
        // The context on top of the entered stack; it becomes the home of the arguments and of
        // `this`, so a callback kept by the handler can be called later.
        CefRefPtr<CefV8Context> current = CefV8Context::GetCurrentContext();
        CefV8ValueList arguments;
        arguments.reserve(count);
        for (duk_idx_t i = 0; i < count; ++i)
            arguments.push_back(wrap(ctx, i, current));
        duk_push_this(ctx);
        CefRefPtr<CefV8Value> self = wrap(ctx, -1, current);
        duk_pop(ctx);
        CefRefPtr<CefV8Handler> handler = data->handler;
        CefRefPtr<CefV8Value> retval;
        CefString exception;
        handler->Execute(data->name, self, arguments, retval, exception);
        // A non-empty exception text decides that the call failed. The result of Execute() is not
        // looked at, and retval is dropped in that case.
        if (!exception.empty())
        {
            threw = true;
            thrown = toCesu8(exception.ToWString());
        }
        else
            pushValue(ctx, retval);
    }
    if (threw)
    {
        // The message is exactly the handler's text.
        duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", thrown.c_str());
        // The error object has its own copy of the text by now. Clearing and shrinking frees the
        // buffer before duk_throw(), which does not return.
        thrown.clear();
        thrown.shrink_to_fit();
        return duk_throw(ctx);
    }
    return 1;
}

// Leaves a new script function on top of the stack. Its handler and name hang on it as a pointer
// under the hidden key, where nativeCall(), nativeFinalizer() and GetFunctionHandler() look for
// them.
void pushNative(duk_context* ctx, const CefString& name, CefRefPtr<CefV8Handler> handler)
{
    duk_push_c_function(ctx, nativeCall, DUK_VARARGS);
    duk_push_pointer(ctx, new NativeData{handler, name});
    duk_put_prop_string(ctx, -2, kNativeKey);
    duk_push_c_function(ctx, nativeFinalizer, 1);
    duk_set_finalizer(ctx, -2);
    duk_push_string(ctx, "name");
    pushString(ctx, name.ToWString());
    // A function's name is not writable in script terms, so a normal assignment could be refused;
    // the forced definition sets it regardless.
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
}

// The error on top of ctx as an exception: its message (or its text), source and line.
CefRefPtr<CefV8Exception> exceptionFrom(duk_context* ctx)
{
    // The index is made absolute because the lambda pushes more values. It stays valid inside,
    // since duk_safe_call() runs its callback in the caller's stack frame. The error is left in
    // place for the caller to pop.
    const duk_idx_t at = duk_normalize_index(ctx, -1);
    std::wstring message, source;
    int line = 0;
    auto f = [&](duk_context* c) -> duk_ret_t {
        if (duk_is_object(c, at))
        {
            // A script can throw an object of its own whose properties are getters that throw, so
            // these reads run protected.
            duk_get_prop_string(c, at, "message");
            if (duk_is_string(c, -1))
                message = readString(c, -1);
            duk_get_prop_string(c, at, "fileName");
            if (duk_is_string(c, -1))
                source = readString(c, -1);
            duk_get_prop_string(c, at, "lineNumber");
            line = duk_is_number(c, -1) ? (int)duk_get_int(c, -1) : 0;
            duk_pop_3(c);
        }
        if (message.empty())
        {
            // For thrown values without a message: `throw 42` gives the text "42". The copy is
            // converted so that the original error stays as it was.
            duk_dup(c, at);
            duk_safe_to_string(c, -1);
            message = readString(c, -1);
            duk_pop(c);
        }
        return 0;
    };
    // Reached with an empty message when reading the error failed itself. A message read before
    // the failure is kept.
    if (!guarded(ctx, f, 0) && message.empty())
        message = L"Uncaught error";
    return new CefV8Exception(message, source, line);
}

// ---- contexts --------------------------------------------------------------------------------------------

struct Extension
{
    CefString name;
    std::string code;
    CefRefPtr<CefV8Handler> handler;
    std::vector<std::string> natives;
};

// Guards the list below, which is shared by all threads, unlike the per-thread engines.
std::mutex g_extensionsLock;
std::vector<Extension>& extensions()
{
    // Allocated once and not destroyed, so it can still be used while other static objects are
    // being torn down at exit.
    static auto* list = new std::vector<Extension>;
    return *list;
}

// A page's script environment: a Duktape thread with its own global object on the heap of the
// thread that created it. Work with it goes through thread(), which refuses other threads and
// contexts that were invalidated.
class ContextImpl : public CefV8Context
{
public:
    ContextImpl(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) : m_browser(browser), m_frame(frame)
    {
        Engine& e = engine();
        m_engine = &e;
        duk_push_thread_new_globalenv(e.main);
        m_thread = duk_get_context(e.main, -1);
        // The stash entry is what keeps the Duktape thread reachable. Without it the collector
        // could free the thread after the pop below and leave m_thread dangling.
        m_threadSlot = keep(e.main, -1);
        duk_pop(e.main);
    }
    ~ContextImpl() override
    {
        m_global = nullptr;
        // The last reference may be dropped on another thread; dropSlot() then queues the slot for
        // the owner.
        dropSlot(m_engine, m_threadSlot);
    }

    // The gate for running code here: null once the context is invalidated and null on any thread
    // but the one that owns the heap.
    duk_context* thread() { return m_valid && t_engine == m_engine ? m_thread : nullptr; }
    void invalidate()
    {
        m_valid = false;
        // Lets go of the global object, so that script objects reachable through it can be
        // collected even if native code still holds the context.
        m_global = nullptr;
    }

    bool IsValid() override { return m_valid; }
    CefRefPtr<CefBrowser> GetBrowser() override { return m_browser; }
    CefRefPtr<CefFrame> GetFrame() override { return m_frame; }
    CefRefPtr<CefV8Value> GetGlobal() override
    {
        duk_context* ctx = thread();
        if (!ctx)
            return nullptr;
        if (!m_global)
        {
            duk_push_global_object(ctx);
            // Wrapped without a home. The context caches this value, and a home pointing back at
            // the context would make a reference cycle that keeps both alive.
            m_global = wrap(ctx, -1, nullptr);
            duk_pop(ctx);
        }
        return m_global;
    }
    bool Enter() override
    {
        if (t_engine != m_engine)
            return false;
        // Validity is not checked, so an invalidated context can be entered as well; workContext()
        // then falls back to the heap's main thread.
        m_engine->entered.push_back(this);
        return true;
    }
    bool Exit() override
    {
        // Contexts must be left in the reverse order of entering. An attempt to leave one that is
        // not on top changes nothing and returns false.
        if (t_engine != m_engine || m_engine->entered.empty() || m_engine->entered.back().get() != this)
            return false;
        m_engine->entered.pop_back();
        return true;
    }
    bool IsSame(CefRefPtr<CefV8Context> that) override { return that.get() == this; }
    bool Eval(const CefString& code, CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) override;

    // Runs `code` as a program of this context, leaving its value (or the error) on the thread's stack.
    bool compileAndRun(const std::string& code, const std::string& source, bool isEval);

    // The keys have the form "0:name", with the position of the extension in the list in front, so
    // two extensions may declare the same function name.
    std::map<std::string, CefRefPtr<CefV8Value>> natives; // the extensions' native functions, by name

    IMPLEMENT_REFCOUNTING(ContextImpl);

private:
    Engine* m_engine;
    duk_context* m_thread;
    duk_uarridx_t m_threadSlot;
    CefRefPtr<CefBrowser> m_browser;
    CefRefPtr<CefFrame> m_frame;
    CefRefPtr<CefV8Value> m_global;
    bool m_valid = true;
};

ContextImpl* currentContextImpl()
{
    Engine* e = t_engine;
    if (!e || e->entered.empty())
        return nullptr;
    // The cast relies on Enter() of ContextImpl being what fills the stack.
    return static_cast<ContextImpl*>(e->entered.back().get());
}

duk_context* workContext()
{
    ContextImpl* c = currentContextImpl();
    duk_context* ctx = c ? c->thread() : nullptr;
    return ctx ? ctx : engine().main;
}

// A script runs from C++: time it from the outermost entry; the context stays entered while it runs.
class ScriptEntry
{
public:
    explicit ScriptEntry(CefRefPtr<CefV8Context> context) : m_context(context)
    {
        Engine& e = engine();
        // The outermost entry sets the limit and nested ones share it. If a script starts at tick
        // 1000, the deadline is 31000, and a nested call at tick 20000 does not extend it.
        if (e.depth++ == 0)
            e.deadline = GetTickCount64() + kScriptTimeLimitMs;
        // Remembered so that the destructor leaves the context just when this entry has entered
        // it; a null context or one of another thread is skipped.
        m_entered = m_context && m_context->Enter();
    }
    ~ScriptEntry()
    {
        if (m_entered)
            m_context->Exit();
        Engine& e = engine();
        if (--e.depth == 0)
            e.deadline = 0;
    }

private:
    CefRefPtr<CefV8Context> m_context;
    bool m_entered = false;
};

bool ContextImpl::compileAndRun(const std::string& code, const std::string& source, bool isEval)
{
    duk_context* ctx = thread();
    if (!ctx)
    {
        duk_push_undefined(engine().main);
        return false;
    }
    // duk_pcompile() takes the source text and, on top of it, the file name that will appear in
    // errors. It replaces both with the compiled function or the error.
    duk_push_lstring(ctx, code.data(), code.size());
    duk_push_lstring(ctx, source.data(), source.size());
    // Eval code yields the value of its last statement, which Eval() hands back; program code is
    // run for its effects. On each way out of here one value remains, so callers pop exactly once.
    if (duk_pcompile(ctx, isEval ? DUK_COMPILE_EVAL : 0) != 0)
        return false;
    return duk_pcall(ctx, 0) == DUK_EXEC_SUCCESS;
}

bool ContextImpl::Eval(const CefString& code, CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception)
{
    duk_context* ctx = thread();
    if (!ctx)
        return false;
    ScriptEntry entry(this);
    bool ok = compileAndRun(code.ToString(), "eval", true);
    // The result or error is wrapped while it is still on the stack; the pop below comes after
    // that.
    if (ok)
        retval = wrap(ctx, -1, this);
    else
        exception = exceptionFrom(ctx);
    duk_pop(ctx);
    return ok;
}

// ---- members -----------------------------------------------------------------------------------------------

bool Value::IsSame(CefRefPtr<CefV8Value> that)
{
    if (!that)
        return false;
    Value* o = impl(that);
    // Needed for NaN, which differs from itself by number comparison: a NaN value is the same as
    // itself by this test, but not the same as another NaN value.
    if (o == this)
        return true;
    if (o->kind != kind)
        return false;
    switch (kind)
    {
    case Kind::Undefined:
    case Kind::Null:
        return true;
    case Kind::Bool:
        return b == o->b;
    case Kind::Number:
        return d == o->d;
    case Kind::String:
        return s == o->s;
    case Kind::Object:
    {
        // Objects of different heaps, or seen from the wrong thread, cannot be compared and count
        // as different.
        if (!usable() || !o->usable())
            return false;
        duk_context* ctx = this->engine->main;
        push(ctx);
        o->push(ctx);
        // Compares identity and not content: two wrappers of one script object are the same, two
        // empty objects are not.
        bool same = duk_strict_equals(ctx, -1, -2) != 0;
        duk_pop_2(ctx);
        return same;
    }
    }
    return false;
}

bool Value::HasValue(const CefString& key)
{
    if (kind != Kind::Object || !usable())
        return false;
    duk_context* ctx = workContext();
    auto f = [&](duk_context* c) -> duk_ret_t {
        push(c);
        pushString(c, key.ToWString());
        // Works like the script operator `in`: inherited properties count too, and a property
        // holding undefined still counts as present.
        duk_push_boolean(c, duk_has_prop(c, -2));
        return 1;
    };
    // On failure the pushed value is the error object, so the short circuit matters: it is not
    // read as a result. One value is popped either way.
    bool ok = guarded(ctx, f, 1) && duk_get_boolean(ctx, -1);
    duk_pop(ctx);
    return ok;
}

bool Value::HasValue(int index)
{
    // Array elements are ordinary properties whose key is the decimal text, so index 3 is looked
    // up as "3".
    return index >= 0 && HasValue(CefString(std::to_wstring(index)));
}

bool Value::DeleteValue(const CefString& key)
{
    if (kind != Kind::Object || !usable())
        return false;
    duk_context* ctx = workContext();
    auto f = [&](duk_context* c) -> duk_ret_t {
        push(c);
        pushString(c, key.ToWString());
        // Deleting a missing property is a success. A property that may not be deleted makes
        // Duktape throw, and the protected call turns that into false.
        duk_del_prop(c, -2);
        return 0;
    };
    bool ok = guarded(ctx, f, 0);
    return ok;
}

bool Value::DeleteValue(int index)
{
    return index >= 0 && DeleteValue(CefString(std::to_wstring(index)));
}

CefRefPtr<CefV8Value> Value::GetValue(const CefString& key)
{
    if (kind != Kind::Object || !usable())
        return nullptr;
    duk_context* ctx = workContext();
    auto f = [&](duk_context* c) -> duk_ret_t {
        push(c);
        pushString(c, key.ToWString());
        duk_get_prop(c, -2);
        return 1;
    };
    // A missing property gives a value of kind Undefined; null means that the read itself failed,
    // for instance because a getter threw.
    CefRefPtr<CefV8Value> out = guarded(ctx, f, 1) ? wrap(ctx, -1, currentContextImpl()) : nullptr;
    duk_pop(ctx);
    return out;
}

CefRefPtr<CefV8Value> Value::GetValue(int index)
{
    if (kind != Kind::Object || !usable() || index < 0)
        return nullptr;
    duk_context* ctx = workContext();
    auto f = [&](duk_context* c) -> duk_ret_t {
        push(c);
        duk_get_prop_index(c, -1, (duk_uarridx_t)index);
        return 1;
    };
    CefRefPtr<CefV8Value> out = guarded(ctx, f, 1) ? wrap(ctx, -1, currentContextImpl()) : nullptr;
    duk_pop(ctx);
    return out;
}

bool Value::SetValue(const CefString& key, CefRefPtr<CefV8Value> value, PropertyAttribute attribute)
{
    if (kind != Kind::Object || !usable())
        return false;
    duk_context* ctx = workContext();
    auto f = [&](duk_context* c) -> duk_ret_t {
        push(c);
        pushString(c, key.ToWString());
        pushValue(c, value);
        // Without attributes this is a normal assignment, which runs setters and respects
        // read-only properties. With attributes the property is defined directly on the object, so
        // setters are not run.
        if (attribute == V8_PROPERTY_ATTRIBUTE_NONE)
            duk_put_prop(c, -3);
        else
        {
            // The HAVE flags say that all three attributes are being stated, so a bit left out
            // below is switched off and not just left as it was. READONLY alone gives a property
            // that is not writable but still enumerable and deletable.
            duk_uint_t flags = DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_HAVE_WRITABLE | DUK_DEFPROP_HAVE_ENUMERABLE |
                               DUK_DEFPROP_HAVE_CONFIGURABLE;
            if (!(attribute & V8_PROPERTY_ATTRIBUTE_READONLY))
                flags |= DUK_DEFPROP_WRITABLE;
            if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM))
                flags |= DUK_DEFPROP_ENUMERABLE;
            if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE))
                flags |= DUK_DEFPROP_CONFIGURABLE;
            duk_def_prop(c, -3, flags);
        }
        return 0;
    };
    return guarded(ctx, f, 0);
}

bool Value::SetValue(int index, CefRefPtr<CefV8Value> value)
{
    if (kind != Kind::Object || !usable() || index < 0)
        return false;
    duk_context* ctx = workContext();
    auto f = [&](duk_context* c) -> duk_ret_t {
        push(c);
        pushValue(c, value);
        duk_put_prop_index(c, -2, (duk_uarridx_t)index);
        return 0;
    };
    return guarded(ctx, f, 0);
}

bool Value::GetKeys(std::vector<CefString>& keys)
{
    if (kind != Kind::Object || !usable())
        return false;
    duk_context* ctx = workContext();
    auto f = [&](duk_context* c) -> duk_ret_t {
        push(c);
        // Inherited and non-enumerable properties are left out, and array indices come in numeric
        // order.
        duk_enum(c, -1, DUK_ENUM_OWN_PROPERTIES_ONLY | DUK_ENUM_SORT_ARRAY_INDICES);
        while (duk_next(c, -1, 0))
        {
            // Keys are added behind whatever the caller's list already holds. If the enumeration
            // fails part way, the keys found so far stay in it.
            keys.push_back(CefString(readString(c, -1)));
            duk_pop(c);
        }
        return 0;
    };
    return guarded(ctx, f, 0);
}

int Value::GetArrayLength()
{
    // 0 stands for an empty array as well as for a value that is not an array or belongs to
    // another thread.
    if (!IsArray() || !usable())
        return 0;
    duk_context* ctx = workContext();
    push(ctx);
    int n = (int)duk_get_length(ctx, -1);
    duk_pop(ctx);
    return n;
}

CefString Value::GetFunctionName()
{
    if (!IsFunction() || !usable())
        return CefString();
    duk_context* ctx = workContext();
    auto f = [&](duk_context* c) -> duk_ret_t {
        push(c);
        duk_get_prop_string(c, -1, "name");
        return 1;
    };
    // A script may have put something other than a string in the name, so the type is checked and
    // the result is empty in that case.
    CefString name = guarded(ctx, f, 1) && duk_is_string(ctx, -1) ? CefString(readString(ctx, -1)) : CefString();
    duk_pop(ctx);
    return name;
}

CefRefPtr<CefV8Handler> Value::GetFunctionHandler()
{
    if (!IsFunction() || !usable())
        return nullptr;
    duk_context* ctx = workContext();
    push(ctx);
    duk_get_prop_string(ctx, -1, kNativeKey);
    NativeData* data = static_cast<NativeData*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    // A function written in script has no pointer under the hidden key; duk_get_pointer() gives
    // null for it and so does this method.
    return data ? data->handler : nullptr;
}

CefRefPtr<CefV8Value> Value::ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments)
{
    // An error from an earlier call is dropped first, so HasException() afterwards speaks of this
    // call.
    exception = nullptr;
    if (!IsFunction() || !usable())
        return nullptr;
    // A function called from outside any script runs in the context it was made in.
    CefRefPtr<CefV8Context> context = currentContextImpl();
    if (!context)
        context = home;
    // No exception is recorded when a call is refused here. A null result without an exception
    // means that the function did not run.
    if (context && !context->IsValid())
        return nullptr;
    // Must come before workContext(), which picks the Duktape thread from the context entered
    // here. If there is no context at all, the call runs on the heap's main thread.
    ScriptEntry entry(context);
    duk_context* ctx = workContext();
    // duk_pcall_method() expects the function, then `this`, then the arguments in order. It
    // replaces them with a single result or error. A null `object` becomes an undefined `this`.
    push(ctx);
    pushValue(ctx, object);
    for (const auto& a : arguments)
        pushValue(ctx, a);
    CefRefPtr<CefV8Value> out;
    if (duk_pcall_method(ctx, (duk_idx_t)arguments.size()) == DUK_EXEC_SUCCESS)
        out = wrap(ctx, -1, context);
    else
        exception = exceptionFrom(ctx);
    duk_pop(ctx);
    return out;
}

CefRefPtr<CefV8Value> Value::ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> object,
                                                        const CefV8ValueList& arguments)
{
    // Entering makes the given context current, and ExecuteFunction() prefers the current context
    // to the function's own home. It fails on a thread that does not own the context.
    if (!context || !context->Enter())
        return nullptr;
    CefRefPtr<CefV8Value> r = ExecuteFunction(object, arguments);
    context->Exit();
    return r;
}

// ---- image values ------------------------------------------------------------------------------------------

struct ImagePixels
{
    // Memory of the caller that scripts read and write directly. It is handed to `release` once
    // the view over it has been finalized.
    void* pixels;
    void (*release)(void*);
};

const char* const kImageKey = DUK_HIDDEN_SYMBOL("image");
const char* const kImageBufferKey = DUK_HIDDEN_SYMBOL("imagebuffer");

// When the pixel view goes, the pixels go back to their owner; the plain buffer under the view is emptied first,
// so nothing that still reaches it (an ArrayBuffer taken from the view) can read them afterwards.
duk_ret_t imageFinalizer(duk_context* ctx)
{
    duk_get_prop_string(ctx, 0, kImageKey);
    ImagePixels* image = static_cast<ImagePixels*>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    if (!image)
        return 0;
    // Cleared first so that a repeated finalizer run does not release the pixels twice.
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_string(ctx, 0, kImageKey);
    duk_get_prop_string(ctx, 0, kImageBufferKey);
    if (duk_is_buffer(ctx, -1))
        duk_config_buffer(ctx, -1, nullptr, 0);
    duk_pop(ctx);
    image->release(image->pixels);
    delete image;
    return 0;
}
} // namespace

// ---- the library's own entry points -------------------------------------------------------------------------

CefRefPtr<CefV8Context> createContext(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      const std::function<void(CefRefPtr<CefV8Context>)>& setUp)
{
    CefRefPtr<ContextImpl> context = new ContextImpl(browser, frame);
    // Runs before the extensions, so whatever the callback prepares in the context is there when
    // their code runs.
    if (setUp)
        setUp(context.get());
    std::vector<Extension> list;
    {
        std::lock_guard<std::mutex> hold(g_extensionsLock);
        // Copied so that the lock is free while extension code runs. That code can reach native
        // handlers, and one that registers an extension would otherwise block on the same mutex.
        list = extensions();
    }
    for (size_t k = 0; k < list.size(); ++k)
    {
        // CreateFunction() works on the current context, so entering makes the functions belong to
        // this context's environment and have it as their home.
        context->Enter();
        for (const std::string& name : list[k].natives)
            context->natives[std::to_string(k) + ":" + name] = CefV8Value::CreateFunction(name, list[k].handler);
        context->Exit();
    }
    if (!list.empty())
    {
        // `native function NAME();` in an extension reads its function from here.
        struct Binder : public CefV8Handler
        {
            explicit Binder(ContextImpl* c) : context(c) {}
            bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                         CefRefPtr<CefV8Value>& retval, CefString&) override
            {
                // Calls of any other shape leave retval empty, and the script gets undefined. The
                // generated call __cefNative(0, "foo") looks up the key "0:foo".
                if (arguments.size() == 2 && arguments[0]->IsInt() && arguments[1]->IsString())
                {
                    auto it = context->natives.find(std::to_string(arguments[0]->GetIntValue()) + ":" +
                                                    arguments[1]->GetStringValue().ToString());
                    if (it != context->natives.end())
                        retval = it->second;
                }
                return true;
            }
            ContextImpl* context; // the binder lives in the context's own global object
            IMPLEMENT_REFCOUNTING(Binder);
        };
        context->Enter();
        // Must be in place before the extension programs below, since their rewritten declarations
        // call it. The attributes keep scripts from replacing, listing or deleting it.
        context->GetGlobal()->SetValue("__cefNative", CefV8Value::CreateFunction("__cefNative", new Binder(context.get())),
                                       V8_PROPERTY_ATTRIBUTE_READONLY | V8_PROPERTY_ATTRIBUTE_DONTENUM |
                                           V8_PROPERTY_ATTRIBUTE_DONTDELETE);
        context->Exit();
    }
    for (size_t k = 0; k < list.size(); ++k)
    {
        CefRefPtr<CefV8Exception> error;
        // Extensions run in the order of registration. One that fails is noted in the journal, and
        // the next ones still run.
        if (!runProgram(context.get(), list[k].code, list[k].name.ToString(), error))
            journal("Extension " + list[k].name.ToString() + " failed: " + error->GetMessage().ToString());
    }
    return context.get();
}

void invalidateContext(CefRefPtr<CefV8Context> context)
{
    if (context)
    {
        ContextImpl* c = static_cast<ContextImpl*>(context.get());
        // These functions have the context as their home while the context holds them in this map.
        // Clearing the map breaks that cycle, without which the context would not be freed.
        c->natives.clear();
        c->invalidate();
    }
}

bool runProgram(CefRefPtr<CefV8Context> context, const std::string& code, const std::string& sourceName,
                CefRefPtr<CefV8Exception>& exception)
{
    ContextImpl* c = static_cast<ContextImpl*>(context.get());
    duk_context* ctx = c ? c->thread() : nullptr;
    if (!ctx)
        return false;
    // Times the run and keeps the context entered, so that handlers called by the program see it
    // as current.
    ScriptEntry entry(context);
    bool ok = c->compileAndRun(code, sourceName, false);
    if (!ok)
        exception = exceptionFrom(ctx);
    duk_pop(ctx);
    return ok;
}

void collectGarbage()
{
    Engine& e = engine();
    // Values released on other threads still hold their stash entries until this runs, and the
    // collector would see them as reachable.
    drainPending(e);
    // Two rounds are needed for objects with finalizers: the first runs the finalizer, the second
    // frees the object once it is still found unreachable.
    duk_gc(e.main, 0);
    duk_gc(e.main, 0);
}
} // namespace cefstandin

// Asked by the engine now and then while a script runs: true stops the script with an error.
int cefstandin_exec_timeout_check(void* udata)
{
    // The pointer given to duk_create_heap() as user data. The deadline stays passed until the
    // outermost entry ends, so a script that catches the error is stopped again at the next check.
    auto* e = static_cast<cefstandin::Engine*>(udata);
    return e && e->deadline && GetTickCount64() > e->deadline;
}

using cefstandin::Kind;

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext()
{
    cefstandin::Engine* e = cefstandin::t_engine;
    return e && !e->entered.empty() ? e->entered.back() : nullptr;
}
CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext()
{
    return GetCurrentContext();
}
bool CefV8Context::InContext()
{
    return GetCurrentContext() != nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined()
{
    return cefstandin::makeValue(Kind::Undefined).get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateNull()
{
    return cefstandin::makeValue(Kind::Null).get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value)
{
    auto v = cefstandin::makeValue(Kind::Bool);
    v->b = value;
    return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t value)
{
    // A double holds each 32-bit integer exactly, and scripts have a single number type, so
    // integers need no kind of their own.
    return CreateDouble(value);
}
CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32_t value)
{
    return CreateDouble(value);
}
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value)
{
    auto v = cefstandin::makeValue(Kind::Number);
    v->d = value;
    return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value)
{
    auto v = cefstandin::makeValue(Kind::String);
    v->s = value;
    return v.get();
}
CefRefPtr<CefV8Value> CefV8Value::CreateObject(CefRefPtr<CefV8Accessor>, CefRefPtr<CefV8Interceptor>)
{
    cefstandin::ContextImpl* c = cefstandin::currentContextImpl();
    duk_context* ctx = c ? c->thread() : nullptr;
    // An object is made in the current context's environment, so there must be a valid entered
    // one; otherwise the result is null.
    if (!ctx)
        return nullptr;
    duk_push_object(ctx);
    CefRefPtr<CefV8Value> v = cefstandin::wrap(ctx, -1, c);
    duk_pop(ctx);
    return v;
}
CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length)
{
    duk_context* ctx = cefstandin::workContext();
    duk_push_array(ctx);
    if (length > 0)
    {
        // Sets the length without creating elements: a length of 5 gives an array that reports 5
        // and has no indices yet. Zero or less gives an empty array.
        duk_push_uint(ctx, (duk_uint_t)length);
        duk_put_prop_string(ctx, -2, "length");
    }
    CefRefPtr<CefV8Value> v = cefstandin::wrap(ctx, -1, cefstandin::currentContextImpl());
    duk_pop(ctx);
    return v;
}
CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler)
{
    if (!handler)
        return nullptr;
    // Works without an entered context too; the function is then made on the heap's main thread
    // and has no home.
    duk_context* ctx = cefstandin::workContext();
    cefstandin::pushNative(ctx, name, handler);
    CefRefPtr<CefV8Value> v = cefstandin::wrap(ctx, -1, cefstandin::currentContextImpl());
    duk_pop(ctx);
    return v;
}

bool CefRegisterExtension(const CefString& extensionName, const CefString& javascriptCode,
                          CefRefPtr<CefV8Handler> handler)
{
    cefstandin::Extension ext{extensionName, javascriptCode.ToString(), handler, {}};
    std::lock_guard<std::mutex> hold(cefstandin::g_extensionsLock);
    // The position this extension will take in the list. The lock is held from here to the
    // push_back below, so no other registration can take the same number, and createContext()
    // counts the same way when it builds its keys.
    const int index = (int)cefstandin::extensions().size();
    // Each "native function NAME();" becomes a variable holding the context's native function NAME.
    static const std::regex declaration(R"(native\s+function\s+([A-Za-z_$][A-Za-z0-9_$]*)\s*\(\s*\)\s*;?)");
    std::string out;
    auto begin = std::sregex_iterator(ext.code.begin(), ext.code.end(), declaration);
    size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        const std::string name = m[1].str();
        // Without a handler there is nothing to call, so the name is not listed and the generated
        // variable ends up undefined.
        if (handler)
            ext.natives.push_back(name);
        // Copies the text between the previous declaration and this one unchanged.
        out += ext.code.substr(last, m.position(0) - last);
        // In the first extension registered, `native function foo();` turns into `var foo =
        // __cefNative(0, "foo");`. The pattern admits just letters, digits, _ and $ in the name,
        // so it needs no escaping inside the quotes.
        out += "var " + name + " = __cefNative(" + std::to_string(index) + ", \"" + name + "\");";
        last = m.position(0) + m.length(0);
    }
    out += ext.code.substr(last);
    // Assigned after the loop, because the matches point into the old text while the loop runs.
    ext.code = out;
    // Contexts copy the list when they are created, so the extension takes effect in contexts made
    // from now on.
    cefstandin::extensions().push_back(ext);
    cefstandin::journal("RegisterExtension name=" + extensionName.ToString());
    return true;
}

CefRefPtr<CefV8Value> cef_create_image_data(void* pixels, void (*release)(void*), int width, int height)
{
    cefstandin::ContextImpl* c = cefstandin::currentContextImpl();
    duk_context* ctx = c ? c->thread() : nullptr;
    // When this returns null, `release` has not been called and the pixels still belong to the
    // caller. The product is formed in 64 bits so that it cannot wrap, and the limit of 268435455
    // pixels keeps the byte size below 2^30.
    if (!ctx || !pixels || !release || width <= 0 || height <= 0 ||
        (unsigned long long)width * (unsigned long long)height > 0x3FFFFFFFull / 4)
        return nullptr;
    // Four bytes per pixel: an image of 100 by 50 takes 20000 bytes.
    const duk_size_t size = (duk_size_t)width * (duk_size_t)height * 4;
    duk_push_object(ctx);
    duk_push_int(ctx, width);
    duk_put_prop_string(ctx, -2, "width");
    duk_push_int(ctx, height);
    duk_put_prop_string(ctx, -2, "height");
    // The pixels stay where they are: an external buffer seen through a byte view.
    duk_push_external_buffer(ctx);
    duk_config_buffer(ctx, -1, pixels, size);
    duk_push_buffer_object(ctx, -1, 0, size, DUK_BUFOBJ_UINT8CLAMPEDARRAY);
    // The view also carries the plain buffer under a hidden key, because the finalizer needs the
    // buffer itself to detach it from the pixels.
    duk_dup(ctx, -2);
    duk_put_prop_string(ctx, -2, cefstandin::kImageBufferKey);
    duk_push_pointer(ctx, new cefstandin::ImagePixels{pixels, release});
    duk_put_prop_string(ctx, -2, cefstandin::kImageKey);
    duk_push_c_function(ctx, cefstandin::imageFinalizer, 1);
    // Set on the view and not on the outer object, since a script may keep `data` after the outer
    // object is gone. From here on the pixels are released by the finalizer.
    duk_set_finalizer(ctx, -2);
    duk_remove(ctx, -2); // the plain buffer: the view holds it
    duk_put_prop_string(ctx, -2, "data");
    CefRefPtr<CefV8Value> v = cefstandin::wrap(ctx, -1, c);
    duk_pop(ctx);
    return v;
}

CefRefPtr<CefV8Context> CefTestCreateContext(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
{
    return cefstandin::createContext(browser, frame);
}

void CefTestReleaseContext(CefRefPtr<CefV8Context> context)
{
    cefstandin::invalidateContext(context);
}

void CefTestCollectGarbage()
{
    cefstandin::collectGarbage();
}
