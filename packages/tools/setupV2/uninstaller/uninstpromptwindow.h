// The uninstaller's first window: asks whether to uninstall (Confirm) and, when the check finds the client
// running, shows the retry notice (Retry). OK hides it and starts the check; Cancel, the close button or the
// system close end the uninstaller without changes; MSG_UNINSTALL_RETRY shows it again in Retry and
// MSG_CLOSE_PROMPT closes it. The notices only tell, and their only button, OK, closes them as the close
// button does: Busy (another setup program is at work, so nothing can be done now) and CopyFailed (the
// uninstaller's copy could not be made or started; MSG_UNINSTALL_COPY_FAILED shows it). A skinned frame
// window of 356 x 216; GUI thread; the UI bridge owns it.
#pragma once

#include "zuframewindow.h"

class IUninstallControl;
class ZuEvent;
class ZuGraphicsPixmapItem;
class ZuPushButton;
class ZuRttiObject;

enum class PromptMode : int
{
    Confirm,   // "uninstall Talvo?" with OK and Cancel
    Retry,     // the client runs: Retry and Cancel
    Busy,      // another setup program is at work: OK only
    CopyFailed // the uninstaller's copy could not be made or started: OK only
};

class UninstPromptWindow : public ZuFrameWindow
{
    ZU_DECLARE_CLASS(UninstPromptWindow)

public:
    explicit UninstPromptWindow(ZuTreeObject* owner = nullptr);
    ~UninstPromptWindow() override;

    void setControl(IUninstallControl* control) { m_control = control; }
    void setMode(PromptMode mode);
    PromptMode mode() const { return m_mode; }
    // Null before the first show and once the window is closed.
    HWND__* nativeHandle() const { return ZuFrameWindow::nativeHandle(); }

    ZuPushButton* okButton() const { return m_okButton; }
    ZuGraphicsPixmapItem* confirmGroup() const { return m_confirmGroup; }
    ZuGraphicsPixmapItem* retryGroup() const { return m_retryGroup; }
    ZuGraphicsPixmapItem* busyGroup() const { return m_busyGroup; }
    ZuGraphicsPixmapItem* copyFailedGroup() const { return m_copyFailedGroup; }
    ZuPushButton* cancelButton() const { return m_cancelButton; }

    void onOkClicked(ZuRttiObject*, ZuEvent*);
    void onMinimizeClicked(ZuRttiObject*, ZuEvent*);
    void onCloseClicked(ZuRttiObject*, ZuEvent*);
    void onWindowMessage(ZuRttiObject*, ZuEvent* event);
    void onResize(ZuRttiObject*, ZuEvent* event);

private:
    void build();
    // Busy and CopyFailed: a notice with OK only.
    bool isNotice() const;

    IUninstallControl* m_control = nullptr;
    ZuPushButton* m_okButton = nullptr;
    ZuPushButton* m_cancelButton = nullptr;
    ZuGraphicsItem* m_content = nullptr;
    PromptMode m_mode = PromptMode::Confirm;
    ZuGraphicsPixmapItem* m_confirmGroup = nullptr;
    ZuGraphicsPixmapItem* m_retryGroup = nullptr;
    ZuGraphicsPixmapItem* m_busyGroup = nullptr;
    ZuGraphicsPixmapItem* m_copyFailedGroup = nullptr;
};
