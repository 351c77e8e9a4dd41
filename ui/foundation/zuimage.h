#ifndef ZUIMAGE_H
#define ZUIMAGE_H

// ZuImage: a shared handle to a decoded GDI+ bitmap, loaded from a resource URL.
//
//   ZuImage::load("zugui:shadow.png") -> key "dll:///theme/gui/shadow.png"
//       -> ZuImageCache: the entry for the key, or bytes from ZuResourceLib decoded once into a new entry
//
// Every decoded picture stays in the process-wide image cache under its composed URL, so all items that
// show the same picture share one bitmap. The count of a ZuImageData is the number of handles plus one
// for the cache entry. Animated images (GIF) keep their frame count and frame delays; setActiveFrame picks
// the frame that is drawn. Bytes that do not decode stay cached as an entry without a bitmap, so they are
// not read again. Nothing is decoded while GDI+ is not running (such a load gives a null image and is not
// cached), and GDI+ shut-down takes the bitmap from every image still held (it then reads as null).
//
// Owning thread: the GUI thread; the counts are not locked.

#include "zubytearray.h"
#include "zugeometry.h"
#include "zustring.h"
#include "zuurl.h"

#include <cstdint>

namespace Gdiplus
{
class GpBitmap;
struct PropertyItem;
} // namespace Gdiplus

class ZuImageData
{
public:
    /// Decodes bytes (a null bitmap when they do not decode), then reads the frames. Memory from the pool.
    static ZuImageData* fromBytes(const ZuByteArray& bytes);
    /// Decodes the file at path (a null bitmap when it fails or has no pixels), then reads the frames.
    static ZuImageData* fromFile(const ZuString& path);
    /// Runs the destructor and returns the memory to the pool.
    static void destroy(ZuImageData* data);

    virtual ~ZuImageData();

    int refCount() const { return m_refCount; }
    const ZuString& key() const { return m_key; }
    Gdiplus::GpBitmap* bitmap() const { return m_bitmap; }
    int frameCount() const { return m_frameCount; }
    int activeFrame() const { return m_activeFrame; }

private:
    friend class ZuImage;
    friend class ZuImageCache;

    ZuImageData();
    void decodeBytes(const ZuByteArray& bytes);
    void decodeFile(const ZuString& path);
    void initFrames();
    /// Deletes the bitmap and frees the delays (GDI+ shut-down; the data itself lives on).
    void releaseBitmap();

    int m_refCount = 0;
    ZuString m_key;
    Gdiplus::GpBitmap* m_bitmap = nullptr;
    Gdiplus::PropertyItem* m_frameDelays = nullptr;
    int m_frameCount = 0;
    int m_activeFrame = 0;
    // Every living image data, so that GDI+ shut-down can release the bitmaps that handles still hold.
    static ZuImageData* s_live;
    ZuImageData* m_prevLive = nullptr;
    ZuImageData* m_nextLive = nullptr;
};

class ZuImage
{
public:
    ZuImage() = default;
    ZuImage(const ZuImage& other);
    ZuImage& operator=(const ZuImage& other);
    ~ZuImage();

    /// The image named by the URL: shared from the cache, or read and decoded now; null when no bytes exist.
    static ZuImage load(const ZuUrl& url);

    bool isNull() const;
    ZuIntSize size() const;
    /// True when every pixel of rect (inclusive, in the active frame) is fully transparent; false for a null
    /// image or a rect that leaves the image.
    bool isClearIn(const ZuIntRect& rect) const;
    /// The bitmap to draw; test isNull first.
    Gdiplus::GpBitmap* bitmap() const;
    const ZuImageData* data() const { return m_data; }

    int frameCount() const;
    int activeFrame() const;
    /// Delay of the active frame in milliseconds; 0 with fewer than 2 frames or no delays.
    int activeFrameDelay() const;
    /// Selects frame index modulo the frame count; nothing with fewer than 2 frames.
    void setActiveFrame(int index);

private:
    friend class ZuImageCache;
    explicit ZuImage(ZuImageData* data);

    ZuImageData* m_data = nullptr;
};

#endif // ZUIMAGE_H
