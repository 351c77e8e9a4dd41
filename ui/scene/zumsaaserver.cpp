#include "zumsaaserver_p.h"

#include "zuaccessible.h"
#include "zuframewindow.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"

#include <cstring>
#include <cwchar>
#include <new>

namespace
{
// The IAccessible members by name, as GetIDsOfNames and Invoke know them.
struct Member
{
    const wchar_t* name;
    DISPID id;
};
const Member kMembers[] = {
    {L"accParent", DISPID_ACC_PARENT},
    {L"accChildCount", DISPID_ACC_CHILDCOUNT},
    {L"accChild", DISPID_ACC_CHILD},
    {L"accName", DISPID_ACC_NAME},
    {L"accValue", DISPID_ACC_VALUE},
    {L"accDescription", DISPID_ACC_DESCRIPTION},
    {L"accRole", DISPID_ACC_ROLE},
    {L"accState", DISPID_ACC_STATE},
    {L"accHelp", DISPID_ACC_HELP},
    {L"accHelpTopic", DISPID_ACC_HELPTOPIC},
    {L"accKeyboardShortcut", DISPID_ACC_KEYBOARDSHORTCUT},
    {L"accFocus", DISPID_ACC_FOCUS},
    {L"accSelection", DISPID_ACC_SELECTION},
    {L"accDefaultAction", DISPID_ACC_DEFAULTACTION},
    {L"accSelect", DISPID_ACC_SELECT},
    {L"accLocation", DISPID_ACC_LOCATION},
    {L"accNavigate", DISPID_ACC_NAVIGATE},
    {L"accHitTest", DISPID_ACC_HITTEST},
    {L"accDoDefaultAction", DISPID_ACC_DODEFAULTACTION},
};

/// The child number a VARIANT carries: VT_I4 as it is, other types converted (VT_EMPTY is 0).
bool childNumber(const VARIANT& child, int32_t* id)
{
    if (child.vt == VT_I4)
    {
        *id = child.lVal;
        return true;
    }
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&child), 0, VT_I4)))
        return false;
    *id = converted.lVal;
    return true;
}

// An out parameter as a member leaves it when it has no answer.
void clearOut(BSTR* out)
{
    *out = nullptr;
}
void clearOut(IDispatch** out)
{
    *out = nullptr;
}
void clearOut(LONG* out)
{
    *out = 0;
}
void clearOut(VARIANT* out)
{
    VariantInit(out);
}

/// A new BSTR with exactly the text's UTF-16 units (null for an empty text).
HRESULT textResult(const ZuString& text, BSTR* out)
{
    if (text.isEmpty())
        return S_FALSE;
    *out = SysAllocStringByteLen(reinterpret_cast<const char*>(text.data()),
                                 static_cast<UINT>(text.length()) * sizeof(wchar_t));
    return *out ? S_OK : E_OUTOFMEMORY;
}

/// The accessible wrapped in a server of its own, as IDispatch (the server is dropped when that fails).
IDispatch* wrap(std::unique_ptr<ZuAccessibleNode> node)
{
    IAccessible* server = ZuMsaaServer::create(node.release());
    if (!server)
        return nullptr;
    IDispatch* dispatch = nullptr;
    if (FAILED(server->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&dispatch))))
        dispatch = nullptr;
    server->Release();
    return dispatch;
}

/// A result VARIANT holding the found object (wrapped) or the bare child number.
void setFound(VARIANT* out, std::unique_ptr<ZuAccessibleNode> node, int32_t id)
{
    if (node)
    {
        if (IDispatch* dispatch = wrap(std::move(node)))
        {
            out->vt = VT_DISPATCH;
            out->pdispVal = dispatch;
            return;
        }
    }
    out->vt = VT_I4;
    out->lVal = id;
}

/// The index-th argument of an Invoke (in declared order; the array holds them last first), or an empty
/// VARIANT when the caller left it out.
VARIANT argument(const DISPPARAMS* params, UINT index)
{
    VARIANT v;
    VariantInit(&v);
    if (params && index < params->cArgs)
        v = params->rgvarg[params->cArgs - 1 - index];
    return v;
}

bool argumentLong(const DISPPARAMS* params, UINT index, LONG* out)
{
    VARIANT v = argument(params, index);
    if (v.vt == VT_EMPTY)
        return false;
    int32_t n = 0;
    if (!childNumber(v, &n))
        return false;
    *out = n;
    return true;
}

/// An out argument of accLocation: a reference to a LONG (or a reference to a VARIANT holding one).
LONG* argumentOut(const DISPPARAMS* params, UINT index)
{
    VARIANT v = argument(params, index);
    if (v.vt == (VT_BYREF | VT_I4))
        return v.plVal;
    if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal)
    {
        VariantClear(v.pvarVal);
        v.pvarVal->vt = VT_I4;
        return &v.pvarVal->lVal;
    }
    return nullptr;
}

enum class Oleacc
{
    Untried,
    Loaded,
    Missing
};
Oleacc g_oleacc = Oleacc::Untried;
using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
LresultFromObjectFn g_lresultFromObject = nullptr;
} // namespace

// ---- server -----------------------------------------------------------------------------------------------

ZuMsaaServer::ZuMsaaServer(ZuAccessibleNode* node) : m_node(node) {}

ZuMsaaServer::~ZuMsaaServer() = default;

IAccessible* ZuMsaaServer::create(ZuAccessibleNode* node)
{
    if (!node)
        return nullptr;
    ZuMsaaServer* server = new (std::nothrow) ZuMsaaServer(node);
    if (!server)
    {
        delete node;
        return nullptr;
    }
    return static_cast<IAccessible*>(server);
}

HRESULT ZuMsaaServer::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible))
        *out = static_cast<IAccessible*>(this);
    else if (iid == __uuidof(IOleWindow))
        *out = static_cast<IOleWindow*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT ZuMsaaServer::GetTypeInfoCount(UINT* count)
{
    if (count)
        *count = 0;
    return S_OK;
}

HRESULT ZuMsaaServer::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return S_OK;
}

HRESULT ZuMsaaServer::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!names || !ids || count == 0 || !names[0])
        return E_INVALIDARG;
    for (const Member& member : kMembers)
        if (std::wcscmp(member.name, names[0]) == 0)
        {
            ids[0] = member.id;
            return S_OK;
        }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

bool ZuMsaaServer::resolve(const VARIANT& child, ZuMsaaChild* out) const
{
    if (!childNumber(child, &out->id))
        return false;
    out->node = m_node.get();
    if (out->id == 0)
        return true;
    // A number that names no child is refused rather than answered with this object's own values.
    if (out->id < 0 || out->id > m_node->childCount())
        return false;
    if (m_node->navigate(ZuAccessibleNode::Child, out->id, &out->holder) >= 0 && out->holder)
    {
        out->node = out->holder.get();
        out->id = 0;
    }
    return true;
}

template <typename Out>
HRESULT ZuMsaaServer::begin(Out* out) const
{
    if (!out)
        return E_POINTER;
    clearOut(out);
    return m_node->isValid() ? S_OK : E_FAIL;
}

template <typename Out, typename Answer>
HRESULT ZuMsaaServer::answerFor(const VARIANT& child, Out* out, Answer&& answer) const
{
    const HRESULT ready = begin(out);
    if (ready != S_OK)
        return ready;
    ZuMsaaChild resolved;
    if (!resolve(child, &resolved))
        return E_INVALIDARG;
    return answer(*resolved.node, resolved.id);
}

HRESULT ZuMsaaServer::text(VARIANT child, int32_t kind, BSTR* out)
{
    return answerFor(child, out, [&](ZuAccessibleNode& node, int32_t id) {
        return textResult(node.text(kind, id), out);
    });
}

HRESULT ZuMsaaServer::get_accParent(IDispatch** parent)
{
    if (const HRESULT ready = begin(parent); ready != S_OK)
        return ready;
    std::unique_ptr<ZuAccessibleNode> found;
    if (m_node->navigate(ZuAccessibleNode::Ancestor, 1, &found) < 0 || !found)
        return S_FALSE;
    *parent = wrap(std::move(found));
    return *parent ? S_OK : S_FALSE;
}

HRESULT ZuMsaaServer::get_accChildCount(LONG* count)
{
    if (const HRESULT ready = begin(count); ready != S_OK)
        return ready;
    *count = m_node->childCount();
    return S_OK;
}

HRESULT ZuMsaaServer::get_accChild(VARIANT child, IDispatch** out)
{
    if (const HRESULT ready = begin(out); ready != S_OK)
        return ready;
    int32_t id = 0;
    if (child.vt == VT_EMPTY || !childNumber(child, &id))
        return E_INVALIDARG;
    std::unique_ptr<ZuAccessibleNode> found;
    const int32_t relation = id == 0 ? ZuAccessibleNode::Self : ZuAccessibleNode::Child;
    if (m_node->navigate(relation, id, &found) < 0 || !found)
        return S_FALSE;
    *out = wrap(std::move(found));
    return *out ? S_OK : S_FALSE;
}

HRESULT ZuMsaaServer::get_accName(VARIANT child, BSTR* name)
{
    return text(child, ZuAccessibleNode::NameText, name);
}

HRESULT ZuMsaaServer::get_accDescription(VARIANT child, BSTR* description)
{
    return text(child, ZuAccessibleNode::DescriptionText, description);
}

HRESULT ZuMsaaServer::get_accHelp(VARIANT child, BSTR* help)
{
    return text(child, ZuAccessibleNode::HelpText, help);
}

HRESULT ZuMsaaServer::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut)
{
    return text(child, ZuAccessibleNode::ShortcutText, shortcut);
}

HRESULT ZuMsaaServer::get_accValue(VARIANT child, BSTR* value)
{
    return answerFor(child, value, [&](ZuAccessibleNode& node, int32_t id) -> HRESULT {
        // An empty value is still a value: an empty string, not "no value".
        const ZuString text = node.text(ZuAccessibleNode::ValueText, id);
        if (text.isNull())
            return S_FALSE;
        *value = SysAllocStringByteLen(reinterpret_cast<const char*>(text.data()),
                                       static_cast<UINT>(text.length()) * sizeof(wchar_t));
        return *value ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT ZuMsaaServer::get_accDefaultAction(VARIANT child, BSTR* action)
{
    return answerFor(child, action, [&](ZuAccessibleNode& node, int32_t id) {
        return textResult(node.actionText(ZuAccessibleNode::DefaultAction, ZuAccessibleNode::NameText, id), action);
    });
}

HRESULT ZuMsaaServer::get_accRole(VARIANT child, VARIANT* role)
{
    return answerFor(child, role, [&](ZuAccessibleNode& node, int32_t id) {
        const int32_t value = node.role(id);
        if (value != 0)
        {
            role->vt = VT_I4;
            role->lVal = value == 63 ? 16 : value;
        }
        return S_OK;
    });
}

HRESULT ZuMsaaServer::get_accState(VARIANT child, VARIANT* state)
{
    return answerFor(child, state, [&](ZuAccessibleNode& node, int32_t id) {
        state->vt = VT_I4;
        state->lVal = node.state(id);
        return S_OK;
    });
}

HRESULT ZuMsaaServer::get_accHelpTopic(BSTR* file, VARIANT, LONG* topic)
{
    if (file)
        *file = nullptr;
    if (topic)
        *topic = 0;
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT ZuMsaaServer::get_accFocus(VARIANT* focus)
{
    if (const HRESULT ready = begin(focus); ready != S_OK)
        return ready;
    std::unique_ptr<ZuAccessibleNode> found;
    if (m_node->navigate(ZuAccessibleNode::FocusChild, 1, &found) < 0 || !found)
        return S_FALSE;
    if (found->target() == m_node->target())
    {
        focus->vt = VT_I4;
        focus->lVal = CHILDID_SELF;
        return S_OK;
    }
    setFound(focus, std::move(found), CHILDID_SELF);
    return S_OK;
}

HRESULT ZuMsaaServer::get_accSelection(VARIANT* selection)
{
    if (const HRESULT ready = begin(selection); ready != S_OK)
        return ready;
    ZuSharedVector<int32_t> selected;
    const int32_t count = m_node->childCount();
    for (int32_t id = 1; id <= count; ++id)
    {
        std::unique_ptr<ZuAccessibleNode> child;
        const int32_t state = m_node->navigate(ZuAccessibleNode::Child, id, &child) >= 0 && child
                                  ? child->state(0)
                                  : m_node->state(id);
        if (state & ZuAccessibleNode::Selected)
            selected.append(id);
    }
    if (selected.isEmpty())
        return S_FALSE;
    if (selected.count() == 1)
    {
        selection->vt = VT_I4;
        selection->lVal = selected.at(0);
        return S_OK;
    }
    ZuMsaaChildEnum* children = ZuMsaaChildEnum::create(selected);
    if (!children)
        return E_OUTOFMEMORY;
    selection->vt = VT_UNKNOWN;
    selection->punkVal = children;
    return S_OK;
}

bool ZuMsaaServer::doAction(int32_t action, const VARIANT& child)
{
    ZuMsaaChild resolved;
    if (!resolve(child, &resolved))
        return false;
    return resolved.node->doAction(action, resolved.id, ZuSharedVector<ZuVariant>());
}

HRESULT ZuMsaaServer::accSelect(LONG flags, VARIANT child)
{
    if (!m_node->isValid())
        return E_FAIL;
    bool done = false;
    if (flags & SELFLAG_TAKEFOCUS)
        done = doAction(ZuAccessibleNode::SetFocusAction, child);
    if (flags & SELFLAG_TAKESELECTION)
    {
        m_node->doAction(ZuAccessibleNode::ClearSelectionAction, 0, ZuSharedVector<ZuVariant>());
        done = doAction(ZuAccessibleNode::AddToSelectionAction, child);
    }
    if (flags & SELFLAG_EXTENDSELECTION)
        done = doAction(ZuAccessibleNode::ExtendSelectionAction, child);
    if (flags & SELFLAG_ADDSELECTION)
        done = doAction(ZuAccessibleNode::AddToSelectionAction, child);
    if (flags & SELFLAG_REMOVESELECTION)
        done = doAction(ZuAccessibleNode::RemoveSelectionAction, child);
    return done ? S_OK : S_FALSE;
}

HRESULT ZuMsaaServer::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child)
{
    if (!left || !top || !width || !height)
        return E_POINTER;
    *top = *width = *height = 0;
    return answerFor(child, left, [&](ZuAccessibleNode& node, int32_t id) {
        const ZuIntRect r = node.rect(id);
        if (r.isValid())
        {
            *left = r.left;
            *top = r.top;
            *width = r.right - r.left + 1;
            *height = r.bottom - r.top + 1;
        }
        return S_OK;
    });
}

HRESULT ZuMsaaServer::accNavigate(LONG direction, VARIANT start, VARIANT* end)
{
    if (const HRESULT ready = begin(end); ready != S_OK)
        return ready;
    int32_t from = 0;
    if (!childNumber(start, &from))
        return E_INVALIDARG;
    std::unique_ptr<ZuAccessibleNode> found;
    int32_t index = -1;
    switch (direction)
    {
    case NAVDIR_UP:
    case NAVDIR_DOWN:
    case NAVDIR_LEFT:
    case NAVDIR_RIGHT:
    {
        static const int32_t relations[] = {ZuAccessibleNode::Up, ZuAccessibleNode::Down, ZuAccessibleNode::Left,
                                            ZuAccessibleNode::Right};
        index = m_node->navigate(relations[direction - NAVDIR_UP], from, &found);
        break;
    }
    case NAVDIR_FIRSTCHILD:
        index = m_node->navigate(ZuAccessibleNode::Child, 1, &found);
        if (index >= 0)
            index = 1;
        break;
    case NAVDIR_LASTCHILD:
    {
        const int32_t count = m_node->childCount();
        index = m_node->navigate(ZuAccessibleNode::Child, count, &found);
        if (index >= 0)
            index = count;
        break;
    }
    case NAVDIR_NEXT:
    case NAVDIR_PREVIOUS:
    {
        const int32_t step = direction == NAVDIR_NEXT ? 1 : -1;
        if (from > 0)
        {
            const int32_t target = from + step;
            if (target < 1 || target > m_node->childCount())
                return S_FALSE;
            index = m_node->navigate(ZuAccessibleNode::Child, target, &found);
            if (!found)
                index = target;
            break;
        }
        std::unique_ptr<ZuAccessibleNode> parent;
        if (m_node->navigate(ZuAccessibleNode::Ancestor, 1, &parent) < 0 || !parent)
            return S_FALSE;
        const int32_t self = parent->indexOfChild(m_node.get());
        const int32_t target = self + step;
        if (self < 1 || target < 1 || target > parent->childCount())
            return S_FALSE;
        index = parent->navigate(ZuAccessibleNode::Child, target, &found);
        break;
    }
    default:
        return S_FALSE;
    }
    if (!found && index < 1)
        return S_FALSE;
    setFound(end, std::move(found), index);
    return S_OK;
}

HRESULT ZuMsaaServer::accHitTest(LONG x, LONG y, VARIANT* child)
{
    if (const HRESULT ready = begin(child); ready != S_OK)
        return ready;
    const int32_t index = m_node->childAt(x, y);
    if (index < 0)
        return S_FALSE;
    if (index == 0)
    {
        child->vt = VT_I4;
        child->lVal = CHILDID_SELF;
        return S_OK;
    }
    std::unique_ptr<ZuAccessibleNode> found;
    m_node->navigate(ZuAccessibleNode::Child, index, &found);
    setFound(child, std::move(found), index);
    return S_OK;
}

HRESULT ZuMsaaServer::accDoDefaultAction(VARIANT child)
{
    if (!m_node->isValid())
        return E_FAIL;
    return doAction(ZuAccessibleNode::DefaultAction, child) ? S_OK : S_FALSE;
}

HRESULT ZuMsaaServer::put_accName(VARIANT, BSTR)
{
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT ZuMsaaServer::put_accValue(VARIANT, BSTR value)
{
    if (!m_node->isValid())
        return E_FAIL;
    m_node->setValue(value ? ZuString(value, static_cast<int>(SysStringLen(value))) : ZuString());
    return S_OK;
}

HRESULT ZuMsaaServer::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = nullptr;
    if (!m_node->isValid())
        return E_UNEXPECTED;
    auto* frame = zuCast<ZuFrameWindow>(m_node->target());
    if (!frame)
        return E_FAIL;
    *window = frame->nativeHandle();
    return S_OK;
}

HRESULT ZuMsaaServer::ContextSensitiveHelp(BOOL)
{
    return S_OK;
}

// ---- IDispatch::Invoke ------------------------------------------------------------------------------------

HRESULT ZuMsaaServer::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO*, UINT*)
{
    VARIANT scratch;
    VariantInit(&scratch);
    VARIANT* out = result ? result : &scratch;
    if (result)
        VariantInit(result);
    const HRESULT hr = invokeMember(id, flags, params, out, result != nullptr);
    if (!result)
        VariantClear(&scratch);
    return hr;
}

HRESULT ZuMsaaServer::invokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* out, bool hasResult)
{
    // Which calling kind each member answers to.
    switch (id)
    {
    case DISPID_ACC_SELECT:
    case DISPID_ACC_LOCATION:
    case DISPID_ACC_NAVIGATE:
    case DISPID_ACC_HITTEST:
    case DISPID_ACC_DODEFAULTACTION:
        if (flags != DISPATCH_METHOD)
            return DISP_E_MEMBERNOTFOUND;
        break;
    case DISPID_ACC_NAME:
    case DISPID_ACC_VALUE:
        if (flags != DISPATCH_PROPERTYGET && flags != DISPATCH_PROPERTYPUT)
            return DISP_E_MEMBERNOTFOUND;
        break;
    case DISPID_ACC_PARENT:
    case DISPID_ACC_CHILDCOUNT:
    case DISPID_ACC_CHILD:
    case DISPID_ACC_DESCRIPTION:
    case DISPID_ACC_ROLE:
    case DISPID_ACC_STATE:
    case DISPID_ACC_HELP:
    case DISPID_ACC_HELPTOPIC:
    case DISPID_ACC_KEYBOARDSHORTCUT:
    case DISPID_ACC_FOCUS:
    case DISPID_ACC_SELECTION:
    case DISPID_ACC_DEFAULTACTION:
        if (flags != DISPATCH_PROPERTYGET)
            return DISP_E_MEMBERNOTFOUND;
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }

    auto bstrResult = [out](HRESULT hr, BSTR text) {
        if (text)
        {
            out->vt = VT_BSTR;
            out->bstrVal = text;
        }
        return hr;
    };
    const VARIANT first = argument(params, 0);
    switch (id)
    {
    case DISPID_ACC_PARENT:
    case DISPID_ACC_CHILDCOUNT:
    {
        if (!hasResult)
            return E_INVALIDARG;
        if (id == DISPID_ACC_CHILDCOUNT)
        {
            LONG count = 0;
            const HRESULT hr = get_accChildCount(&count);
            if (SUCCEEDED(hr))
            {
                out->vt = VT_I4;
                out->lVal = count;
            }
            return hr;
        }
        IDispatch* parent = nullptr;
        const HRESULT hr = get_accParent(&parent);
        if (parent)
        {
            out->vt = VT_DISPATCH;
            out->pdispVal = parent;
        }
        return hr;
    }
    case DISPID_ACC_CHILD:
    {
        IDispatch* child = nullptr;
        const HRESULT hr = get_accChild(first, &child);
        if (child)
        {
            out->vt = VT_DISPATCH;
            out->pdispVal = child;
        }
        return hr;
    }
    case DISPID_ACC_NAME:
    case DISPID_ACC_VALUE:
    {
        if (flags == DISPATCH_PROPERTYPUT)
        {
            // The new value is the last argument; a child number may come before it.
            if (!params || params->cArgs < 1)
                return DISP_E_BADPARAMCOUNT;
            const VARIANT value = params->rgvarg[0];
            const VARIANT child = params->cArgs >= 2 ? params->rgvarg[1] : VARIANT{};
            if (id == DISPID_ACC_NAME)
                return put_accName(child, nullptr);
            if (value.vt != VT_BSTR)
                return DISP_E_TYPEMISMATCH;
            return put_accValue(child, value.bstrVal);
        }
        BSTR text = nullptr;
        const HRESULT hr = id == DISPID_ACC_NAME ? get_accName(first, &text) : get_accValue(first, &text);
        return bstrResult(hr, text);
    }
    case DISPID_ACC_DESCRIPTION:
    case DISPID_ACC_HELP:
    case DISPID_ACC_KEYBOARDSHORTCUT:
    case DISPID_ACC_DEFAULTACTION:
    {
        BSTR text = nullptr;
        HRESULT hr = S_OK;
        if (id == DISPID_ACC_DESCRIPTION)
            hr = get_accDescription(first, &text);
        else if (id == DISPID_ACC_HELP)
            hr = get_accHelp(first, &text);
        else if (id == DISPID_ACC_KEYBOARDSHORTCUT)
            hr = get_accKeyboardShortcut(first, &text);
        else
            hr = get_accDefaultAction(first, &text);
        return bstrResult(hr, text);
    }
    case DISPID_ACC_ROLE:
        return get_accRole(first, out);
    case DISPID_ACC_STATE:
        return get_accState(first, out);
    case DISPID_ACC_HELPTOPIC:
        return DISP_E_MEMBERNOTFOUND;
    case DISPID_ACC_FOCUS:
        return get_accFocus(out);
    case DISPID_ACC_SELECTION:
        return get_accSelection(out);
    case DISPID_ACC_SELECT:
    {
        LONG selectFlags = 0;
        if (!argumentLong(params, 0, &selectFlags))
            return DISP_E_BADPARAMCOUNT;
        return accSelect(selectFlags, argument(params, 1));
    }
    case DISPID_ACC_LOCATION:
    {
        LONG* left = argumentOut(params, 0);
        LONG* top = argumentOut(params, 1);
        LONG* width = argumentOut(params, 2);
        LONG* height = argumentOut(params, 3);
        if (!params || params->cArgs < 4)
            return DISP_E_BADPARAMCOUNT;
        if (!left || !top || !width || !height)
            return DISP_E_TYPEMISMATCH;
        return accLocation(left, top, width, height, argument(params, 4));
    }
    case DISPID_ACC_NAVIGATE:
    {
        LONG direction = 0;
        if (!argumentLong(params, 0, &direction))
            return DISP_E_BADPARAMCOUNT;
        return accNavigate(direction, argument(params, 1), out);
    }
    case DISPID_ACC_HITTEST:
    {
        LONG x = 0;
        LONG y = 0;
        if (!argumentLong(params, 0, &x) || !argumentLong(params, 1, &y))
            return DISP_E_BADPARAMCOUNT;
        return accHitTest(x, y, out);
    }
    case DISPID_ACC_DODEFAULTACTION:
        return accDoDefaultAction(first);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// ---- child enumerator -------------------------------------------------------------------------------------

ZuMsaaChildEnum* ZuMsaaChildEnum::create(const ZuSharedVector<int32_t>& ids, int32_t position)
{
    return new (std::nothrow) ZuMsaaChildEnum(ids, position);
}

HRESULT ZuMsaaChildEnum::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IEnumVARIANT))
        return E_NOINTERFACE;
    *out = static_cast<IEnumVARIANT*>(this);
    AddRef();
    return S_OK;
}

HRESULT ZuMsaaChildEnum::Next(ULONG count, VARIANT* items, ULONG* fetched)
{
    if (!items && count > 0)
        return E_POINTER;
    for (ULONG i = 0; i < count; ++i)
    {
        VariantInit(&items[i]);
        if (m_position >= m_ids.count())
        {
            if (fetched)
                *fetched = i;
            return S_FALSE;
        }
        items[i].vt = VT_I4;
        items[i].lVal = m_ids.at(m_position++);
    }
    if (fetched)
        *fetched = count;
    return S_OK;
}

HRESULT ZuMsaaChildEnum::Skip(ULONG count)
{
    const int64_t target = static_cast<int64_t>(m_position) + count;
    if (target > m_ids.count())
    {
        m_position = m_ids.count();
        return S_FALSE;
    }
    m_position = static_cast<int32_t>(target);
    return S_OK;
}

HRESULT ZuMsaaChildEnum::Reset()
{
    m_position = 0;
    return S_OK;
}

HRESULT ZuMsaaChildEnum::Clone(IEnumVARIANT** out)
{
    if (!out)
        return E_POINTER;
    *out = create(m_ids, m_position);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// ---- WM_GETOBJECT -----------------------------------------------------------------------------------------

LRESULT zuAnswerGetObject(ZuGraphicsView* root, WPARAM wParam, LPARAM lParam, bool* handled)
{
    *handled = false;
    if (static_cast<LONG>(lParam) != OBJID_CLIENT || !root)
        return 0;
    if (g_oleacc == Oleacc::Untried)
    {
        HMODULE oleacc = LoadLibraryA("oleacc.dll");
        g_lresultFromObject =
            oleacc ? reinterpret_cast<LresultFromObjectFn>(reinterpret_cast<void*>(GetProcAddress(oleacc, "LresultFromObject")))
                   : nullptr;
        g_oleacc = g_lresultFromObject ? Oleacc::Loaded : Oleacc::Missing;
    }
    if (g_oleacc != Oleacc::Loaded)
        return 0;
    ZuGraphicsScene* scene = root->scene();
    ZuGraphicsItem* frame = scene ? scene->trackedItem(ZuGraphicsScene::FrameWindowItem) : nullptr;
    std::unique_ptr<ZuAccessibleNode> node = zuAccessibleFor(frame);
    if (!node)
        return 0;
    IAccessible* server = ZuMsaaServer::create(node.release());
    if (!server)
        return 0;
    const LRESULT result = g_lresultFromObject(__uuidof(IAccessible), wParam, server);
    server->Release();
    if (result <= 0)
        return 0;
    *handled = true;
    return result;
}
