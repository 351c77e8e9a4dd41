#ifndef ZUMSAASERVER_P_H
#define ZUMSAASERVER_P_H

// ZuMsaaServer: one accessible object served to Active Accessibility clients as a COM object with the faces
// IAccessible (with its IDispatch base) and IOleWindow. The native window answers WM_GETOBJECT with the
// server of its frame window; every object a client reaches from there (parent, children, focus, hit-test
// result, navigation target) is wrapped in a server of its own, made per call. A server owns its accessible
// object; once the object's target is gone every IAccessible member answers E_FAIL.
//
// A child number given with a member call (1 to the child count) is answered by that child's own accessible
// object, so a client gets the same name, state and location whichever way it addresses a child.
//
// ZuMsaaChildEnum: an IEnumVARIANT over child numbers (get_accSelection with more than one).
//
// Internal to the framework. GUI thread only: the reference counts are plain integers, and clients in
// other threads or processes reach the objects through the window's message loop.

#include "zusharedvector.h"

#include <windows.h>

#include <oleacc.h>

#include <cstdint>
#include <memory>

class ZuAccessibleNode;
class ZuGraphicsView;

// The reference count of a COM object with the given faces: it starts at one and the object deletes itself
// when it drops to zero (Derived befriends this class for its private destructor).
template <class Derived, class... Faces>
class ZuMsaaRefCounted : public Faces...
{
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refCount); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const int32_t count = --m_refCount;
        if (count == 0)
            delete static_cast<Derived*>(this);
        return static_cast<ULONG>(count);
    }

private:
    int32_t m_refCount = 1;
};

// The node and child number that answer for a child number given with a member call.
struct ZuMsaaChild
{
    std::unique_ptr<ZuAccessibleNode> holder; // the child's own object, when it has one
    ZuAccessibleNode* node = nullptr;
    int32_t id = 0;
};

class ZuMsaaServer final : public ZuMsaaRefCounted<ZuMsaaServer, IAccessible, IOleWindow>
{
public:
    /// A new server owning node, with one reference; null for a null node.
    static IAccessible* create(ZuAccessibleNode* node);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override;

    ZuAccessibleNode* node() const { return m_node.get(); }

private:
    friend class ZuMsaaRefCounted<ZuMsaaServer, IAccessible, IOleWindow>;
    explicit ZuMsaaServer(ZuAccessibleNode* node);
    ~ZuMsaaServer();
    ZuMsaaServer(const ZuMsaaServer&) = delete;
    ZuMsaaServer& operator=(const ZuMsaaServer&) = delete;

    HRESULT text(VARIANT child, int32_t kind, BSTR* out);
    /// The node and child number that answer for a child number (a child with an object answers itself);
    /// false for a number that names no child.
    bool resolve(const VARIANT& child, ZuMsaaChild* out) const;
    /// What every member does first: E_POINTER for a null out parameter, which is cleared otherwise, and
    /// E_FAIL once the object's target is gone.
    template <typename Out>
    HRESULT begin(Out* out) const;
    /// begin, then the answer for the resolved child (E_INVALIDARG for a number that names no child).
    template <typename Out, typename Answer>
    HRESULT answerFor(const VARIANT& child, Out* out, Answer&& answer) const;
    bool doAction(int32_t action, const VARIANT& child);
    HRESULT invokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, bool hasResult);

    std::unique_ptr<ZuAccessibleNode> m_node;
};

class ZuMsaaChildEnum final : public ZuMsaaRefCounted<ZuMsaaChildEnum, IEnumVARIANT>
{
public:
    /// A new enumerator over ids at position 0, with one reference.
    static ZuMsaaChildEnum* create(const ZuSharedVector<int32_t>& ids, int32_t position = 0);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override;

private:
    friend class ZuMsaaRefCounted<ZuMsaaChildEnum, IEnumVARIANT>;
    ZuMsaaChildEnum(const ZuSharedVector<int32_t>& ids, int32_t position) : m_position(position), m_ids(ids) {}
    ~ZuMsaaChildEnum() = default;

    int32_t m_position = 0;
    ZuSharedVector<int32_t> m_ids;
};

/// The window's answer to WM_GETOBJECT: for the client area (OBJID_CLIENT) the frame window of root's scene
/// served through LresultFromObject of oleacc.dll (loaded on first use, tried once per process). *handled is
/// set when the result is the object's.
LRESULT zuAnswerGetObject(ZuGraphicsView* root, WPARAM wParam, LPARAM lParam, bool* handled);

#endif // ZUMSAASERVER_P_H
