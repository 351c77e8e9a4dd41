#ifndef ZUIMAGECACHE_H
#define ZUIMAGECACHE_H

// ZuImageCache: the process-wide map from URL text to decoded image data. It owns one reference of every
// entry; an entry lives while the cache or a ZuImage holds it. clear() runs at GDI+ shut-down.
//
// Owning thread: the GUI thread. The singleton is created on first use (interlocked), destroyed at exit
// and never rebuilt.

#include "zubytearray.h"
#include "zumap.h"
#include "zustring.h"

class ZuImage;
class ZuImageData;

class ZuImageCache
{
public:
    static ZuImageCache* instance();

    /// The entry for key, or a new entry decoded from bytes and inserted under key.
    ZuImage take(const ZuString& key, const ZuByteArray& bytes);
    /// The entry for key, or a new entry decoded from the file whose path is key.
    ZuImage takeFile(const ZuString& key);
    /// The entry for key, or a null image when there is none.
    ZuImage find(const ZuString& key) const;
    bool contains(const ZuString& key) const;
    /// Drops one reference; the data is deleted when none is left.
    static void release(ZuImageData* data);
    /// Drops the cache's reference of every entry and empties the map.
    void clear();

    /// Deletes the GDI+ bitmap of every living image data (GDI+ shut-down).
    static void releaseAllBitmaps();

    ~ZuImageCache();

private:
    ZuImage insert(const ZuString& key, ZuImageData* data);

    ZuSharedMap<ZuString, ZuImageData*> m_entries;
};

#endif // ZUIMAGECACHE_H
