/*
 * Declares a common hover event and three kinds that add no data of their own, so what tells them
 * apart is their class.
 */
#ifndef ZUHOVEREVENTS_H
#define ZUHOVEREVENTS_H

#include "zuevent.h"

// The pointer entering, leaving or gaining an item.
class ZuHoverEvent : public ZuSceneEvent
{
    ZU_DECLARE_CLASS(ZuHoverEvent)

public:
    ZuHoverEvent() = default;

    // Overridden once here and inherited by the enter, leave and gain events, which do not
    // redefine it.
    bool acceptsItem(ZuGraphicsItem* item) override;
};

class ZuHoverEnterEvent : public ZuHoverEvent
{
    ZU_DECLARE_CLASS(ZuHoverEnterEvent)

public:
    ZuHoverEnterEvent() = default;
};

class ZuHoverLeaveEvent : public ZuHoverEvent
{
    ZU_DECLARE_CLASS(ZuHoverLeaveEvent)

public:
    ZuHoverLeaveEvent() = default;
};

class ZuHoverGainEvent : public ZuHoverEvent
{
    ZU_DECLARE_CLASS(ZuHoverGainEvent)

public:
    ZuHoverGainEvent() = default;
    // For item (the target).
    template <class Item> explicit ZuHoverGainEvent(Item* item) { setTarget(item); }
};

#endif // ZUHOVEREVENTS_H
