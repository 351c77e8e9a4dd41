#ifndef ZUGUARDEDPTR_H
#define ZUGUARDEDPTR_H

#include "zumap.h"
#include "zusharedvector.h"

#include <cstdint>

class ZuRttiObject;

// The shared record behind every guarded pointer to one object: the object (null once it is destroyed) and
// the number of guarded pointers using the guard. GUI thread; the count is not locked.
struct ZuGuard
{
    ZuRttiObject* object = nullptr;
    int32_t refCount = 0;

    // One pointer less; when none is left while the object lives, the object loses its guard.
    void release();
};

// Hands out one guard per guarded object and retires it when the object dies or is no longer guarded.
// Retired guards are recycled before new ones are made and purged only when their number passes a threshold
// (1000 at first, doubling while nothing can be freed), so destroying many objects never costs a scan each.
// Built on first use, destroyed at exit. GUI thread.
class ZuGuardRegistry
{
public:
    static ZuGuardRegistry* instance();
    // The registry when it exists (never creates it): null before first use and after exit.
    static ZuGuardRegistry* existing();

    // The object's live guard, made (or recycled) when it has none.
    ZuGuard* guardFor(ZuRttiObject* object);
    // The object is gone or unguarded: its guard is retired. False when it had none.
    bool releaseObject(ZuRttiObject* object);

    int32_t purgeThreshold() const { return m_purgeThreshold; }
    int retiredCount() const { return m_retired.count(); }
    int liveCount() const { return m_guards.size(); }

    ~ZuGuardRegistry();

private:
    ZuGuardRegistry() = default;
    ZuGuard* takeFreeGuard();
    void retireGuard(ZuGuard* guard);
    void purgeRetired();

    ZuSharedMap<ZuRttiObject*, ZuGuard*> m_guards;
    ZuSharedVector<ZuGuard*> m_retired;
    int32_t m_purgeThreshold = 1000;
};

// A weak pointer to a framework object: it reads null once the object is destroyed. Copying a pointer whose
// object is gone gives a null pointer. T may be incomplete where the pointer is only copied, read or dropped;
// making one from a raw pointer needs T complete (the pointer is taken on the object's ZuRttiObject part,
// and read back with the usual base-class adjustment). GUI thread.
template <class T> class ZuGuardedPtr
{
public:
    ZuGuardedPtr() = default;
    ZuGuardedPtr(T* object) { reset(object); }
    ZuGuardedPtr(const ZuGuardedPtr& other) { take(other.m_guard, other.m_ptr); }
    template <class U> ZuGuardedPtr(const ZuGuardedPtr<U>& other) { take(other.m_guard, other.m_ptr); }
    ~ZuGuardedPtr() { reset(); }

    ZuGuardedPtr& operator=(const ZuGuardedPtr& other)
    {
        if (this != &other)
        {
            reset();
            take(other.m_guard, other.m_ptr);
        }
        return *this;
    }
    ZuGuardedPtr& operator=(T* object)
    {
        reset(object);
        return *this;
    }

    // Drops the guard and becomes null.
    void reset()
    {
        ZuGuard* guard = m_guard;
        m_guard = nullptr;
        m_ptr = nullptr;
        if (guard)
            guard->release();
    }
    void reset(T* object)
    {
        ZuGuard* guard = nullptr;
        if (object)
        {
            ZuGuardRegistry* registry = ZuGuardRegistry::instance();
            guard = registry ? registry->guardFor(static_cast<ZuRttiObject*>(object)) : nullptr;
        }
        if (guard)
            ++guard->refCount;
        reset();
        m_guard = guard;
        m_ptr = guard ? object : nullptr;
    }

    T* get() const { return isValid() ? m_ptr : nullptr; }
    bool isValid() const { return m_guard && m_guard->object; }
    bool isNull() const { return !isValid(); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }

private:
    template <class U> friend class ZuGuardedPtr;

    void take(ZuGuard* guard, T* ptr)
    {
        if (guard && guard->object)
        {
            ++guard->refCount;
            m_guard = guard;
            m_ptr = ptr;
        }
    }

    ZuGuard* m_guard = nullptr;
    T* m_ptr = nullptr; // the object as a T, valid while the guard has its object
};

#endif // ZUGUARDEDPTR_H
