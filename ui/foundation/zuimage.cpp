/*
 * Decodes pictures through GDI+ into counted ZuImageData objects and implements the ZuImage
 * handles that share them. A load composes the URL into a key, asks the cache, and on a miss reads
 * the bytes and has the cache decode them, after which the frame data is read. Each data object
 * stays linked in a list of living objects from constructor to destructor, which lets GDI+
 * shut-down take away bitmaps still in use. A handle can therefore lose its bitmap at that point,
 * and the accessors test for one before they call GDI+.
 */
#include "zuimage.h"

#include "zudebugstream.h"
#include "zugdiplus_p.h"
#include "zuimagecache.h"
#include "zumempool.h"
#include "zuresourcelib.h"

#include <new>

namespace
{
// The time dimension of animated images: {6aedbd6d-3fb5-418a-83a6-7f45229dc872}.
const GUID kFrameDimensionTime = {
    0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};
const PROPID kFrameDelayTag = 0x5100;
} // namespace

ZuImageData* ZuImageData::s_live = nullptr;

// ---- ZuImageData ----------------------------------------------------------------------------------

ZuImageData::ZuImageData()
{
    // New objects go in at the head, so the head is the one object whose m_prevLive is null; the
    // destructor relies on this to know when s_live must move on.
    m_nextLive = s_live;
    if (s_live)
        s_live->m_prevLive = this;
    s_live = this;
}

ZuImageData::~ZuImageData()
{
    releaseBitmap();
    if (m_prevLive)
        m_prevLive->m_nextLive = m_nextLive;
    else
        s_live = m_nextLive;
    if (m_nextLive)
        m_nextLive->m_prevLive = m_prevLive;
}

ZuImageData* ZuImageData::fromBytes(const ZuByteArray& bytes)
{
    // Placement new on pool memory means the object must end through destroy(), not through
    // delete. Null comes back only when the pool has no memory; a failed decode still gives an
    // object, one without a bitmap.
    void* memory = mp_alloc(sizeof(ZuImageData));
    if (!memory)
        return nullptr;
    auto* data = new (memory) ZuImageData;
    data->decodeBytes(bytes);
    data->initFrames();
    return data;
}

ZuImageData* ZuImageData::fromFile(const ZuString& path)
{
    void* memory = mp_alloc(sizeof(ZuImageData));
    if (!memory)
        return nullptr;
    auto* data = new (memory) ZuImageData;
    data->decodeFile(path);
    data->initFrames();
    return data;
}

void ZuImageData::destroy(ZuImageData* data)
{
    if (!data)
        return;
    data->~ZuImageData();
    mp_free(data);
}

void ZuImageData::releaseBitmap()
{
    // Only reached while GDI+ runs: shut-down releases every bitmap before GDI+ ends.
    if (m_bitmap && zuGdiplusRunning())
        GdipDisposeImage(m_bitmap);
    m_bitmap = nullptr;
    // initFrames takes this block from the process heap, not from the pool, so it has to go back
    // with HeapFree.
    if (m_frameDelays)
        HeapFree(GetProcessHeap(), 0, m_frameDelays);
    m_frameDelays = nullptr;
    m_frameCount = 0;
    m_activeFrame = 0;
}

void ZuImageData::decodeBytes(const ZuByteArray& bytes)
{
    if (bytes.length() <= 0 || !zuGdiplusRunning())
        return;
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(bytes.length()));
    if (!block)
        return;
    // For a GMEM_FIXED block the handle is itself the address, so the bytes are copied in without
    // GlobalLock.
    memcpy(reinterpret_cast<void*>(block), bytes.data(), static_cast<size_t>(bytes.length()));
    IStream* stream = nullptr;
    // The stream owns the block and frees it when it is released (the bitmap keeps its own reference).
    if (CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK || !stream)
    {
        // No stream took ownership of the block, so it is freed here.
        GlobalFree(block);
        return;
    }
    GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromStream(stream, &bitmap) == Ok)
        m_bitmap = bitmap;
    else if (bitmap)
        GdipDisposeImage(bitmap);
    stream->Release();
}

void ZuImageData::decodeFile(const ZuString& path)
{
    if (path.isEmpty() || !zuGdiplusRunning())
        return;
    GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromFile(path.data(), &bitmap) != Ok || !bitmap)
        return;
    UINT width = 0;
    UINT height = 0;
    GdipGetImageWidth(bitmap, &width);
    GdipGetImageHeight(bitmap, &height);
    if (width == 0 || height == 0)
    {
        GdipDisposeImage(bitmap);
        return;
    }
    m_bitmap = bitmap;
}

void ZuImageData::initFrames()
{
    if (!m_bitmap)
    {
        if (m_frameDelays)
            HeapFree(GetProcessHeap(), 0, m_frameDelays);
        m_frameDelays = nullptr;
        m_frameCount = 0;
        m_activeFrame = 0;
        return;
    }
    // Each early return from here on keeps the bitmap. Up to the frame count query the count stays
    // 0, and activeFrameDelay and setActiveFrame then treat the picture as a still one.
    UINT dimensions = 0;
    if (GdipImageGetFrameDimensionsCount(m_bitmap, &dimensions) != Ok || dimensions == 0)
        return;
    GUID* ids = static_cast<GUID*>(HeapAlloc(GetProcessHeap(), 0, sizeof(GUID) * dimensions));
    if (!ids)
        return;
    const GpStatus status = GdipImageGetFrameDimensionsList(m_bitmap, ids, dimensions);
    if (status != Ok)
    {
        ZuDebugStream(0) << "ZuImage::initFrames" << static_cast<int>(status);
        HeapFree(GetProcessHeap(), 0, ids);
        return;
    }
    UINT frames = 0;
    GdipImageGetFrameCount(m_bitmap, &ids[0], &frames);
    HeapFree(GetProcessHeap(), 0, ids);
    m_frameCount = static_cast<int>(frames);
    m_activeFrame = 0;
    if (m_frameCount < 2)
        return;
    // A property item has variable size: the header is followed in the same block by the values it
    // points to. The size must therefore be asked for first, and one HeapFree later releases
    // header and values together.
    UINT size = 0;
    if (GdipGetPropertyItemSize(m_bitmap, kFrameDelayTag, &size) != Ok || size == 0)
        return;
    auto* item = static_cast<PropertyItem*>(HeapAlloc(GetProcessHeap(), 0, size));
    if (!item)
        return;
    if (GdipGetPropertyItem(m_bitmap, kFrameDelayTag, size, item) != Ok)
    {
        HeapFree(GetProcessHeap(), 0, item);
        return;
    }
    m_frameDelays = item;
}

// ---- ZuImage --------------------------------------------------------------------------------------

ZuImage::ZuImage(ZuImageData* data) : m_data(data)
{
    if (m_data)
        ++m_data->m_refCount;
}

ZuImage::ZuImage(const ZuImage& other) : ZuImage(other.m_data) {}

ZuImage& ZuImage::operator=(const ZuImage& other)
{
    // The new reference is counted before the old one is dropped. On self-assignment with a count
    // of 1 it goes 1, 2, 1; in the other order it would reach 0 and destroy the data being
    // assigned.
    if (other.m_data)
        ++other.m_data->m_refCount;
    ZuImageData* old = m_data;
    m_data = other.m_data;
    ZuImageCache::release(old);
    return *this;
}

ZuImage::~ZuImage()
{
    ZuImageCache::release(m_data);
}

ZuImage ZuImage::load(const ZuUrl& url)
{
    zuEnsureThemeTable();
    ZuImageCache* cache = ZuImageCache::instance();
    if (!cache)
        return ZuImage();
    const ZuString key = url.toString();
    // A find() alone would not do: it gives a null image both for an absent key and for an entry
    // whose bytes did not decode. Asking contains() first keeps the second case from being read
    // again.
    if (cache->contains(key))
        return cache->find(key);
    // Without GDI+ nothing can be decoded; such a load is not remembered, so it works once GDI+ runs.
    if (!zuGdiplusRunning())
        return ZuImage();
    const ZuResourceLib* lib = ZuResourceLib::instance();
    const ZuByteArray bytes = lib ? lib->read(url) : ZuByteArray();
    // Unlike bytes that fail to decode, an empty read leaves no entry, so the next load of this
    // URL asks the library again.
    if (bytes.length() == 0)
        return ZuImage();
    return cache->take(key, bytes);
}

bool ZuImage::isNull() const
{
    // True for an empty handle, for data that never decoded and for data whose bitmap went at GDI+
    // shut-down.
    return !m_data || !m_data->m_bitmap;
}

ZuIntSize ZuImage::size() const
{
    if (isNull())
        return ZuIntSize(0, 0);
    UINT width = 0;
    UINT height = 0;
    GdipGetImageWidth(m_data->m_bitmap, &width);
    GdipGetImageHeight(m_data->m_bitmap, &height);
    return ZuIntSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
}

bool ZuImage::isClearIn(const ZuIntRect& rect) const
{
    const ZuIntSize s = size();
    // The edges are inclusive: in an image 16 pixels wide, right may be 15 at most. An inverted
    // rect gives false instead of passing as clear for having no pixels.
    if (isNull() || rect.left < 0 || rect.top < 0 || rect.right >= s.width || rect.bottom >= s.height ||
        rect.right < rect.left || rect.bottom < rect.top)
        return false;
    for (int y = rect.top; y <= rect.bottom; ++y)
        for (int x = rect.left; x <= rect.right; ++x)
        {
            // Alpha is the top byte, so 0x00FFFFFF counts as clear and 0x01000000 does not. A
            // pixel that cannot be read counts as not clear.
            Gdiplus::ARGB argb = 0;
            if (GdipBitmapGetPixel(m_data->m_bitmap, x, y, &argb) != Gdiplus::Ok || (argb >> 24) != 0)
                return false;
        }
    return true;
}

Gdiplus::GpBitmap* ZuImage::bitmap() const
{
    return m_data ? m_data->m_bitmap : nullptr;
}

int ZuImage::frameCount() const
{
    return isNull() ? 0 : m_data->m_frameCount;
}

int ZuImage::activeFrame() const
{
    return isNull() ? 0 : m_data->m_activeFrame;
}

int ZuImage::activeFrameDelay() const
{
    if (isNull() || m_data->m_frameCount < 2 || !m_data->m_frameDelays)
        return 0;
    const PropertyItem* item = m_data->m_frameDelays;
    const int index = m_data->m_activeFrame;
    // The length is in bytes: frame index 2 needs at least 12. A delay table too short for the
    // active frame gives 0.
    if (item->length < static_cast<ULONG>((index + 1) * sizeof(uint32_t)) || !item->value)
        return 0;
    // GDI+ stores delays in hundredths of a second, so a stored 12 becomes 120 ms.
    return static_cast<int>(static_cast<const uint32_t*>(item->value)[index] * 10);
}

void ZuImage::setActiveFrame(int index)
{
    if (isNull() || m_data->m_frameCount < 2)
        return;
    // The remainder keeps the sign of index: with 4 frames, 5 gives 1, while -1 gives -1 and is
    // raised to 3.
    int frame = index % m_data->m_frameCount;
    if (frame < 0)
        frame += m_data->m_frameCount;
    // The frame belongs to the shared data, so every handle to this picture changes with it.
    m_data->m_activeFrame = frame;
    const GpStatus status = GdipImageSelectActiveFrame(m_data->m_bitmap, &kFrameDimensionTime, frame);
    if (status != Ok)
        ZuDebugStream(0) << "ZuImage::setActiveFrame" << static_cast<int>(status);
}
