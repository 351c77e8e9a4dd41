#include "include/cef_values.h"

using cefstandin::ValueItem;

namespace
{
double asDouble(const ValueItem* it)
{
    if (!it)
        return 0;
    if (it->type == VTYPE_DOUBLE)
        return it->d;
    return it->type == VTYPE_INT ? it->i : 0;
}

// Containers set into another are kept by reference; a copy copies them deeply.
ValueItem deepCopy(const ValueItem& from)
{
    ValueItem to = from;
    if (from.list)
        to.list = from.list->Copy();
    if (from.dict)
        to.dict = from.dict->Copy();
    return to;
}
} // namespace

// ---- list ----------------------------------------------------------------------------------------------------

CefRefPtr<CefListValue> CefListValue::Create()
{
    return new CefListValue();
}

CefRefPtr<CefListValue> CefListValue::Copy() const
{
    CefRefPtr<CefListValue> out = Create();
    for (const ValueItem& it : m_items)
        out->m_items.push_back(deepCopy(it));
    return out;
}

bool CefListValue::SetSize(size_t size)
{
    m_items.resize(size);
    return true;
}

bool CefListValue::Clear()
{
    m_items.clear();
    return true;
}

bool CefListValue::Remove(size_t index)
{
    if (index >= m_items.size())
        return false;
    m_items.erase(m_items.begin() + (std::ptrdiff_t)index);
    return true;
}

CefValueType CefListValue::GetType(size_t index) const
{
    const ValueItem* it = item(index);
    return it ? it->type : VTYPE_INVALID;
}

bool CefListValue::GetBool(size_t index) const
{
    const ValueItem* it = item(index);
    return it && it->type == VTYPE_BOOL && it->b;
}

int CefListValue::GetInt(size_t index) const
{
    const ValueItem* it = item(index);
    return it && it->type == VTYPE_INT ? it->i : 0;
}

double CefListValue::GetDouble(size_t index) const
{
    return asDouble(item(index));
}

CefString CefListValue::GetString(size_t index) const
{
    const ValueItem* it = item(index);
    return it && it->type == VTYPE_STRING ? it->s : CefString();
}

CefRefPtr<CefListValue> CefListValue::GetList(size_t index) const
{
    const ValueItem* it = item(index);
    return it && it->type == VTYPE_LIST ? it->list : nullptr;
}

CefRefPtr<CefDictionaryValue> CefListValue::GetDictionary(size_t index) const
{
    const ValueItem* it = item(index);
    return it && it->type == VTYPE_DICTIONARY ? it->dict : nullptr;
}

ValueItem* CefListValue::slot(size_t index)
{
    if (index >= m_items.size())
        m_items.resize(index + 1);
    m_items[index] = ValueItem();
    return &m_items[index];
}

bool CefListValue::SetNull(size_t index)
{
    slot(index);
    return true;
}

bool CefListValue::SetBool(size_t index, bool value)
{
    ValueItem* it = slot(index);
    it->type = VTYPE_BOOL;
    it->b = value;
    return true;
}

bool CefListValue::SetInt(size_t index, int value)
{
    ValueItem* it = slot(index);
    it->type = VTYPE_INT;
    it->i = value;
    return true;
}

bool CefListValue::SetDouble(size_t index, double value)
{
    ValueItem* it = slot(index);
    it->type = VTYPE_DOUBLE;
    it->d = value;
    return true;
}

bool CefListValue::SetString(size_t index, const CefString& value)
{
    ValueItem* it = slot(index);
    it->type = VTYPE_STRING;
    it->s = value;
    return true;
}

bool CefListValue::SetList(size_t index, CefRefPtr<CefListValue> value)
{
    if (!value || value.get() == this)
        return false;
    ValueItem* it = slot(index);
    it->type = VTYPE_LIST;
    it->list = value;
    return true;
}

bool CefListValue::SetDictionary(size_t index, CefRefPtr<CefDictionaryValue> value)
{
    if (!value)
        return false;
    ValueItem* it = slot(index);
    it->type = VTYPE_DICTIONARY;
    it->dict = value;
    return true;
}

// ---- dictionary ------------------------------------------------------------------------------------------------

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create()
{
    return new CefDictionaryValue();
}

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Copy() const
{
    CefRefPtr<CefDictionaryValue> out = Create();
    for (const auto& [key, it] : m_items)
        out->m_items[key] = deepCopy(it);
    return out;
}

bool CefDictionaryValue::Clear()
{
    m_items.clear();
    return true;
}

bool CefDictionaryValue::HasKey(const CefString& key) const
{
    return m_items.count(key.ToWString()) != 0;
}

bool CefDictionaryValue::GetKeys(KeyList& keys) const
{
    for (const auto& entry : m_items)
        keys.push_back(entry.first);
    return true;
}

bool CefDictionaryValue::Remove(const CefString& key)
{
    return m_items.erase(key.ToWString()) != 0;
}

const ValueItem* CefDictionaryValue::item(const CefString& key) const
{
    auto it = m_items.find(key.ToWString());
    return it == m_items.end() ? nullptr : &it->second;
}

ValueItem* CefDictionaryValue::slot(const CefString& key)
{
    ValueItem& it = m_items[key.ToWString()];
    it = ValueItem();
    return &it;
}

CefValueType CefDictionaryValue::GetType(const CefString& key) const
{
    const ValueItem* it = item(key);
    return it ? it->type : VTYPE_INVALID;
}

bool CefDictionaryValue::GetBool(const CefString& key) const
{
    const ValueItem* it = item(key);
    return it && it->type == VTYPE_BOOL && it->b;
}

int CefDictionaryValue::GetInt(const CefString& key) const
{
    const ValueItem* it = item(key);
    return it && it->type == VTYPE_INT ? it->i : 0;
}

double CefDictionaryValue::GetDouble(const CefString& key) const
{
    return asDouble(item(key));
}

CefString CefDictionaryValue::GetString(const CefString& key) const
{
    const ValueItem* it = item(key);
    return it && it->type == VTYPE_STRING ? it->s : CefString();
}

CefRefPtr<CefListValue> CefDictionaryValue::GetList(const CefString& key) const
{
    const ValueItem* it = item(key);
    return it && it->type == VTYPE_LIST ? it->list : nullptr;
}

CefRefPtr<CefDictionaryValue> CefDictionaryValue::GetDictionary(const CefString& key) const
{
    const ValueItem* it = item(key);
    return it && it->type == VTYPE_DICTIONARY ? it->dict : nullptr;
}

bool CefDictionaryValue::SetNull(const CefString& key)
{
    slot(key);
    return true;
}

bool CefDictionaryValue::SetBool(const CefString& key, bool value)
{
    ValueItem* it = slot(key);
    it->type = VTYPE_BOOL;
    it->b = value;
    return true;
}

bool CefDictionaryValue::SetInt(const CefString& key, int value)
{
    ValueItem* it = slot(key);
    it->type = VTYPE_INT;
    it->i = value;
    return true;
}

bool CefDictionaryValue::SetDouble(const CefString& key, double value)
{
    ValueItem* it = slot(key);
    it->type = VTYPE_DOUBLE;
    it->d = value;
    return true;
}

bool CefDictionaryValue::SetString(const CefString& key, const CefString& value)
{
    ValueItem* it = slot(key);
    it->type = VTYPE_STRING;
    it->s = value;
    return true;
}

bool CefDictionaryValue::SetList(const CefString& key, CefRefPtr<CefListValue> value)
{
    if (!value)
        return false;
    ValueItem* it = slot(key);
    it->type = VTYPE_LIST;
    it->list = value;
    return true;
}

bool CefDictionaryValue::SetDictionary(const CefString& key, CefRefPtr<CefDictionaryValue> value)
{
    if (!value || value.get() == this)
        return false;
    ValueItem* it = slot(key);
    it->type = VTYPE_DICTIONARY;
    it->dict = value;
    return true;
}

// ---- single value ------------------------------------------------------------------------------------------

CefRefPtr<CefValue> CefValue::Create()
{
    return new CefValue();
}

double CefValue::GetDouble() const
{
    return asDouble(&m_item);
}

bool CefValue::SetNull()
{
    m_item = ValueItem();
    return true;
}

bool CefValue::SetBool(bool value)
{
    m_item = ValueItem();
    m_item.type = VTYPE_BOOL;
    m_item.b = value;
    return true;
}

bool CefValue::SetInt(int value)
{
    m_item = ValueItem();
    m_item.type = VTYPE_INT;
    m_item.i = value;
    return true;
}

bool CefValue::SetDouble(double value)
{
    m_item = ValueItem();
    m_item.type = VTYPE_DOUBLE;
    m_item.d = value;
    return true;
}

bool CefValue::SetString(const CefString& value)
{
    m_item = ValueItem();
    m_item.type = VTYPE_STRING;
    m_item.s = value;
    return true;
}

bool CefValue::SetList(CefRefPtr<CefListValue> value)
{
    if (!value)
        return false;
    m_item = ValueItem();
    m_item.type = VTYPE_LIST;
    m_item.list = value;
    return true;
}

bool CefValue::SetDictionary(CefRefPtr<CefDictionaryValue> value)
{
    if (!value)
        return false;
    m_item = ValueItem();
    m_item.type = VTYPE_DICTIONARY;
    m_item.dict = value;
    return true;
}
