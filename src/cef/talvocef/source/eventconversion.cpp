#include "eventconversion.h"
#include "ceftalvoutils.h"

#include <cmath>
#include <map>
#include <mutex>

namespace eventconv
{
uint32_t doubleToUInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    double low = std::fmod(std::trunc(value), 4294967296.0);
    if (low < 0)
        low += 4294967296.0;
    return static_cast<uint32_t>(low);
}

int32_t doubleToInt32(double value)
{
    return static_cast<int32_t>(doubleToUInt32(value));
}

namespace
{
std::mutex g_layoutsLock;
struct Tables
{
    std::map<int, Layout> layouts;
    std::map<int, Converter> converters;
};
Tables& tables()
{
    static Tables built = [] {
        Tables t;
        addBuiltInLayouts(t.layouts);
        addVideoEvents(t.layouts, t.converters);
        addChannelEvents(t.layouts, t.converters);
        addTransferEvents(t.layouts, t.converters);
        addPropsEvents(t.layouts, t.converters);
        addChannelPageEvents(t.layouts, t.converters);
        return t;
    }();
    return built;
}
std::map<int, Layout>& layouts()
{
    return tables().layouts;
}

class Reader
{
public:
    explicit Reader(CefRefPtr<CefListValue> list) : m_list(list) {}

    size_t at(int index)
    {
        if (index != kNext)
            return static_cast<size_t>(index);
        return m_cursor++;
    }
    void moveTo(int index) { m_cursor = index < 0 ? 0 : static_cast<size_t>(index); }
    size_t left() const { return m_cursor < m_list->GetSize() ? m_list->GetSize() - m_cursor : 0; }
    CefListValue& list() { return *m_list; }

private:
    CefRefPtr<CefListValue> m_list;
    size_t m_cursor = 0;
};

CefRefPtr<CefV8Value> readScalar(const Field& f, Reader& r)
{
    if (f.kind == Kind::Constant)
        return CefV8Value::CreateInt(f.constant);
    const size_t i = r.at(f.index);
    CefListValue& l = r.list();
    switch (f.kind)
    {
    case Kind::Int:
        return CefV8Value::CreateInt(f.getter == 'd' ? doubleToInt32(l.GetDouble(i)) : l.GetInt(i));
    case Kind::UInt:
        return CefV8Value::CreateUInt(f.getter == 'd' ? doubleToUInt32(l.GetDouble(i))
                                                      : static_cast<uint32_t>(l.GetInt(i)));
    case Kind::Double:
        return CefV8Value::CreateDouble(l.GetDouble(i));
    case Kind::Bool:
        return CefV8Value::CreateBool(l.GetBool(i));
    default:
        return CefV8Value::CreateString(l.GetString(i));
    }
}

// The number of elements a collection gets: its count by the table's count test, but never more than the
// items left could fill (an element reads at least one item).
size_t elementCount(const Field& f, Reader& r)
{
    const size_t i = r.at(f.index);
    const uint32_t bits = f.getter == 'd' ? doubleToUInt32(r.list().GetDouble(i))
                                          : static_cast<uint32_t>(r.list().GetInt(i));
    const int64_t count = f.unsignedCount ? static_cast<int64_t>(bits) : static_cast<int64_t>(static_cast<int32_t>(bits));
    if (count <= 0)
        return 0;
    size_t perElement = 0;
    if (f.kind == Kind::StringKeyedObject)
        perElement = 2;
    else
        for (int k = 0; k < f.itemCount; ++k)
            if (f.items[k].index == kNext && f.items[k].kind != Kind::Constant)
                ++perElement;
    if (perElement == 0)
        perElement = 1;
    const size_t bound = r.left() / perElement;
    return static_cast<size_t>(count) < bound ? static_cast<size_t>(count) : bound;
}

void setFields(const Field* fields, int count, Reader& r, CefRefPtr<CefV8Value> target);

CefRefPtr<CefV8Value> readCollection(const Field& f, Reader& r)
{
    const size_t n = elementCount(f, r);
    if (n == 0 && !f.keepEmpty)
        return nullptr;
    CefRefPtr<CefV8Value> value;
    switch (f.kind)
    {
    case Kind::Array:
        value = CefV8Value::CreateArray(static_cast<int>(n));
        for (size_t j = 0; j < n; ++j)
            value->SetValue(static_cast<int>(j), readScalar(f.items[0], r));
        break;
    case Kind::ObjectArray:
        value = CefV8Value::CreateArray(static_cast<int>(n));
        for (size_t j = 0; j < n; ++j)
        {
            CefRefPtr<CefV8Value> element = CefV8Value::CreateObject(nullptr, nullptr);
            setFields(f.items, f.itemCount, r, element);
            value->SetValue(static_cast<int>(j), element);
        }
        break;
    case Kind::IntKeyedObject:
        value = CefV8Value::CreateObject(nullptr, nullptr);
        for (size_t j = 0; j < n; ++j)
        {
            const size_t k = r.at(f.items[0].index);
            const int key = f.items[0].getter == 'd' ? doubleToInt32(r.list().GetDouble(k)) : r.list().GetInt(k);
            value->SetValue(key, readScalar(f.items[1], r));
        }
        break;
    default:
        value = CefV8Value::CreateObject(nullptr, nullptr);
        for (size_t j = 0; j < n; ++j)
        {
            const CefString key = r.list().GetString(r.at(kNext));
            value->SetValue(key, CefV8Value::CreateString(r.list().GetString(r.at(kNext))),
                            V8_PROPERTY_ATTRIBUTE_NONE);
        }
        break;
    }
    return value;
}

void setFields(const Field* fields, int count, Reader& r, CefRefPtr<CefV8Value> target)
{
    for (int k = 0; k < count; ++k)
    {
        const Field& f = fields[k];
        if (f.kind == Kind::Cursor)
        {
            r.moveTo(f.index);
            continue;
        }
        const bool collection = f.kind == Kind::Array || f.kind == Kind::ObjectArray ||
                                f.kind == Kind::IntKeyedObject || f.kind == Kind::StringKeyedObject;
        CefRefPtr<CefV8Value> value = collection ? readCollection(f, r) : readScalar(f, r);
        if (value)
            target->SetValue(f.member, value, V8_PROPERTY_ATTRIBUTE_NONE);
    }
}
} // namespace

void registerLayout(int id, Layout layout)
{
    std::lock_guard<std::mutex> hold(g_layoutsLock);
    layouts()[id] = layout;
    tables().converters.erase(id);
}

const Layout* findLayout(int id)
{
    std::lock_guard<std::mutex> hold(g_layoutsLock);
    auto it = layouts().find(id);
    return it == layouts().end() ? nullptr : &it->second;
}

Converter findConverter(int id)
{
    std::lock_guard<std::mutex> hold(g_layoutsLock);
    auto it = tables().converters.find(id);
    return it == tables().converters.end() ? nullptr : it->second;
}

void convert(const Layout& layout, CefRefPtr<CefListValue> args, CefRefPtr<CefV8Value> target)
{
    Reader r(args);
    setFields(layout.fields, layout.count, r, target);
}
} // namespace eventconv

void CefTalvoUtils::ArguementList2V8Object(int& id, int& isFailure, CefRefPtr<CefListValue>& args,
                                           CefRefPtr<CefV8Value>& target, int& browserId)
{
    (void)browserId;
    if (!args || !target || !target->IsObject())
        return;
    // The reply of "talvo.inner.gettestdata1" has one layout per outcome; its failure layout is kept under the
    // negated id.
    if (eventconv::Converter build = eventconv::findConverter(id))
        return build(args, target);
    const eventconv::Layout* layout = eventconv::findLayout(id == 2001 && isFailure ? -2001 : id);
    if (layout)
        eventconv::convert(*layout, args, target);
}
