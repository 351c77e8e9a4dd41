#ifndef ZUCURSOR_H
#define ZUCURSOR_H

// The mouse cursor, by shape number (0 arrow, 3 wait, 4 I-beam, 13 hand, ...; unknown numbers show the arrow;
// 24 and 25 have no system cursor). ZuCursorCache loads each system cursor once, remembers which one is
// current and keeps an override stack (a busy cursor during work, restored afterwards). Making a cursor
// current calls SetCursor only when the system shows another one. GUI thread.

#include "zumap.h"
#include "zurtti.h"
#include "zusharedvector.h"

#include <cstdint>

// One loaded system cursor, shared by every ZuCursor of its shape (reference counted, not a framework class).
struct ZuCursorData
{
    int32_t refCount = 1;
    int32_t shape = 0;
    void* handle = nullptr; // HCURSOR, shared (never destroyed)

    void addRef() { ++refCount; }
    void release();
};

class ZuCursor : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuCursor)

public:
    ZuCursor() = default;
    explicit ZuCursor(int32_t shape);
    ~ZuCursor() override;
    ZuCursor(const ZuCursor&) = delete;
    ZuCursor& operator=(const ZuCursor&) = delete;

    ZuCursorData* data() const { return m_data; }
    void* handle() const { return m_data ? m_data->handle : nullptr; }

    static void setCurrentShape(int32_t shape);
    static void pushOverride();
    static void popOverride();

private:
    ZuCursorData* m_data = nullptr;
};

class ZuCursorCache
{
public:
    static ZuCursorCache* instance();

    // The shape's data with one new reference (made on first use); null for 24 and 25.
    ZuCursorData* acquire(int32_t shape);
    void makeCurrent(ZuCursorData* data);
    ZuCursorData* current() const { return m_current; }
    int overrideDepth() const { return m_overrides.count(); }
    void pushOverride();
    void popOverride();

    // Where the cache reads and sets the system cursor; tests put recorders here. Null restores the system.
    struct System
    {
        void* (*getCursor)();
        void* (*setCursor)(void* cursor);
    };
    static void setSystem(const System* system);

private:
    template <class T> friend class ZuSingleton;
    ZuCursorCache();
    ~ZuCursorCache();

    ZuCursorData* m_current = nullptr;
    ZuCursorData* m_arrow = nullptr;
    ZuSharedMap<int32_t, ZuCursorData*> m_shapes;
    ZuSharedVector<ZuCursorData*> m_overrides;
};

#endif // ZUCURSOR_H
