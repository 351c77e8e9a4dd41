// The uninstaller's first window: asks whether to uninstall (mode 0) and, when the check finds the client
// running, shows the retry notice (mode 1). OK hides it and starts the check; Cancel, the close button or the
// system close end the uninstaller without changes; MSG_UNINSTALL_RETRY shows it again in mode 1 and
// MSG_CLOSE_PROMPT closes it. Mode 2 is the busy notice: another setup program is at work, so nothing can be
// done now; its only button, OK, closes it as the close button does. A skinned frame window of 356 x 216; GUI
// thread; the UI bridge owns it.
#pragma once

#include "zuframewindow.h"

class IUninstallControl;
class ZuEvent;
class ZuGraphicsPixmapItem;
class ZuPushButton;
class ZuRttiObject;

class UninstPromptWindow : public ZuFrameWindow
{
    ZU_DECLARE_CLASS(UninstPromptWindow)

public:
    explicit UninstPromptWindow(ZuTreeObject* owner = nullptr);
    ~UninstPromptWindow() override;

    void setControl(IUninstallControl* control) { m_control = control; }
    void setMode(int mode);
    int mode() const { return m_mode; }
    // Null before the first show and once the window is closed.
    HWND__* nativeHandle() const { return ZuFrameWindow::nativeHandle(); }

    ZuPushButton* okButton() const { return m_okButton; }
    ZuGraphicsPixmapItem* confirmGroup() const { return m_confirmGroup; }
    ZuGraphicsPixmapItem* retryGroup() const { return m_retryGroup; }
    ZuGraphicsPixmapItem* busyGroup() const { return m_busyGroup; }

    void onOkClicked(ZuRttiObject*, ZuEvent*);
    void onMinimizeClicked(ZuRttiObject*, ZuEvent*);
    void onCloseClicked(ZuRttiObject*, ZuEvent*);
    void onWindowMessage(ZuRttiObject*, ZuEvent* event);
    void onResize(ZuRttiObject*, ZuEvent* event);

private:
    void build();

    IUninstallControl* m_control = nullptr;
    ZuPushButton* m_okButton = nullptr;
    ZuPushButton* m_cancelButton = nullptr;
    ZuGraphicsItem* m_content = nullptr;
    int m_mode = 0;
    ZuGraphicsPixmapItem* m_confirmGroup = nullptr;
    ZuGraphicsPixmapItem* m_retryGroup = nullptr;
    ZuGraphicsPixmapItem* m_busyGroup = nullptr;
};
