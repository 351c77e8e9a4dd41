// A test program's CEF stand-in, started once for all its tests in single-process mode with windowless pages, and
// shut down after the last. Include it from one file of the program: it registers itself with GoogleTest.
#pragma once

#include "include/cef_app.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace cefsingleprocessenv
{
class CefEnv : public ::testing::Environment
{
public:
    void SetUp() override
    {
        CefSettings settings;
        settings.single_process = 1;
        settings.windowless_rendering_enabled = 1;
        ASSERT_TRUE(CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, nullptr, nullptr));
    }
    void TearDown() override { CefShutdown(); }
};
inline const auto* g_env = ::testing::AddGlobalTestEnvironment(new CefEnv);
} // namespace cefsingleprocessenv
