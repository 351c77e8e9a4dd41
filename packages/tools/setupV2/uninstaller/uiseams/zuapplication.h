// Stand-in for the UI framework's application object until the framework is part of the build: the message
// loop of the GUI thread, which runs while windows are open. One per process, on the GUI thread.
#pragma once

class ZuApplication
{
public:
    ZuApplication();
    ~ZuApplication();
    ZuApplication(const ZuApplication&) = delete;
    ZuApplication& operator=(const ZuApplication&) = delete;

    static ZuApplication* instance();

    // Runs the message loop until the last window has closed and answers its exit code; with no window
    // open, answers 0 at once.
    int exec();
    // Ends the loop (posts the quit message).
    void quit();

    // Windows report their native life here.
    void windowOpened();
    void windowClosed();
    int windowCount() const { return m_windows; }

private:
    int m_windows = 0;
};
