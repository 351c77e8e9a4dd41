#ifndef ZUTREEOBJECT_H
#define ZUTREEOBJECT_H

#include "zusharedvector.h"
#include "zustring.h"

#include <type_traits>

// An owning parent/children tree for the framework's non-item objects (application, native windows, scene,
// view, painter, timers, animations, devices). The parent owns its children, in the order of adoption, and
// deletes them first-to-last when it dies, each with its parent pointer already cleared (so a child never
// tries to leave its dying parent). GUI thread.
//
// It also runs the pointer watch: a caller that may be destroyed by a callback watches a pointer variable to
// the object, makes the call and finds the variable null afterwards when the object died meanwhile.
class ZuTreeObject
{
public:
    explicit ZuTreeObject(ZuTreeObject* parent = nullptr);
    virtual ~ZuTreeObject();
    ZuTreeObject(const ZuTreeObject&) = delete;
    ZuTreeObject& operator=(const ZuTreeObject&) = delete;

    // Leaves the old parent's children and joins the new parent's at the end. Nothing for the object itself
    // or its current parent.
    void setParent(ZuTreeObject* parent);
    ZuTreeObject* parent() const { return m_parent; }
    const ZuSharedVector<ZuTreeObject*>& children() const { return m_children; }
    const ZuString& objectName() const { return m_name; }
    void setObjectName(const ZuString& name) { m_name = name; }

private:
    ZuTreeObject* m_parent = nullptr;
    ZuString m_name;
    ZuSharedVector<ZuTreeObject*> m_children;
};

// Pointer watch: variable points at a live ZuTreeObject (or derived) object; it becomes null when that object
// is destroyed, until it is unwatched. Unwatching a variable that was already nulled changes nothing.
void zuWatchPointerOf(ZuTreeObject* object, void* variable, void (*clear)(void*));
void zuUnwatchPointerOf(ZuTreeObject* object, void* variable);

template <class T> void zuWatchPointer(T** variable)
{
    static_assert(std::is_base_of_v<ZuTreeObject, T>, "only tree objects are watched");
    if (*variable)
        zuWatchPointerOf(static_cast<ZuTreeObject*>(*variable), variable,
                         [](void* v) { *static_cast<T**>(v) = nullptr; });
}

template <class T> void zuUnwatchPointer(T** variable)
{
    static_assert(std::is_base_of_v<ZuTreeObject, T>, "only tree objects are watched");
    if (*variable)
        zuUnwatchPointerOf(static_cast<ZuTreeObject*>(*variable), variable);
}

#endif // ZUTREEOBJECT_H
