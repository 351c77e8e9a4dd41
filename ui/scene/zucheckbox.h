#ifndef ZUCHECKBOX_H
#define ZUCHECKBOX_H

// ZuCheckBox: a push button whose icon is the box (its image follows the check state and the frame item's
// skin state) and whose text is the label. A click toggles it; every change of state sends a
// ZuCheckBoxEvent to the box itself. It never takes the keyboard focus. GUI thread.

#include "zupushbutton.h"

class ZuCheckBox : public ZuPushButton
{
    ZU_DECLARE_CLASS(ZuCheckBox)

public:
    explicit ZuCheckBox(ZuGraphicsItem* parent = nullptr);

    bool isChecked() const { return m_state == 1; }
    void setChecked(bool checked);
    void setText(const ZuString& text);
    void updateBoxImage();
    /// The box image of a check state and skin index (0 normal, 1 hover, 2 pressed, 3 focus, 4 disabled).
    static const char* boxImage(bool checked, int skinIndex);
    int skinIndex() const;

private:
    int32_t m_state = 0;
};

class ZuCheckBoxEventHandler : public ZuWidgetEventHandler
{
    ZU_DECLARE_CLASS(ZuCheckBoxEventHandler)

public:
    explicit ZuCheckBoxEventHandler(ZuGraphicsItem* owner = nullptr, ZuGraphicsFrameItem* frame = nullptr)
        : ZuWidgetEventHandler(owner, frame)
    {
    }
    void mouseDown(ZuEvent* event) override;
    void mouseUp(ZuEvent* event) override;
    void mouseClicked(ZuEvent* event) override;
    void hoverEnter(ZuEvent* event) override;
    void hoverLeave(ZuEvent* event) override;
    void focusIn(ZuEvent* event) override;
    void focusOut(ZuEvent* event) override;

private:
    void refresh();
};

#endif // ZUCHECKBOX_H
