// The uninstaller's progress window, shown by the copy while the install folder is deleted: the bar creeps
// by 0.01 every 300 ms and follows the cleaner's notices without ever moving back; at MSG_UNINSTALL_FINISH it
// fills up and gives way to OK, and the picture and text show the outcome: the done picture only when the
// client is gone, else the failure picture with what was left and where. OK and the close button stay disabled (and the
// system close is refused) until then. A skinned frame window of 538 x 342; GUI thread; the UI bridge owns it.
#pragma once

#include "zuframewindow.h"

class ZuEvent;
class ZuGraphicsPixmapItem;
class ZuGraphicsSimpleTextItem;
class ZuProgressBar;
class ZuPushButton;
class ZuRttiObject;
class ZuTimer;

class UninstMainWindow : public ZuFrameWindow
{
    ZU_DECLARE_CLASS(UninstMainWindow)

public:
    explicit UninstMainWindow(ZuTreeObject* owner = nullptr);
    ~UninstMainWindow() override;

    // Null before the first show and once the window is closed.
    HWND__* nativeHandle() const { return ZuFrameWindow::nativeHandle(); }
    double value() const;
    bool finished() const { return m_finished; }
    // The outcome shown at the end (the wParam of MSG_UNINSTALL_FINISH) and its text (empty when all went).
    int outcome() const { return m_outcome; }
    ZuGraphicsSimpleTextItem* outcomeText() const { return m_outcomeText; }
    ZuPushButton* okButton() const { return m_okButton; }
    ZuPushButton* closeButton() const { return m_closeButton; }
    ZuProgressBar* progressBar() const { return m_progressBar; }

    void onCloseClicked(ZuRttiObject*, ZuEvent*);
    void onWindowMessage(ZuRttiObject*, ZuEvent* event);
    void onSysCommand(ZuRttiObject*, ZuEvent* event);
    void onResize(ZuRttiObject*, ZuEvent* event);
    void onProgressTick();

private:
    void build();

    ZuTimer* m_timer = nullptr;
    ZuPushButton* m_closeButton = nullptr;
    ZuPushButton* m_okButton = nullptr;
    ZuProgressBar* m_progressBar = nullptr;
    ZuGraphicsPixmapItem* m_background = nullptr;
    ZuGraphicsPixmapItem* m_picture = nullptr;
    ZuGraphicsSimpleTextItem* m_outcomeText = nullptr;
    bool m_finished = false;
    int m_outcome = 0;
};
