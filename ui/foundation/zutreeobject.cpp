#include "zutreeobject.h"

#include "zuhashmap.h"
#include "zusingleton.h"

namespace
{

struct WatchEntry
{
    void* variable;
    void (*clear)(void*);
    bool operator==(const WatchEntry& other) const { return variable == other.variable; }
};

// Object address -> the pointer variables that currently point at it.
class ZuPointerWatchRegistry
{
public:
    ~ZuPointerWatchRegistry()
    {
        for (auto it = m_watches.begin(); it != m_watches.end(); ++it)
            delete it.value();
    }

    void watch(ZuTreeObject* object, void* variable, void (*clear)(void*))
    {
        ZuVector<WatchEntry>*& entries = m_watches[object];
        if (!entries)
            entries = new ZuVector<WatchEntry>();
        for (int i = 0; i < entries->count(); ++i)
        {
            if (!(*entries)[i].variable)
            {
                (*entries)[i] = {variable, clear};
                return;
            }
        }
        entries->append({variable, clear});
    }

    void unwatch(ZuTreeObject* object, void* variable)
    {
        auto it = m_watches.find(object);
        if (it == m_watches.end())
            return;
        ZuVector<WatchEntry>* entries = it.value();
        for (int i = 0; i < entries->count(); ++i)
        {
            if ((*entries)[i].variable == variable)
            {
                (*entries)[i] = {nullptr, nullptr};
                return;
            }
        }
    }

    void objectDestroyed(ZuTreeObject* object)
    {
        auto it = m_watches.find(object);
        if (it == m_watches.end())
            return;
        ZuVector<WatchEntry>* entries = it.value();
        m_watches.erase(it);
        for (int i = 0; i < entries->count(); ++i)
        {
            const WatchEntry& e = (*entries)[i];
            if (e.variable)
                e.clear(e.variable);
        }
        delete entries;
    }

private:
    ZuHashMap<ZuTreeObject*, ZuVector<WatchEntry>*> m_watches;
};

} // namespace

ZuTreeObject::ZuTreeObject(ZuTreeObject* parent)
{
    ZuSingleton<ZuPointerWatchRegistry>::instance();
    setParent(parent);
}

ZuTreeObject::~ZuTreeObject()
{
    if (ZuPointerWatchRegistry* watches = ZuSingleton<ZuPointerWatchRegistry>::existing())
        watches->objectDestroyed(this);
    // The count is read each time: a child's destruction may not touch this vector (its parent pointer is
    // cleared first), but the loop stays sound if something adopts a child meanwhile.
    for (int i = 0; i < m_children.count(); ++i)
    {
        ZuTreeObject* child = m_children.at(i);
        if (!child)
            continue;
        child->m_parent = nullptr;
        m_children[i] = nullptr;
        delete child;
    }
    m_children.clear();
    setParent(nullptr);
}

void ZuTreeObject::setParent(ZuTreeObject* parent)
{
    if (parent == this || parent == m_parent)
        return;
    if (m_parent)
        m_parent->m_children.removeOne(this);
    m_parent = parent;
    if (m_parent)
        m_parent->m_children.append(this);
}

void zuWatchPointerOf(ZuTreeObject* object, void* variable, void (*clear)(void*))
{
    if (ZuPointerWatchRegistry* watches = ZuSingleton<ZuPointerWatchRegistry>::instance())
        watches->watch(object, variable, clear);
}

void zuUnwatchPointerOf(ZuTreeObject* object, void* variable)
{
    if (ZuPointerWatchRegistry* watches = ZuSingleton<ZuPointerWatchRegistry>::existing())
        watches->unwatch(object, variable);
}
