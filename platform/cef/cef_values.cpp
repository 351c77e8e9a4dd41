#include "include/cef_values.h"

CefRefPtr<CefListValue> CefListValue::Create()
{
    return new CefListValue();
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
    const Item* it = item(index);
    return it ? it->type : VTYPE_INVALID;
}

bool CefListValue::GetBool(size_t index) const
{
    const Item* it = item(index);
    return it && it->type == VTYPE_BOOL && it->b;
}

int CefListValue::GetInt(size_t index) const
{
    const Item* it = item(index);
    return it && it->type == VTYPE_INT ? it->i : 0;
}

double CefListValue::GetDouble(size_t index) const
{
    const Item* it = item(index);
    if (!it)
        return 0;
    if (it->type == VTYPE_DOUBLE)
        return it->d;
    return it->type == VTYPE_INT ? it->i : 0;
}

CefString CefListValue::GetString(size_t index) const
{
    const Item* it = item(index);
    return it && it->type == VTYPE_STRING ? it->s : CefString();
}

CefRefPtr<CefListValue> CefListValue::GetList(size_t index) const
{
    const Item* it = item(index);
    return it && it->type == VTYPE_LIST ? it->list : nullptr;
}

CefListValue::Item* CefListValue::slot(size_t index)
{
    if (index >= m_items.size())
        m_items.resize(index + 1);
    m_items[index] = Item();
    return &m_items[index];
}

bool CefListValue::SetNull(size_t index)
{
    slot(index);
    return true;
}

bool CefListValue::SetBool(size_t index, bool value)
{
    Item* it = slot(index);
    it->type = VTYPE_BOOL;
    it->b = value;
    return true;
}

bool CefListValue::SetInt(size_t index, int value)
{
    Item* it = slot(index);
    it->type = VTYPE_INT;
    it->i = value;
    return true;
}

bool CefListValue::SetDouble(size_t index, double value)
{
    Item* it = slot(index);
    it->type = VTYPE_DOUBLE;
    it->d = value;
    return true;
}

bool CefListValue::SetString(size_t index, const CefString& value)
{
    Item* it = slot(index);
    it->type = VTYPE_STRING;
    it->s = value;
    return true;
}

bool CefListValue::SetList(size_t index, CefRefPtr<CefListValue> value)
{
    if (!value)
        return false;
    Item* it = slot(index);
    it->type = VTYPE_LIST;
    it->list = value;
    return true;
}
