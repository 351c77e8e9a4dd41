/*
 * Maps shape numbers to shared system cursors and tracks which one is shown. ZuCursor objects take
 * references from the cache's acquire() and give them back when destroyed, while makeCurrent()
 * holds a reference of its own for the current cursor. The shape map keeps one more reference per
 * entry, so a loaded cursor lives until the cache is destroyed. Reading and setting the system
 * cursor goes through g_system, which setSystem() can replace.
 */
#include "zucursor.h"

#include "zusingleton.h"

#include <windows.h>

ZU_IMPLEMENT_CLASS(ZuCursor, ZuRttiObject, 'CUOR')

namespace
{

void* systemGetCursor()
{
    return GetCursor();
}

void* systemSetCursor(void* cursor)
{
    return SetCursor(static_cast<HCURSOR>(cursor));
}

const ZuCursorCache::System kSystem = {&systemGetCursor, &systemSetCursor};
const ZuCursorCache::System* g_system = &kSystem;

LPCWSTR systemCursorOf(int32_t shape)
{
    switch (shape)
    {
    case 1: return IDC_UPARROW;
    case 2: return IDC_CROSS;
    case 3: return IDC_WAIT;
    case 4: return IDC_IBEAM;
    case 5: return IDC_SIZENS;
    case 6: return IDC_SIZEWE;
    case 7: return IDC_SIZENESW;
    case 8: return IDC_SIZENWSE;
    case 9: return IDC_SIZEALL;
    case 13: return IDC_HAND;
    case 14: return IDC_NO;
    case 15: return IDC_HELP;
    case 16: return IDC_APPSTARTING;
    default: return IDC_ARROW;
    }
}

} // namespace

void ZuCursorData::release()
{
    // Shared system cursors must not be destroyed: the data goes, the handle stays with the system.
    if (--refCount == 0)
        delete this;
}

ZuCursor::ZuCursor(int32_t shape)
{
    if (ZuCursorCache* cache = ZuCursorCache::instance())
        m_data = cache->acquire(shape);
}

ZuCursor::~ZuCursor()
{
    if (m_data)
        m_data->release();
}

void ZuCursor::setCurrentShape(int32_t shape)
{
    // The local cursor's reference ends with this function; makeCurrent() has added its own by
    // then.
    ZuCursor cursor(shape);
    if (ZuCursorCache* cache = ZuCursorCache::instance())
        cache->makeCurrent(cursor.m_data);
}

void ZuCursor::pushOverride()
{
    if (ZuCursorCache* cache = ZuCursorCache::instance())
        cache->pushOverride();
}

void ZuCursor::popOverride()
{
    if (ZuCursorCache* cache = ZuCursorCache::instance())
        cache->popOverride();
}

ZuCursorCache* ZuCursorCache::instance()
{
    return ZuSingleton<ZuCursorCache>::instance();
}

void ZuCursorCache::setSystem(const System* system)
{
    g_system = system ? system : &kSystem;
}

ZuCursorCache::ZuCursorCache()
{
    // m_arrow keeps the reference from acquire(), so the arrow stays at hand for the destructor.
    m_arrow = acquire(0);
    makeCurrent(m_arrow);
}

ZuCursorCache::~ZuCursorCache()
{
    const bool hadOverrides = !m_overrides.isEmpty();
    for (ZuCursorData* d : m_overrides.constVector())
        d->release();
    m_overrides.clear();
    // Puts the arrow back if overrides were still pending; this must come before the arrow's
    // references are released.
    if (hadOverrides)
        makeCurrent(m_arrow);
    if (m_current)
        m_current->release();
    m_current = nullptr;
    if (m_arrow)
        m_arrow->release();
    // Drops the map's own references, the ones each entry was created with.
    for (auto it = m_shapes.constBegin(); it != m_shapes.constEnd(); ++it)
        it->second->release();
}

ZuCursorData* ZuCursorCache::acquire(int32_t shape)
{
    if (shape == 24 || shape == 25)
        return nullptr;
    ZuCursorData* data = m_shapes.value(shape, nullptr);
    if (!data)
    {
        // A new entry starts with count 1, which belongs to the map; the addRef below makes it 2,
        // the second being the caller's.
        data = new ZuCursorData();
        data->shape = shape;
        // Unknown shapes get an entry each but load the same shared arrow, so switching between 0
        // and 10 changes m_current without a SetCursor call.
        data->handle = LoadImageW(nullptr, systemCursorOf(shape), IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE);
        m_shapes.insert(shape, data);
    }
    data->addRef();
    return data;
}

void ZuCursorCache::makeCurrent(ZuCursorData* data)
{
    void* shown = g_system->getCursor();
    // Comparing with the shown handle as well means that a repeated call sets the cursor again
    // when something else has changed it in the meantime.
    if (data == m_current && (!data || data->handle == shown))
        return;
    // When data is also m_current, the map's reference keeps it alive between this release and the
    // addRef below.
    if (m_current)
        m_current->release();
    m_current = data;
    if (!data)
        return;
    data->addRef();
    if (data->handle && data->handle != shown)
        g_system->setCursor(data->handle);
}

void ZuCursorCache::pushOverride()
{
    if (!m_current)
        return;
    m_current->addRef();
    m_overrides.append(m_current);
}

void ZuCursorCache::popOverride()
{
    if (m_overrides.isEmpty())
        return;
    ZuCursorData* top = m_overrides.at(m_overrides.count() - 1);
    m_overrides.removeAt(m_overrides.count() - 1);
    // The stack's reference is released only after makeCurrent() has taken its own.
    makeCurrent(top);
    top->release();
}
