// Stand-in for the CEF application object's start-up, loop and shutdown (see README.md).
#pragma once

class CefTalvoApp
{
public:
    // 0 in the browser process.
    static int initCefEnv();
    // The main thread's message loop, until a quit timer ends it.
    static void runMessageLoop();
    static void unInitCefEnv();
};
