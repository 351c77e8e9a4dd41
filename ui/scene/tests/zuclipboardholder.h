#ifndef ZUCLIPBOARDHOLDER_H
#define ZUCLIPBOARDHOLDER_H

// Another program holding the clipboard open, for the tests of what the framework does while it waits for it: a
// thread of this program (the clipboard belongs to whichever thread opened it) that keeps it until it is told to
// let go or the case ends.
#include "talvotest/wait.h"

#include <windows.h>

#include <thread>

class ClipboardHolder
{
public:
    ClipboardHolder()
    {
        m_thread = std::thread([this] {
            if (OpenClipboard(nullptr))
            {
                SetEvent(m_held);
                WaitForSingleObject(m_release, talvotest::safetyNetMs());
                CloseClipboard();
            }
        });
        m_holding = WaitForSingleObject(m_held, talvotest::safetyNetMs()) == WAIT_OBJECT_0;
    }
    ~ClipboardHolder()
    {
        letGo();
        m_thread.join();
        CloseHandle(m_held);
        CloseHandle(m_release);
    }
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;
    bool holding() const { return m_holding; }
    void letGo() { SetEvent(m_release); }

private:
    HANDLE m_held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE m_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread m_thread;
    bool m_holding = false;
};

#endif // ZUCLIPBOARDHOLDER_H
