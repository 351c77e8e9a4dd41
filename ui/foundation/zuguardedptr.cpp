#include "zuguardedptr.h"

namespace
{

// The registry while it lives (set by its constructor, cleared by its destructor).
ZuGuardRegistry* g_guardRegistry = nullptr;

} // namespace

void ZuGuard::release()
{
    if (--refCount == 0 && object)
    {
        if (ZuGuardRegistry* registry = ZuGuardRegistry::existing())
            registry->releaseObject(object);
    }
}

ZuGuardRegistry* ZuGuardRegistry::instance()
{
    static bool s_destroyed = false;
    if (g_guardRegistry || s_destroyed)
        return g_guardRegistry;
    static struct Holder
    {
        ZuGuardRegistry registry;
        Holder() { g_guardRegistry = &registry; }
        ~Holder()
        {
            g_guardRegistry = nullptr;
            s_destroyed = true;
        }
    } s_holder;
    return g_guardRegistry;
}

ZuGuardRegistry* ZuGuardRegistry::existing()
{
    return g_guardRegistry;
}

ZuGuardRegistry::~ZuGuardRegistry()
{
    // Guards still used by some pointer (one held by a static that dies later, say) are only emptied: freeing
    // them would leave that pointer dangling. Their pointers read null from now on.
    for (auto it = m_guards.constBegin(); it != m_guards.constEnd(); ++it)
    {
        ZuGuard* guard = it->second;
        guard->object = nullptr;
        if (guard->refCount == 0)
            delete guard;
    }
    for (ZuGuard* guard : m_retired.constVector())
    {
        if (guard->refCount == 0)
            delete guard;
    }
}

ZuGuard* ZuGuardRegistry::guardFor(ZuRttiObject* object)
{
    auto it = m_guards.constFind(object);
    if (it != m_guards.constEnd())
        return it->second;
    ZuGuard* guard = takeFreeGuard();
    guard->object = object;
    m_guards.insert(object, guard);
    return guard;
}

ZuGuard* ZuGuardRegistry::takeFreeGuard()
{
    for (int i = m_retired.count() - 1; i >= 0; --i)
    {
        ZuGuard* guard = m_retired.at(i);
        if (guard->refCount == 0)
        {
            m_retired.removeAt(i);
            return guard;
        }
    }
    return new ZuGuard();
}

bool ZuGuardRegistry::releaseObject(ZuRttiObject* object)
{
    auto it = m_guards.constFind(object);
    if (it == m_guards.constEnd())
        return false;
    ZuGuard* guard = it->second;
    m_guards.remove(object);
    retireGuard(guard);
    return true;
}

void ZuGuardRegistry::retireGuard(ZuGuard* guard)
{
    guard->object = nullptr;
    m_retired.append(guard);
    purgeRetired();
}

void ZuGuardRegistry::purgeRetired()
{
    const int n = m_retired.count();
    if (n <= m_purgeThreshold)
        return;
    ZuVector<ZuGuard*> kept;
    for (ZuGuard* guard : m_retired.constVector())
    {
        if (guard->refCount == 0)
            delete guard;
        else
            kept.append(guard);
    }
    const bool deleted = kept.count() != n;
    if (deleted)
        m_retired.vector() = kept;
    if (!deleted)
        m_purgeThreshold *= 2;
    else
        m_purgeThreshold = m_retired.count() > 1000 ? m_retired.count() : 1000;
}
