#ifndef ZUSIGNALRECORDER_H
#define ZUSIGNALRECORDER_H

// Shared by the widget tests: a receiver of a widget's event signals.

#include "zuwidgetevents.h"
#include "zusignalreceiver.h"

#include <vector>

namespace zutest
{
/// Records the state of every check-box event and counts every other event.
class Recorder : public ZuSignalReceiver
{
public:
    void onEvent(ZuRttiObject*, ZuEvent* e)
    {
        if (auto* box = zuCast<ZuCheckBoxEvent>(e))
            states.push_back(box->state());
        else
            ++clicks;
    }
    std::vector<int> states;
    int clicks = 0;
};
} // namespace zutest

#endif // ZUSIGNALRECORDER_H
