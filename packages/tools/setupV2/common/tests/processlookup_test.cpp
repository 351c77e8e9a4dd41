// The programs of processes and their windows.
#include "processlookup.h"

#include <gtest/gtest.h>

TEST(ProcessLookup, FindWindowByProcessMatchesTheClassExactly)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TalvoPathsTestFrame";
    ASSERT_TRUE(RegisterClassW(&windowClass));
    HWND window = CreateWindowExW(0, L"TalvoPathsTestFrame", L"t", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    ASSERT_TRUE(window);
    EXPECT_EQ(findWindowByProcess(GetCurrentProcessId(), L"TalvoPathsTestFrame"), window);
    EXPECT_EQ(findWindowByProcess(GetCurrentProcessId(), L"talvopathstestframe"), nullptr);
    EXPECT_EQ(findWindowByProcess(GetCurrentProcessId(), L"TalvoPathsTest"), nullptr);
    EXPECT_EQ(findWindowByProcess(GetCurrentProcessId() + 4, L"TalvoPathsTestFrame"), nullptr);
    DestroyWindow(window);
}
