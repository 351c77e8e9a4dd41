#ifndef ZUWIDGETEVENTS_H
#define ZUWIDGETEVENTS_H

#include "zuevent.h"

#include <cstdint>

// Base of the events by which widgets report to their windows (sent to themselves through the scene).
class ZuWidgetEvent : public ZuSceneEvent
{
    ZU_DECLARE_CLASS(ZuWidgetEvent)

public:
    ZuWidgetEvent() = default;
};

// A change of an edit's text: one UTF-16 code unit inserted (1) or removed (2).
class ZuTextEditEvent : public ZuWidgetEvent
{
    ZU_DECLARE_CLASS(ZuTextEditEvent)

public:
    enum ChangeKind : int32_t
    {
        Inserted = 1,
        Removed = 2
    };

    ZuTextEditEvent() = default;

    int32_t changeKind() const { return m_changeKind; }
    void setChangeKind(int32_t kind) { m_changeKind = kind; }
    uint16_t codeUnit() const { return m_codeUnit; }
    void setCodeUnit(uint16_t unit) { m_codeUnit = unit; }

private:
    int32_t m_changeKind = 0;
    uint16_t m_codeUnit = 0;
};

// The button that closed a message box.
class ZuMessageBoxEvent : public ZuWidgetEvent
{
    ZU_DECLARE_CLASS(ZuMessageBoxEvent)

public:
    ZuMessageBoxEvent() = default;

    int32_t resultButton() const { return m_resultButton; }
    void setResultButton(int32_t button) { m_resultButton = button; }

private:
    int32_t m_resultButton = 0;
};

// A check box's new state.
class ZuCheckBoxEvent : public ZuWidgetEvent
{
    ZU_DECLARE_CLASS(ZuCheckBoxEvent)

public:
    ZuCheckBoxEvent() = default;

    bool isOn() const { return m_on; }
    void setOn(bool on) { m_on = on; }
    int32_t state() const { return m_state; }
    void setState(int32_t state) { m_state = state; }

private:
    bool m_on = false;
    int32_t m_state = 0;
};

#endif // ZUWIDGETEVENTS_H
