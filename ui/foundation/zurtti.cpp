#include "zurtti.h"

#include "zudeferreddeletequeue.h"
#include "zuguardedptr.h"
#include "zumempool.h"
#include "zusingleton.h"

namespace
{

// The automatic class ids: the last one handed out (GUI thread and static initialisation only).
int32_t g_lastAutomaticId = 0;

} // namespace

ZuRttiClass::ZuRttiClass(const char* name, int32_t id, CreateFunction create, const ZuRttiClass* parent,
                         int32_t size)
    : m_parent(parent), m_id(id), m_create(create), m_size(size)
{
    if (m_id == 0)
        m_id = ++g_lastAutomaticId;
    m_name = ZuString(name);
    ZuClassRegistry* registry = ZuClassRegistry::instance();
    if (registry && !registry->containsId(m_id))
        registry->insert(this, m_name, m_id);
}

ZuRttiObject* ZuRttiClass::newObject() const
{
    return m_create ? m_create() : nullptr;
}

bool ZuRttiClass::derivesFrom(const ZuRttiClass* other) const
{
    for (const ZuRttiClass* c = this; c; c = c->m_parent)
        if (c == other)
            return true;
    return false;
}

void* ZuRttiClass::allocate() const
{
    return mp_alloc(static_cast<uint32_t>(m_size));
}

void ZuRttiClass::deallocate(void* p) const
{
    mp_free(p);
}

// ---- registry --------------------------------------------------------------------------------------------

ZuClassRegistry* ZuClassRegistry::instance()
{
    return ZuSingleton<ZuClassRegistry>::instance();
}

bool ZuClassRegistry::containsName(const ZuString& name) const
{
    return m_names.contains(name);
}

bool ZuClassRegistry::containsId(int32_t id) const
{
    return m_ids.contains(id);
}

const ZuRttiClass* ZuClassRegistry::findByName(const ZuString& name) const
{
    return m_names.value(name, nullptr);
}

void ZuClassRegistry::insert(const ZuRttiClass* record, const ZuString& name, int32_t id)
{
    if (m_names.contains(name) || m_ids.contains(id))
        return;
    m_names.insert(name, record);
    m_ids.insert(id, record);
}

bool zuRegisterClass(const char* name, const ZuRttiClass* (*staticRttiClass)())
{
    ZuClassRegistry* registry = ZuClassRegistry::instance();
    if (!registry)
        return true;
    const ZuString className(name);
    if (registry->containsName(className))
        return true;
    // Asking for the record makes and registers it; the insert below only matters for a record whose own
    // id was taken.
    if (const ZuRttiClass* record = staticRttiClass())
        registry->insert(record, className, 0);
    return true;
}

// ---- objects ---------------------------------------------------------------------------------------------

const ZuRttiClass* ZuRttiObject::staticRttiClass()
{
    static const ZuRttiClass* const s_record = new (std::nothrow)
        ZuRttiClass("ZuRttiObject", 'ZROT', &ZuRttiObject::createFunction, nullptr, sizeof(ZuRttiObject));
    return s_record;
}

const ZuRttiClass* ZuRttiObject::rttiClass() const
{
    return staticRttiClass();
}

ZuRttiObject* ZuRttiObject::createFunction()
{
    const ZuRttiClass* record = staticRttiClass();
    void* p = record ? record->allocate() : nullptr;
    return p ? new (p) ZuRttiObject() : nullptr;
}

bool ZuRttiObject::registerClass()
{
    return zuRegisterClass("ZuRttiObject", &ZuRttiObject::staticRttiClass);
}

ZuRttiObject::~ZuRttiObject()
{
    if (ZuGuardRegistry* guards = ZuGuardRegistry::existing())
        guards->releaseObject(this);
}

bool ZuRttiObject::isInstanceOf(const ZuRttiClass* record) const
{
    const ZuRttiClass* own = rttiClass();
    return own && own->derivesFrom(record);
}

bool ZuRttiObject::isInstanceOfNamed(const ZuString& name) const
{
    ZuClassRegistry* registry = ZuClassRegistry::instance();
    const ZuRttiClass* record = registry ? registry->findByName(name) : nullptr;
    return record && isInstanceOf(record);
}

void ZuRttiObject::deleteLater()
{
    if (ZuDeferredDeleteQueue* queue = ZuDeferredDeleteQueue::instance())
        queue->enqueue(this);
}

void* ZuRttiObject::operator new(std::size_t size)
{
    void* p = size <= UINT32_MAX ? mp_alloc(static_cast<uint32_t>(size)) : nullptr;
    if (!p)
        throw std::bad_alloc();
    return p;
}

void ZuRttiObject::operator delete(void* p) noexcept
{
    mp_free(p);
}
