#include "zumodulepath.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace
{

std::atomic<ZuString*> g_applicationFilePath{nullptr};
std::atomic<bool> g_applicationFilePathGone{false};
const ZuString g_nullPath;

void destroyApplicationFilePath()
{
    g_applicationFilePathGone.store(true);
    delete g_applicationFilePath.exchange(nullptr);
}

} // namespace

ZuString zuModuleFileName(HMODULE module)
{
    wchar_t buffer[260];
    DWORD n = GetModuleFileNameW(module, buffer, 260);
    if (n == 0)
        return ZuString();
    if (n < 260)
        return ZuString(buffer, static_cast<int>(n));
    // The path did not fit (it was cut to the buffer): read it again into a buffer large enough.
    for (DWORD size = 520; size <= 65536; size *= 2)
    {
        std::unique_ptr<wchar_t[]> heap(new wchar_t[size]);
        n = GetModuleFileNameW(module, heap.get(), size);
        if (n == 0)
            return ZuString();
        if (n < size)
            return ZuString(heap.get(), static_cast<int>(n));
    }
    return ZuString();
}

const ZuString& zuApplicationFilePath()
{
    if (ZuString* path = g_applicationFilePath.load(std::memory_order_acquire))
        return *path;
    if (g_applicationFilePathGone.load())
        return g_nullPath;
    auto* fresh = new ZuString(zuModuleFileName(nullptr));
    ZuString* expected = nullptr;
    if (!g_applicationFilePath.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel))
    {
        delete fresh; // another thread published first
        return *expected;
    }
    std::atexit(destroyApplicationFilePath);
    return *fresh;
}

ZuString zuApplicationDirPath()
{
    return zuDirectoryPart(zuApplicationFilePath());
}

ZuString zuDirectoryPart(const ZuString& path)
{
    const int slash = path.lastIndexOf(L'/');
    const int backslash = path.lastIndexOf(L'\\');
    const int cut = slash > backslash ? slash : backslash;
    return cut < 0 ? path : path.left(cut);
}
