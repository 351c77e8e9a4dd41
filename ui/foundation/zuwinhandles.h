#ifndef ZUWINHANDLES_H
#define ZUWINHANDLES_H

// The native handles and message parameters that public framework classes take and hand out, named without
// the platform headers, so items, widgets and the programs built on them see only the framework's headers.
// Each name stands for the very type the platform headers define (a window handle is a pointer to the
// platform's HWND__, and so on): sources that include the platform headers pass and compare them with no
// cast. zuwinhandles.cpp checks that every one of them agrees with the platform's own.

#include <cstdint>

struct HWND__;
struct HDC__;
struct HBITMAP__;
struct HINSTANCE__;
struct tagMSG;
struct _RTL_CRITICAL_SECTION;

using ZuWindowHandle = HWND__*;         // HWND
using ZuDeviceContext = HDC__*;         // HDC
using ZuBitmapHandle = HBITMAP__*;      // HBITMAP
using ZuGdiObjectHandle = void*;        // HGDIOBJ
using ZuModuleHandle = HINSTANCE__*;    // HINSTANCE and HMODULE
using ZuKernelHandle = void*;           // HANDLE
using ZuNativeMessage = tagMSG;         // MSG
using ZuCriticalSection = _RTL_CRITICAL_SECTION; // CRITICAL_SECTION
using ZuThreadId = unsigned long;       // DWORD
using ZuMessageId = unsigned int;       // UINT
using ZuWParam = uintptr_t;             // WPARAM
#ifdef _WIN64
using ZuLParam = long long;             // LPARAM and LRESULT
#else
using ZuLParam = long;
#endif
using ZuLResult = ZuLParam;

#endif // ZUWINHANDLES_H
