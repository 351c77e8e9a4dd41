#ifndef ZUPAINTFIXTURE_H
#define ZUPAINTFIXTURE_H

// Shared by the painting tests: GDI+ started for the whole test program, pixel access and fixture paths.

#include "zubackingstore.h"
#include "zugdiplus.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

namespace zutest
{
/// Starts GDI+ before the first test and shuts it down after the last.
class GdiplusEnvironment : public testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(zuGdiplusStartup()); }
    void TearDown() override { zuGdiplusShutdown(); }
};

inline testing::Environment* const g_gdiplus = testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

/// A fixture file's URL text ("Z:" + the unix path, as Wine maps the host's root).
inline std::string fixture(const char* name)
{
    return std::string("Z:") + ZU_TEST_SOURCE_DIR + "/" + name;
}

/// The premultiplied ARGB pixel at (x, y), counted from the top.
inline uint32_t pixel(const ZuBackingStore& store, int x, int y)
{
    GdiFlush();
    const ZuIntSize size = store.size();
    return store.pixels()[(size.height - 1 - y) * size.width + x];
}

inline int alphaOf(uint32_t argb)
{
    return static_cast<int>(argb >> 24);
}

/// A backing store of the given size, begun (transparent) and ready to draw.
struct Canvas
{
    Canvas(int width, int height)
    {
        store.resize(width, height);
        store.begin();
    }
    ~Canvas() { store.end(); }
    uint32_t at(int x, int y) const { return pixel(store, x, y); }

    ZuBackingStore store;
};
} // namespace zutest

#endif // ZUPAINTFIXTURE_H
