#include "zuwinhandles.h"

#include <windows.h>

#include <type_traits>

// The framework's names must be the platform's types themselves, not look-alikes of the same size: callers
// mix the two freely (overriders of message filters, comparisons of window handles).
static_assert(std::is_same_v<ZuWindowHandle, HWND>);
static_assert(std::is_same_v<ZuDeviceContext, HDC>);
static_assert(std::is_same_v<ZuBitmapHandle, HBITMAP>);
static_assert(std::is_same_v<ZuGdiObjectHandle, HGDIOBJ>);
static_assert(std::is_same_v<ZuModuleHandle, HINSTANCE>);
static_assert(std::is_same_v<ZuModuleHandle, HMODULE>);
static_assert(std::is_same_v<ZuKernelHandle, HANDLE>);
static_assert(std::is_same_v<ZuNativeMessage, MSG>);
static_assert(std::is_same_v<ZuCriticalSection, CRITICAL_SECTION>);
static_assert(std::is_same_v<ZuThreadId, DWORD>);
static_assert(std::is_same_v<ZuMessageId, UINT>);
static_assert(std::is_same_v<ZuWParam, WPARAM>);
static_assert(std::is_same_v<ZuLParam, LPARAM>);
static_assert(std::is_same_v<ZuLResult, LRESULT>);
