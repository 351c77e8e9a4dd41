// Window messages the uninstaller's workers post to its windows (never sent).
#pragma once

#include <windows.h>

// To the prompt: the client runs; switch to retry mode and show again. wParam 0, lParam 0.
constexpr UINT MSG_UNINSTALL_RETRY = WM_USER + 200;
// To the progress window: lParam is a heap double (count / total) that the window frees.
constexpr UINT MSG_UNINSTALL_PROGRESS = WM_USER + 201;
// To the prompt: the check has passed; close.
constexpr UINT MSG_CLOSE_PROMPT = WM_USER + 202;
// To the progress window: the deletion and the clean-up are finished. wParam is the outcome, as the exit code
// gives it (UninstallRemoved, UninstallRefusedFolder or UninstallLeftFiles); lParam is null or a heap
// std::wstring that tells what was left and where, which the window shows and frees.
constexpr UINT MSG_UNINSTALL_FINISH = WM_USER + 203;
// To the prompt: the self-copy could not be made or started; show the failure notice (wParam 0) or, when
// another uninstaller kept the copies folder, the busy notice (wParam 1). lParam 0.
constexpr UINT MSG_UNINSTALL_COPY_FAILED = WM_USER + 204;

// The outcomes the progress window shows at the end.
constexpr WPARAM UninstallRemoved = 0;
constexpr WPARAM UninstallRefusedFolder = 1;
constexpr WPARAM UninstallLeftFiles = 2;
