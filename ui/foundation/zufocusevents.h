#ifndef ZUFOCUSEVENTS_H
#define ZUFOCUSEVENTS_H

#include "zuevent.h"

#include <cstdint>

// Focus moving into or out of an item; the reason is the one the scene's focus change was given (8 unless
// set).
class ZuFocusEvent : public ZuSceneEvent
{
    ZU_DECLARE_CLASS(ZuFocusEvent)

public:
    static constexpr int32_t kDefaultReason = 8;

    ZuFocusEvent() = default;

    int32_t reason() const { return m_reason; }
    void setReason(int32_t reason) { m_reason = reason; }

    bool acceptsItem(ZuGraphicsItem* item) override;

private:
    int32_t m_reason = kDefaultReason;
};

class ZuFocusInEvent : public ZuFocusEvent
{
    ZU_DECLARE_CLASS(ZuFocusInEvent)

public:
    ZuFocusInEvent() = default;
};

class ZuFocusOutEvent : public ZuFocusEvent
{
    ZU_DECLARE_CLASS(ZuFocusOutEvent)

public:
    ZuFocusOutEvent() = default;
};

class ZuFocusGainEvent : public ZuFocusEvent
{
    ZU_DECLARE_CLASS(ZuFocusGainEvent)

public:
    ZuFocusGainEvent() = default;
};

#endif // ZUFOCUSEVENTS_H
