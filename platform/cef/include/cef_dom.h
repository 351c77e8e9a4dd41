// A node of a page's document, as the render-process handler sees the focused one.
#pragma once

#include "include/cef_base.h"
#include "include/cef_string.h"

class CefDOMNode : public CefBaseRefCounted
{
public:
    CefDOMNode(const CefString& name, bool editable) : m_name(name), m_editable(editable) {}
    bool IsEditable() const { return m_editable; }
    CefString GetName() const { return m_name; }
    IMPLEMENT_REFCOUNTING(CefDOMNode);

private:
    ~CefDOMNode() override = default;
    CefString m_name;
    bool m_editable;
};
