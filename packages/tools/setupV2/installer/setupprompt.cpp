#include "setupprompt.h"

#include "setupwindowkit.h"
#include "zumouseevents.h"
#include "zuwidgetevents.h"

ZU_IMPLEMENT_CLASS(SetupPrompt, ZuWidgetItem, 0)

// ---- prompt ------------------------------------------------------------------------------------------

SetupPrompt::SetupPrompt(ZuGraphicsItem* popupLayer) : ZuWidgetItem(popupLayer)
{
    setName(ZuString("prompt"));
    setVisible(false);
    // The cover takes every click beneath the panel; dragging it drags the window.
    setCaptionMode(1);
    if (popupLayer)
        anchors()->setFill(popupLayer);
    m_panel = new ZuGraphicsItem(this);
    m_panel->setSize(340, 200);
    m_panel->anchors()->setCenterIn(this);

    m_title = setupkit::text(m_panel, ZuString(), 12, ZuColor(255, 255, 255));
    setupkit::anchorTopLeft(m_title, m_panel, 12, 8);
    m_close = new ZuPushButton(m_panel);
    m_close->setSize(30, 30);
    setupkit::anchorTopRight(m_close, m_panel);
    m_message = setupkit::text(m_panel, ZuString(), 14, ZuColor(0, 0, 0));
    m_message->anchors()->setHorizontalCenter(ZuAnchorLine(m_panel, ZuAnchors::AnchorHCenter));
    m_message->anchors()->setTop(ZuAnchorLine(m_panel, ZuAnchors::AnchorTop));
    m_message->anchors()->setTopMargin(64);

    m_cancel = new ZuPushButton(m_panel);
    m_cancel->useTextOnly();
    m_cancel->setSize(90, 30);
    m_cancel->anchors()->setRight(ZuAnchorLine(m_panel, ZuAnchors::AnchorRight));
    m_cancel->anchors()->setBottom(ZuAnchorLine(m_panel, ZuAnchors::AnchorBottom));
    m_cancel->anchors()->setBottomMargin(40);
    m_ok = new ZuPushButton(m_panel);
    m_ok->useTextOnly();
    m_ok->setSize(90, 30);
    m_ok->anchors()->setRight(ZuAnchorLine(m_cancel, ZuAnchors::AnchorLeft));
    m_ok->anchors()->setVerticalCenter(ZuAnchorLine(m_cancel, ZuAnchors::AnchorVCenter));

    m_ok->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), this, &SetupPrompt::onOk);
    m_cancel->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), this, &SetupPrompt::onCancel);
    m_close->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), this, &SetupPrompt::onClose);
}

void SetupPrompt::setMessage(const ZuString& text)
{
    m_message->setText(text);
}

void SetupPrompt::popup()
{
    m_open = true;
    setVisible(true);
}

void SetupPrompt::finish(int32_t result)
{
    if (!m_open)
        return;
    m_open = false;
    setVisible(false);
    ZuMessageBoxEvent event;
    event.setResultButton(result);
    sendEventToSelf(&event);
    // The handler may have opened another prompt; this one goes once the current event is over.
    deleteLater();
}
