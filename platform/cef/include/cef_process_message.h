// A named message with an argument list, carried between the browser and renderer sides.
#pragma once

#include "include/cef_base.h"
#include "include/cef_string.h"
#include "include/cef_values.h"

class CefProcessMessage : public CefBaseRefCounted
{
public:
    static CefRefPtr<CefProcessMessage> Create(const CefString& name);
    bool IsValid() const { return true; }
    bool IsReadOnly() const { return false; }
    CefRefPtr<CefProcessMessage> Copy() const;
    CefString GetName() const { return m_name; }
    CefRefPtr<CefListValue> GetArgumentList() const { return m_args; }

    IMPLEMENT_REFCOUNTING(CefProcessMessage);

private:
    explicit CefProcessMessage(const CefString& name) : m_name(name), m_args(CefListValue::Create()) {}
    ~CefProcessMessage() override = default;
    CefString m_name;
    CefRefPtr<CefListValue> m_args;
};
