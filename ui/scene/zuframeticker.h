#ifndef ZUFRAMETICKER_H
#define ZUFRAMETICKER_H

// ZuFrameTicker: the one timer of the process that advances the animated images of frame items. Each frame
// item whose current image has several frames is in the map with the time left until its next frame; the
// timer runs at the smallest time left and, on every tick, takes the elapsed interval off every entry and
// asks the items that are due for their next frame (which schedules the item again with that frame's
// delay). With no animated item left the interval is 2147483647 ms. Created on first use, destroyed at exit.
// GUI thread.

#include "zumap.h"
#include "zusignalreceiver.h"

#include <cstdint>

class ZuGraphicsFrameItem;
class ZuTimer;
template <class T> class ZuSingleton;

class ZuFrameTicker : public ZuSignalReceiver
{
public:
    static ZuFrameTicker* instance();
    // The ticker when it exists, without creating it (destructors at exit use this).
    static ZuFrameTicker* existing();

    // A delay of 1 ms or more (re)schedules the item; a smaller one removes it.
    void schedule(ZuGraphicsFrameItem* item, int32_t delay);
    // The timer's timeout.
    void tick();

    int32_t currentInterval() const { return m_currentInterval; }
    bool isScheduled(ZuGraphicsFrameItem* item) const { return m_remaining.contains(item); }
    int32_t remaining(ZuGraphicsFrameItem* item) const { return m_remaining.value(item, 0); }
    const ZuTimer* timer() const { return m_timer; }

private:
    friend class ZuSingleton<ZuFrameTicker>;
    ZuFrameTicker();
    ~ZuFrameTicker() override;
    void rearm();

    int32_t m_currentInterval = 0;
    ZuSharedMap<ZuGraphicsFrameItem*, int32_t> m_remaining;
    ZuTimer* m_timer;
};

#endif // ZUFRAMETICKER_H
