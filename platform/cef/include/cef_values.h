// CEF's list of typed values.
#pragma once

#include "include/cef_base.h"
#include "include/cef_string.h"

#include <cstddef>
#include <vector>

enum CefValueType
{
    VTYPE_INVALID = 0,
    VTYPE_NULL,
    VTYPE_BOOL,
    VTYPE_INT,
    VTYPE_DOUBLE,
    VTYPE_STRING,
    VTYPE_BINARY,
    VTYPE_DICTIONARY,
    VTYPE_LIST,
};

// A list of values by index; getters of another type answer 0, false or empty.
class CefListValue : public CefBaseRefCounted
{
public:
    static CefRefPtr<CefListValue> Create();

    bool IsValid() const { return true; }
    size_t GetSize() const { return m_items.size(); }
    bool SetSize(size_t size);
    bool Clear();
    bool Remove(size_t index);
    CefValueType GetType(size_t index) const;
    bool GetBool(size_t index) const;
    int GetInt(size_t index) const;
    double GetDouble(size_t index) const;
    CefString GetString(size_t index) const;
    CefRefPtr<CefListValue> GetList(size_t index) const;
    bool SetNull(size_t index);
    bool SetBool(size_t index, bool value);
    bool SetInt(size_t index, int value);
    bool SetDouble(size_t index, double value);
    bool SetString(size_t index, const CefString& value);
    bool SetList(size_t index, CefRefPtr<CefListValue> value);

    IMPLEMENT_REFCOUNTING(CefListValue);

protected:
    CefListValue() = default;
    ~CefListValue() override = default;

private:
    struct Item
    {
        CefValueType type = VTYPE_NULL;
        bool b = false;
        int i = 0;
        double d = 0;
        CefString s;
        CefRefPtr<CefListValue> list;
    };
    Item* slot(size_t index);
    const Item* item(size_t index) const { return index < m_items.size() ? &m_items[index] : nullptr; }
    std::vector<Item> m_items;
};
