// The wizard's in-window prompt: a panel over the whole window (nothing beneath takes input while it is up)
// with a message, an OK and a cancel button and a close button. The button that ends it is reported as a
// ZuMessageBoxEvent sent to the prompt itself (connect through eventSignals), after which the prompt removes
// itself. It stands in for the framework's message box until that widget is part of the build, with the same
// event, so the wizard's handlers do not change. GUI thread.
#pragma once

#include "zuwidgetitem.h"
#include "zusignalreceiver.h"

class ZuGraphicsSimpleTextItem;
class ZuPushButton;
class ZuRttiObject;

class SetupPrompt : public ZuWidgetItem, public ZuSignalReceiver
{
    ZU_DECLARE_CLASS(SetupPrompt)

public:
    enum Result : int32_t
    {
        ResultClose = 0,
        ResultOk = 1,
        ResultCancel = 2
    };

    /// A prompt on the window item's pop-up layer (skinned by the caller).
    explicit SetupPrompt(ZuGraphicsItem* popupLayer = nullptr);

    ZuGraphicsItem* panel() const { return m_panel; }
    ZuGraphicsSimpleTextItem* title() const { return m_title; }
    ZuGraphicsSimpleTextItem* message() const { return m_message; }
    ZuPushButton* okButton() const { return m_ok; }
    ZuPushButton* cancelButton() const { return m_cancel; }
    ZuPushButton* closeButton() const { return m_close; }
    void setMessage(const ZuString& text);

    /// Shows the prompt; it stays until one of its buttons ends it.
    void popup();
    bool isOpen() const { return m_open; }

    void onOk(ZuRttiObject*, ZuEvent*) { finish(ResultOk); }
    void onCancel(ZuRttiObject*, ZuEvent*) { finish(ResultCancel); }
    void onClose(ZuRttiObject*, ZuEvent*) { finish(ResultClose); }

private:
    void finish(int32_t result);

    ZuGraphicsItem* m_panel = nullptr;
    ZuGraphicsSimpleTextItem* m_title = nullptr;
    ZuGraphicsSimpleTextItem* m_message = nullptr;
    ZuPushButton* m_ok = nullptr;
    ZuPushButton* m_cancel = nullptr;
    ZuPushButton* m_close = nullptr;
    bool m_open = false;
};
