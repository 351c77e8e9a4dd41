// Window messages the uninstaller's workers post to its windows (never sent).
#pragma once

#include <windows.h>

// To the prompt: the client runs; switch to retry mode and show again. wParam 0, lParam 0.
constexpr UINT MSG_UNINSTALL_RETRY = WM_USER + 200;
// To the progress window: lParam is a heap double (count / total) that the window frees.
constexpr UINT MSG_UNINSTALL_PROGRESS = WM_USER + 201;
// To the prompt: the check has passed; close.
constexpr UINT MSG_CLOSE_PROMPT = WM_USER + 202;
// To the progress window: the deletion and the clean-up are finished.
constexpr UINT MSG_UNINSTALL_FINISH = WM_USER + 203;
