#include "statuslayouts.h"

namespace clientcommands
{
CefRefPtr<CefV8Value> buildStatusList(const StatusList& layout, CefRefPtr<CefListValue> list)
{
    CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
    const int status = list->GetInt(0);
    object->SetValue("ret", CefV8Value::CreateInt(status), V8_PROPERTY_ATTRIBUTE_NONE);
    if (status != 0)
    {
        if (layout.errorText)
            object->SetValue("errorstr", CefV8Value::CreateString(list->GetString(1)), V8_PROPERTY_ATTRIBUTE_NONE);
        return object;
    }
    size_t entry = 1;
    if (layout.before)
        object->SetValue(layout.before, CefV8Value::CreateInt(list->GetInt(entry++)), V8_PROPERTY_ATTRIBUTE_NONE);
    const int count = list->GetInt(entry++);
    object->SetValue(layout.countName, CefV8Value::CreateInt(count), V8_PROPERTY_ATTRIBUTE_NONE);
    if (count > 0)
        object->SetValue(layout.listName, resultArray(list, layout.elementKind, count, entry),
                         V8_PROPERTY_ATTRIBUTE_NONE);
    return object;
}

bool statusListFits(const StatusList& layout, CefRefPtr<CefListValue> list)
{
    auto is = [&list](size_t entry, CefValueType type) {
        return list->GetSize() > entry && list->GetType(entry) == type;
    };
    if (!is(0, VTYPE_INT))
        return false;
    if (list->GetInt(0) != 0)
        return !layout.errorText || is(1, VTYPE_STRING);
    return is(1, VTYPE_INT) && (!layout.before || is(2, VTYPE_INT));
}
} // namespace clientcommands
