#ifndef ZUACCESSIBLE_H
#define ZUACCESSIBLE_H

// Accessible objects: what screen readers and other accessibility clients learn about the framework's
// objects - name, description, value, role, state, screen rectangle, children, navigation and actions.
//
//   ZuAccessibleFactoryMap::accessibleFor(object)   factories of the object's class chain, most derived
//        │                                          first, else the built-in kinds below
//        ├── ZuAccessibleItem    any ZuGraphicsItem (widgets report roles and values by their class)
//        │     └── ZuAccessibleFrame   a ZuFrameWindow: its children include its pop-up layer's
//        └── ZuAccessibleApp     the ZuApplication: its children are the open plain windows
//
// An accessible object is small and short-lived: it is made per request, owned by whoever asked for it and
// holds only a guarded pointer to the object it describes (isValid turns false once that object is gone)
// and a few texts. Child numbers are 1-based; 0 means the object itself. Roles and state bits are those of
// Microsoft Active Accessibility, which ZuMsaaServer serves them through. GUI thread only.

#include "zugeometry.h"
#include "zuguardedptr.h"
#include "zumap.h"
#include "zusharedvector.h"
#include "zustring.h"
#include "zuvariant.h"

#include <cstdint>
#include <memory>

class ZuApplication;
class ZuFrameWindow;
class ZuGraphicsItem;
class ZuRttiClass;
class ZuRttiObject;

class ZuAccessibleNode
{
public:
    enum TextKind : int32_t
    {
        NameText = 0,
        DescriptionText = 1,
        ValueText = 2,
        HelpText = 3,
        ShortcutText = 4
    };
    enum Relation : int32_t
    {
        Self = 0x1,
        Ancestor = 0x2,
        Child = 0x4,
        Descendant = 0x8,
        Sibling = 0x10,
        Up = 0x100,
        Down = 0x200,
        Left = 0x400,
        Right = 0x800,
        Covers = 0x1000,
        Covered = 0x2000,
        FocusChild = 0x10000
    };
    // Action 0 is an object's default action; the standard actions are negative.
    enum Action : int32_t
    {
        DefaultAction = 0,
        PressAction = -1,
        SetFocusAction = -2,
        IncreaseAction = -3,
        DecreaseAction = -4,
        AcceptAction = -5,
        CancelAction = -6,
        SelectAction = -7,
        ClearSelectionAction = -8,
        RemoveSelectionAction = -9,
        ExtendSelectionAction = -10,
        AddToSelectionAction = -11
    };
    // Roles and state bits as Active Accessibility numbers them.
    enum Role : int32_t
    {
        TitleBarRole = 1,
        ScrollBarRole = 3,
        ClientRole = 10,
        ApplicationRole = 14,
        StaticTextRole = 41,
        TextRole = 42,
        PushButtonRole = 43,
        ProgressBarRole = 48,
        GraphicRole = 53 // as the image widget reports it
    };
    enum StateBit : int32_t
    {
        Unavailable = 0x1,
        Selected = 0x2,
        Focused = 0x4,
        Checked = 0x10,
        Invisible = 0x8000,
        Sizeable = 0x20000,
        Moveable = 0x40000,
        Focusable = 0x100000
    };

    virtual ~ZuAccessibleNode() = default;
    /// The described object still exists.
    virtual bool isValid() const = 0;
    /// The described object, null once it is gone.
    virtual ZuRttiObject* target() const = 0;
    virtual int32_t childCount() const = 0;
    /// 1-based index of the child describing the same object as child; -1 when it is not a child.
    virtual int32_t indexOfChild(const ZuAccessibleNode* child) const = 0;
    /// Relation bits of this object (or its child) to other (or other's child).
    virtual int32_t relationTo(int32_t child, const ZuAccessibleNode* other, int32_t otherChild) const = 0;
    /// 1-based child under the screen point, 0 for the object itself, -1 outside it.
    virtual int32_t childAt(int32_t x, int32_t y) const = 0;
    /// The related object in *out (cleared first): 0 (or a child index) when found, -1 when not.
    virtual int32_t navigate(int32_t relation, int32_t entry, std::unique_ptr<ZuAccessibleNode>* out) const = 0;
    virtual ZuString text(int32_t kind, int32_t child) const = 0;
    virtual void setText(int32_t kind, int32_t child, const ZuString& text) = 0;
    /// Screen rectangle (inclusive); the empty rectangle (0, 0, -1, -1) when there is none.
    virtual ZuIntRect rect(int32_t child) const = 0;
    virtual int32_t role(int32_t child) const = 0;
    virtual int32_t state(int32_t child) const = 0;
    virtual void setValue(const ZuString& text) = 0;
    virtual int32_t actionCount(int32_t child) const = 0;
    virtual ZuString actionText(int32_t action, int32_t kind, int32_t child) const = 0;
    virtual bool doAction(int32_t action, int32_t child, const ZuSharedVector<ZuVariant>& parameters) = 0;

    /// The text of a standard action (-11 to -1) of text kind 0 to 4 for child 0; empty otherwise.
    static ZuString standardActionText(int32_t action, int32_t kind, int32_t child);
};

// The common part: a guarded pointer to the target and the neutral answers.
class ZuAccessibleBase : public ZuAccessibleNode
{
public:
    explicit ZuAccessibleBase(ZuRttiObject* target);

    bool isValid() const override { return m_target.get() != nullptr; }
    ZuRttiObject* target() const override { return m_target.get(); }
    void setText(int32_t, int32_t, const ZuString&) override {}
    ZuIntRect rect(int32_t) const override { return ZuIntRect(0, 0, -1, -1); }
    int32_t actionCount(int32_t) const override { return 0; }
    ZuString actionText(int32_t action, int32_t kind, int32_t child) const override
    {
        return standardActionText(action, kind, child);
    }
    bool doAction(int32_t, int32_t, const ZuSharedVector<ZuVariant>&) override { return false; }

private:
    ZuGuardedPtr<ZuRttiObject> m_target;
};

// An item of the scene (a widget, a drawable item, a frame window).
class ZuAccessibleItem : public ZuAccessibleBase
{
public:
    ZuAccessibleItem(ZuGraphicsItem* item, int32_t role, const ZuString& name);

    ZuGraphicsItem* item() const;

    int32_t childCount() const override;
    int32_t indexOfChild(const ZuAccessibleNode* child) const override;
    int32_t relationTo(int32_t child, const ZuAccessibleNode* other, int32_t otherChild) const override;
    int32_t childAt(int32_t x, int32_t y) const override;
    int32_t navigate(int32_t relation, int32_t entry, std::unique_ptr<ZuAccessibleNode>* out) const override;
    ZuString text(int32_t kind, int32_t child) const override;
    ZuIntRect rect(int32_t child) const override;
    int32_t role(int32_t child) const override;
    int32_t state(int32_t child) const override;
    void setValue(const ZuString& text) override;
    ZuString actionText(int32_t action, int32_t kind, int32_t child) const override;
    bool doAction(int32_t action, int32_t child, const ZuSharedVector<ZuVariant>& parameters) override;

    /// The children a client sees: visible child items that are not frame windows, in child order.
    virtual ZuSharedVector<ZuGraphicsItem*> childItems() const;

    /// Screen point of a point in the item's coordinates (through its scene's first view and window), and
    /// back; without a view the point stays as it is.
    static ZuIntPoint mapToScreen(ZuGraphicsItem* item, const ZuRealPoint& local);
    static ZuRealPoint mapFromScreen(ZuGraphicsItem* item, const ZuIntPoint& screen);

protected:
    static void appendVisibleChildren(ZuGraphicsItem* parent, ZuSharedVector<ZuGraphicsItem*>* out);

private:
    int32_t m_role;
    ZuString m_name;
    ZuString m_description;
    ZuString m_value;
    ZuString m_help;
    ZuString m_shortcut;
    mutable bool m_answeringRelation = false;
};

// A frame window: its children are those of its background item, its own and its pop-up layer's.
class ZuAccessibleFrame : public ZuAccessibleItem
{
public:
    ZuAccessibleFrame(ZuFrameWindow* frame, int32_t role, const ZuString& name);
    ZuSharedVector<ZuGraphicsItem*> childItems() const override;
};

// The application: its children are the open windows of kind 0 (not tool or pop-up windows).
class ZuAccessibleApp : public ZuAccessibleBase
{
public:
    explicit ZuAccessibleApp(ZuApplication* app);

    int32_t childCount() const override;
    int32_t indexOfChild(const ZuAccessibleNode* child) const override;
    int32_t relationTo(int32_t child, const ZuAccessibleNode* other, int32_t otherChild) const override;
    int32_t childAt(int32_t x, int32_t y) const override;
    int32_t navigate(int32_t relation, int32_t entry, std::unique_ptr<ZuAccessibleNode>* out) const override;
    ZuString text(int32_t kind, int32_t child) const override;
    int32_t role(int32_t child) const override;
    int32_t state(int32_t child) const override;
    void setValue(const ZuString&) override {}
    int32_t actionCount(int32_t) const override { return 1; }
    ZuString actionText(int32_t action, int32_t kind, int32_t child) const override;
    bool doAction(int32_t action, int32_t child, const ZuSharedVector<ZuVariant>& parameters) override;

    /// The application's plain windows, in the order of its window set.
    ZuSharedVector<ZuFrameWindow*> windows() const;
    /// The one of them that is the thread's active window, or null.
    ZuFrameWindow* activeWindow() const;
};

// Makes a new accessible object for an object (or null); the caller owns it.
using ZuAccessibleFactory = ZuAccessibleNode* (*)(ZuRttiObject* object);

// The process-wide map from class record to accessible factory. Created on first use, destroyed at exit.
class ZuAccessibleFactoryMap
{
public:
    static ZuAccessibleFactoryMap* instance();

    /// Adds the factory for the class unless it has one already (the first stays); a null factory is ignored.
    void registerFactory(const ZuRttiClass* record, ZuAccessibleFactory factory);
    bool isEmpty() const { return m_factories.isEmpty(); }
    /// A new accessible object for object (owned by the caller), or null.
    ZuAccessibleNode* accessibleFor(ZuRttiObject* object) const;

private:
    template <class T> friend class ZuSingleton;
    ZuAccessibleFactoryMap() = default;
    ~ZuAccessibleFactoryMap() = default;

    ZuSharedMap<const ZuRttiClass*, ZuAccessibleFactory> m_factories;
};

/// accessibleFor through the map, as an owning pointer (null when the map is gone).
std::unique_ptr<ZuAccessibleNode> zuAccessibleFor(ZuRttiObject* object);

/// Registers the framework's own accessible factories (the application's constructor calls it).
void registerAccessibleFactories();

/// The push button's accessible object: role 43, named by the button's text (also serves the check box).
ZuAccessibleNode* createAccessibleButton(ZuRttiObject* object);

#endif // ZUACCESSIBLE_H
