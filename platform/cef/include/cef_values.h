// CEF's typed values: a single value, lists by index, dictionaries by key, and JSON text.
#pragma once

#include "include/cef_base.h"
#include "include/cef_string.h"
#include "include/cef_types.h"

#include <cstddef>
#include <map>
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

class CefListValue;
class CefDictionaryValue;

namespace cefstandin
{
// One slot of a list, dictionary or value. Lists and dictionaries are held by reference, as CEF's are once
// they have been set into a container (a later change through the set object shows in the container).
struct ValueItem
{
    CefValueType type = VTYPE_NULL;
    bool b = false;
    int i = 0;
    double d = 0;
    CefString s;
    CefRefPtr<CefListValue> list;
    CefRefPtr<CefDictionaryValue> dict;
};
} // namespace cefstandin

// A list of values by index. Getters of another type, or past the end, answer 0, false, "" or null; an int
// item reads as a double through GetDouble (the one widening CEF allows).
class CefListValue : public CefBaseRefCounted
{
public:
    static CefRefPtr<CefListValue> Create();

    bool IsValid() const { return true; }
    bool IsReadOnly() const { return false; }
    CefRefPtr<CefListValue> Copy() const;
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
    CefRefPtr<CefDictionaryValue> GetDictionary(size_t index) const;
    bool SetNull(size_t index);
    bool SetBool(size_t index, bool value);
    bool SetInt(size_t index, int value);
    bool SetDouble(size_t index, double value);
    bool SetString(size_t index, const CefString& value);
    bool SetList(size_t index, CefRefPtr<CefListValue> value);
    bool SetDictionary(size_t index, CefRefPtr<CefDictionaryValue> value);

    const cefstandin::ValueItem* item(size_t index) const
    {
        return index < m_items.size() ? &m_items[index] : nullptr;
    }
    cefstandin::ValueItem* slot(size_t index);

    IMPLEMENT_REFCOUNTING(CefListValue);

protected:
    CefListValue() = default;
    ~CefListValue() override = default;

private:
    std::vector<cefstandin::ValueItem> m_items;
};

// Values by key, kept in key order. The same getter rules as the list.
class CefDictionaryValue : public CefBaseRefCounted
{
public:
    typedef std::vector<CefString> KeyList;
    static CefRefPtr<CefDictionaryValue> Create();

    bool IsValid() const { return true; }
    CefRefPtr<CefDictionaryValue> Copy() const;
    size_t GetSize() const { return m_items.size(); }
    bool Clear();
    bool HasKey(const CefString& key) const;
    bool GetKeys(KeyList& keys) const;
    bool Remove(const CefString& key);
    CefValueType GetType(const CefString& key) const;
    bool GetBool(const CefString& key) const;
    int GetInt(const CefString& key) const;
    double GetDouble(const CefString& key) const;
    CefString GetString(const CefString& key) const;
    CefRefPtr<CefListValue> GetList(const CefString& key) const;
    CefRefPtr<CefDictionaryValue> GetDictionary(const CefString& key) const;
    bool SetNull(const CefString& key);
    bool SetBool(const CefString& key, bool value);
    bool SetInt(const CefString& key, int value);
    bool SetDouble(const CefString& key, double value);
    bool SetString(const CefString& key, const CefString& value);
    bool SetList(const CefString& key, CefRefPtr<CefListValue> value);
    bool SetDictionary(const CefString& key, CefRefPtr<CefDictionaryValue> value);

    const cefstandin::ValueItem* item(const CefString& key) const;
    cefstandin::ValueItem* slot(const CefString& key);
    const std::map<std::wstring, cefstandin::ValueItem>& items() const { return m_items; }

    IMPLEMENT_REFCOUNTING(CefDictionaryValue);

private:
    CefDictionaryValue() = default;
    ~CefDictionaryValue() override = default;
    std::map<std::wstring, cefstandin::ValueItem> m_items;
};

// One value of any type.
class CefValue : public CefBaseRefCounted
{
public:
    static CefRefPtr<CefValue> Create(); // a null value

    bool IsValid() const { return true; }
    CefValueType GetType() const { return m_item.type; }
    bool GetBool() const { return m_item.type == VTYPE_BOOL && m_item.b; }
    int GetInt() const { return m_item.type == VTYPE_INT ? m_item.i : 0; }
    double GetDouble() const;
    CefString GetString() const { return m_item.type == VTYPE_STRING ? m_item.s : CefString(); }
    CefRefPtr<CefListValue> GetList() const { return m_item.type == VTYPE_LIST ? m_item.list : nullptr; }
    CefRefPtr<CefDictionaryValue> GetDictionary() const
    {
        return m_item.type == VTYPE_DICTIONARY ? m_item.dict : nullptr;
    }
    bool SetNull();
    bool SetBool(bool value);
    bool SetInt(int value);
    bool SetDouble(double value);
    bool SetString(const CefString& value);
    bool SetList(CefRefPtr<CefListValue> value);
    bool SetDictionary(CefRefPtr<CefDictionaryValue> value);

    const cefstandin::ValueItem& item() const { return m_item; }
    cefstandin::ValueItem& item() { return m_item; }

    IMPLEMENT_REFCOUNTING(CefValue);

private:
    CefValue() = default;
    ~CefValue() override = default;
    cefstandin::ValueItem m_item;
};

// JSON text to a value: null when the text is not JSON (trailing commas only with that option). Integers
// that fit an int become ints, other numbers doubles.
CefRefPtr<CefValue> CefParseJSON(const CefString& json, cef_json_parser_options_t options);
// A value as JSON text; "" for an invalid value.
CefString CefWriteJSON(CefRefPtr<CefValue> node, cef_json_writer_options_t options);
