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

// Not part of CEF. A renderer whose script thread is blocked (a page waiting, bounded, for an answer the browser
// side brings) cannot take that answer from its own queue: a filter set here sees every process message for the
// renderer side as it arrives, on the thread that receives it, before it is queued for the renderer thread, and
// takes it by returning true. It must be quick and must not touch V8. Null removes the filter.
typedef bool (*cef_renderer_message_filter_t)(const CefString& name, CefRefPtr<CefListValue> arguments);
void cef_set_renderer_message_filter(cef_renderer_message_filter_t filter);
