#include "zucheckbox.h"

#include "zuwidgetevents.h"

ZU_IMPLEMENT_CLASS(ZuCheckBox, ZuPushButton, 'CBOX')
ZU_REGISTER_CLASS(ZuCheckBox)
ZU_IMPLEMENT_CLASS(ZuCheckBoxEventHandler, ZuWidgetEventHandler, 'CBER')

ZuCheckBox::ZuCheckBox(ZuGraphicsItem* parent) : ZuPushButton(parent)
{
    setItemFlags(ItemFocusable, false);
    background()->setVisible(false); // its state bits still choose the box image
    setEventHandler(new ZuCheckBoxEventHandler(this, background()));
    updateBoxImage();
    setText(ZuString(""));
    setChildMargins(2, 2, 2);
}

const char* ZuCheckBox::boxImage(bool checked, int skinIndex)
{
    static const char* const unchecked[] = {
        "zugui:checkbox_default_normal.png", "zugui:checkbox_default_hover.png",
        "zugui:checkbox_default_pressdown.png", "zugui:checkbox_default_pressdown.png",
        "zugui:checkbox_default_disable.png"};
    static const char* const selected[] = {
        "zugui:checkbox_selected_normal.png", "zugui:checkbox_selected_hover.png",
        "zugui:checkbox_selected_pressdown.png", "zugui:checkbox_selected_pressdown.png",
        "zugui:checkbox_selected_disable.png"};
    if (skinIndex < 0 || skinIndex > 4)
        skinIndex = 0;
    return checked ? selected[skinIndex] : unchecked[skinIndex];
}

int ZuCheckBox::skinIndex() const
{
    const uint8_t s = background()->frameState();
    if (s & ZuGraphicsFrameItem::Disabled)
        return 4;
    if (s & ZuGraphicsFrameItem::Pressed)
        return 2;
    if (s & ZuGraphicsFrameItem::Focus)
        return 3;
    if (s & ZuGraphicsFrameItem::Hover)
        return 1;
    return 0;
}

void ZuCheckBox::updateBoxImage()
{
    setIcon(ZuUrl(boxImage(isChecked(), skinIndex())));
    fitToIconAndText();
}

void ZuCheckBox::setText(const ZuString& text)
{
    ZuPushButton::setText(text);
    fitToIconAndText();
}

void ZuCheckBox::setChecked(bool checked)
{
    const int32_t state = checked ? 1 : 0;
    if (state == m_state)
        return;
    m_state = state;
    updateBoxImage();
    ZuCheckBoxEvent event;
    event.setOn(state == 1);
    event.setState(state);
    sendEventToSelf(&event);
}

void ZuCheckBoxEventHandler::refresh()
{
    if (auto* box = zuCast<ZuCheckBox>(owner()))
        box->updateBoxImage();
}

void ZuCheckBoxEventHandler::mouseDown(ZuEvent* e) { ZuWidgetEventHandler::mouseDown(e); refresh(); }
void ZuCheckBoxEventHandler::mouseUp(ZuEvent* e) { ZuWidgetEventHandler::mouseUp(e); refresh(); }
void ZuCheckBoxEventHandler::hoverEnter(ZuEvent* e) { ZuWidgetEventHandler::hoverEnter(e); refresh(); }
void ZuCheckBoxEventHandler::hoverLeave(ZuEvent* e) { ZuWidgetEventHandler::hoverLeave(e); refresh(); }
void ZuCheckBoxEventHandler::focusIn(ZuEvent* e) { ZuWidgetEventHandler::focusIn(e); refresh(); }
void ZuCheckBoxEventHandler::focusOut(ZuEvent* e) { ZuWidgetEventHandler::focusOut(e); refresh(); }

void ZuCheckBoxEventHandler::mouseClicked(ZuEvent*)
{
    if (auto* box = zuCast<ZuCheckBox>(owner()))
        box->setChecked(!box->isChecked());
}
