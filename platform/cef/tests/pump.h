// The stand-in's tests drive the UI thread themselves: its messages are dispatched until what the test waits
// for has happened. The wait ends at the shared safety net and then fails the test, naming what it waited for
// and handing on the stand-in's journal (what the browsers did so far), so a hang can be read instead of
// running into the test's time limit without a word. Like the stand-in's own message loop, it sleeps until a
// message comes: a task that never wakes the UI thread shows as a hang here too, and is named as such.
#pragma once

#include "include/cef_testing.h"

#include <gtest/gtest.h>
#include <talvotest/wait.h>
#include <windows.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

// The stand-in keeps its journal in the process for these tests: they read it, and a hang hands it on.
inline const bool g_journalKept = (CefTestKeepJournal(), true);

inline ::testing::AssertionResult pumpUntil(const std::function<bool()>& done, const char* what)
{
    const ULONGLONG start = GetTickCount64();
    const ULONGLONG limit = talvotest::safetyNetMs();
    while (!done())
    {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            continue;
        }
        const ULONGLONG spent = GetTickCount64() - start;
        if (spent >= limit)
        {
            std::ostringstream why;
            why << "still waiting for " << what << " after the safety net of " << limit << " ms";
            if (done())
                why << " (it had happened, but no message woke the UI thread)";
            const std::vector<std::string> journal = CefTestJournal();
            why << "; the stand-in's journal, last lines:";
            for (size_t i = journal.size() > 60 ? journal.size() - 60 : 0; i < journal.size(); ++i)
                why << "\n  " << journal[i];
            return ::testing::AssertionFailure() << why.str();
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, (DWORD)(limit - spent), QS_ALLINPUT);
    }
    return ::testing::AssertionSuccess();
}
