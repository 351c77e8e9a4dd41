/*
 * Keeps one decoded image data per key and does the counting that decides when data is destroyed.
 * The take functions look the key up first and decode only on a miss.
 */
#include "zuimagecache.h"

#include "zuimage.h"
#include "zusingleton.h"

ZuImageCache* ZuImageCache::instance()
{
    return ZuSingleton<ZuImageCache>::instance();
}

ZuImageCache::~ZuImageCache()
{
    clear();
}

ZuImage ZuImageCache::insert(const ZuString& key, ZuImageData* data)
{
    if (!data)
        return ZuImage();
    data->m_refCount = 1; // the cache's reference
    data->m_key = key;
    m_entries.insert(key, data);
    // The handle adds its own reference, so a new entry leaves here with a count of 2.
    return ZuImage(data);
}

ZuImage ZuImageCache::take(const ZuString& key, const ZuByteArray& bytes)
{
    auto it = m_entries.constFind(key);
    if (it != m_entries.constEnd())
        return ZuImage(it->second);
    return insert(key, ZuImageData::fromBytes(bytes));
}

ZuImage ZuImageCache::takeFile(const ZuString& key)
{
    auto it = m_entries.constFind(key);
    if (it != m_entries.constEnd())
        return ZuImage(it->second);
    return insert(key, ZuImageData::fromFile(key));
}

ZuImage ZuImageCache::find(const ZuString& key) const
{
    return ZuImage(m_entries.value(key, nullptr));
}

bool ZuImageCache::contains(const ZuString& key) const
{
    return m_entries.contains(key);
}

void ZuImageCache::release(ZuImageData* data)
{
    if (data && --data->m_refCount == 0)
        ZuImageData::destroy(data);
}

void ZuImageCache::clear()
{
    // The member map is emptied before the first release, so it never holds a pointer to destroyed
    // data.
    ZuSharedMap<ZuString, ZuImageData*> entries = m_entries;
    m_entries.clear();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        release(it->second);
}

void ZuImageCache::releaseAllBitmaps()
{
    // Walks the living objects, not the map, because handles can keep data that clear() has
    // already dropped.
    for (ZuImageData* data = ZuImageData::s_live; data; data = data->m_nextLive)
        data->releaseBitmap();
}
