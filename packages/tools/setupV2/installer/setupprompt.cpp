#include "setupprompt.h"

#include "setupwindowkit.h"
#include "zukeyevents.h"
#include "zumouseevents.h"
#include "zutextdocument.h"
#include "zuwidgetevents.h"

ZU_IMPLEMENT_CLASS(SetupPrompt, ZuWidgetItem, 0)
ZU_IMPLEMENT_CLASS(SetupPathField, ZuWidgetItem, 0)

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

// ---- path field --------------------------------------------------------------------------------------

SetupPathField::SetupPathField(ZuGraphicsItem* parent) : ZuWidgetItem(parent)
{
    setName(ZuString("pathField"));
    setFocusPolicy(2);
    setItemFlags(ItemClipsChildren, true);
    background()->setMargins(ZuIntRect(3, 3, 3, 3));
    background()->setStateImage(0, ZuUrl("zugui:edit_normal.png"));
    background()->setStateImage(1, ZuUrl("zugui:edit_hover.png"));
    background()->setStateImage(3, ZuUrl("zugui:edit_focus.png"));
    background()->setStateImage(4, ZuUrl("zugui:edit_disable.png"));
    m_document = new ZuTextDocument();
    m_text = new ZuGraphicsSimpleTextItem(this);
    m_text->anchors()->setLeft(ZuAnchorLine(this, ZuAnchors::AnchorLeft));
    m_text->anchors()->setLeftMargin(m_inset);
    m_text->anchors()->setVerticalCenter(ZuAnchorLine(this, ZuAnchors::AnchorVCenter));
    eventSignals()->connect(ZuCharEvent::staticRttiClass(), this, &SetupPathField::onChar);
}

SetupPathField::~SetupPathField()
{
    delete m_document;
}

ZuString SetupPathField::text() const
{
    return m_document->text();
}

void SetupPathField::setFont(const ZuFont& font)
{
    m_text->setFont(font);
    m_text->setText(text());
}

void SetupPathField::insertText(const ZuString& value)
{
    for (int i = 0; i < value.length(); ++i)
        if (m_document->appendChar(value.data()[i]))
            report(ZuTextEditEvent::Inserted, value.data()[i]);
    m_text->setText(text());
}

void SetupPathField::setText(const ZuString& value)
{
    while (m_document->length() > 0)
    {
        const wchar_t last = m_document->charAt(m_document->length() - 1);
        if (m_document->removeCharBefore(m_document->length()) == 0)
            break;
        report(ZuTextEditEvent::Removed, last);
    }
    insertText(value);
}

void SetupPathField::report(int32_t kind, wchar_t unit)
{
    ZuTextEditEvent event;
    event.setChangeKind(kind);
    event.setCodeUnit(static_cast<uint16_t>(unit));
    sendEventToSelf(&event);
}

void SetupPathField::onChar(ZuRttiObject*, ZuEvent* e)
{
    auto* event = zuCast<ZuCharEvent>(e);
    if (!event || !isEnabled())
        return;
    const int32_t c = event->character();
    event->accept();
    if (c == 1) // Ctrl+A
    {
        m_allSelected = true;
        return;
    }
    if (c == 8) // Backspace
    {
        if (m_allSelected)
            setText(ZuString());
        else if (m_document->length() > 0)
        {
            const wchar_t last = m_document->charAt(m_document->length() - 1);
            if (m_document->removeCharBefore(m_document->length()) > 0)
                report(ZuTextEditEvent::Removed, last);
            m_text->setText(text());
        }
        m_allSelected = false;
        return;
    }
    if (c < 32 || c > 0xFFFF)
        return;
    if (m_allSelected)
        setText(ZuString());
    m_allSelected = false;
    const wchar_t unit = static_cast<wchar_t>(c);
    insertText(ZuString(&unit, 1));
}

void SetupPathField::setTextInset(double inset)
{
    m_inset = inset;
    m_text->anchors()->setLeftMargin(inset);
}
