#ifndef ZUANIMATION_H
#define ZUANIMATION_H

// Time-driven animation of item properties.
//
//   ZuAbstractAnimation   state (stopped / paused / running), direction, loops, current time
//   ZuVariantAnimation    key values at steps 0..1, easing, interpolation of ZuVariant values
//   ZuPropertyAnimation   writes the current value into a named property of its target item
//
// One ZuAnimationDriver advances every running animation from a 16 ms timer by the real time elapsed on
// its ZuElapsedTimer (so a test that drives the tick source moves animations exactly). start() registers an
// animation; the driver's start timer moves it into the running list, and each tick calls setCurrentTime.
// An animation reaching its total duration stops itself, unregisters and, started with policy 1, is queued
// for deferred deletion. GUI thread.

#include "zueasingcurve.h"
#include "zuguardedptr.h"
#include "zurtti.h"
#include "zusharedvector.h"
#include "zusignalreceiver.h"
#include "zustring.h"
#include "zutickcount.h"
#include "zutreeobject.h"
#include "zuvariant.h"

#include <cstdint>

class ZuGraphicsItem;
class ZuTimer;

class ZuAbstractAnimation : public ZuTreeObject, public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuAbstractAnimation)

public:
    enum State
    {
        Stopped = 0,
        Paused = 1,
        Running = 2
    };
    enum Direction
    {
        Forward = 0,
        Backward = 1
    };
    // Start policies.
    enum
    {
        KeepWhenStopped = 0,
        DeleteWhenStopped = 1
    };

    explicit ZuAbstractAnimation(ZuTreeObject* owner = nullptr);
    ~ZuAbstractAnimation() override;

    int32_t state() const { return m_state; }
    int32_t direction() const { return m_direction; }
    void setDirection(int32_t direction);
    int32_t duration() const { return m_duration; }
    void setDuration(int32_t ms) { m_duration = ms; }
    int32_t loopCount() const { return m_loopCount; }
    void setLoopCount(int32_t count) { m_loopCount = count; }
    int32_t currentLoop() const { return m_currentLoop; }
    int32_t currentTime() const { return m_totalCurrentTime; }
    int32_t currentLoopTime() const { return m_currentLoopTime; }
    // The duration when it is 0 or less; -1 for endless loops; else duration x loop count.
    int32_t totalDuration() const;

    void start(int policy = KeepWhenStopped);
    void stop();
    void pause();
    void setCurrentTime(int32_t ms);
    void setState(int32_t state);

    ZuGraphicsItem* targetItem() const { return m_targetItem; }
    void setTargetItem(ZuGraphicsItem* item);
    void detachTarget();

    bool isRegistered() const { return m_registered; }

    // Called by the item when the animation binds to it or the item goes away.
    virtual void setTargetObject(ZuRttiObject* object);
    virtual void targetDestroyed(ZuRttiObject* object);

protected:
    virtual void updateCurrentTime(int32_t loopTime) = 0;
    virtual void updateState(int32_t newState, int32_t oldState);
    virtual void updateDirection(int32_t direction);

private:
    friend class ZuAnimationDriver;
    int32_t m_state = Stopped;
    int32_t m_direction = Forward;
    int32_t m_duration = 0;
    int32_t m_totalCurrentTime = 0;
    int32_t m_currentLoopTime = 0;
    int32_t m_loopCount = 1;
    int32_t m_currentLoop = 0;
    bool m_deleteWhenStopped = false;
    bool m_registered = false;
    ZuGraphicsItem* m_targetItem = nullptr;
};

class ZuVariantAnimation : public ZuAbstractAnimation
{
    ZU_DECLARE_CLASS(ZuVariantAnimation)

public:
    using Interpolator = ZuVariant (*)(const ZuVariant& from, const ZuVariant& to, double progress);
    struct KeyValue
    {
        double step = 0;
        ZuVariant value;
        bool operator==(const KeyValue& other) const { return step == other.step; }
    };

    explicit ZuVariantAnimation(ZuTreeObject* owner = nullptr);

    // A step outside [0, 1] is ignored; a null value removes an existing key at that step.
    void setKeyValueAt(double step, const ZuVariant& value);
    void setStartValue(const ZuVariant& value) { setKeyValueAt(0.0, value); }
    void setEndValue(const ZuVariant& value) { setKeyValueAt(1.0, value); }
    void setDefaultValue(const ZuVariant& value) { m_defaultValue = value; }
    const ZuSharedVector<KeyValue>& keyValues() const { return m_keyValues; }
    void setEasingCurve(const ZuEasingCurve& curve) { m_easing = curve; }
    const ZuEasingCurve& easingCurve() const { return m_easing; }
    const ZuVariant& currentValue() const { return m_currentValue; }

    // Interpolates by value type (integers, doubles, points, sizes, rectangles); a null value for other or
    // mixed types.
    static ZuVariant interpolate(const ZuVariant& from, const ZuVariant& to, double progress);

protected:
    void updateCurrentTime(int32_t loopTime) override;
    virtual void updateCurrentValue(const ZuVariant& value) = 0;
    virtual ZuVariant interpolated(const ZuVariant& from, const ZuVariant& to, double progress) const;
    void recalculateCurrentInterval(bool force);

private:
    ZuVariant m_currentValue;
    ZuVariant m_defaultValue;
    KeyValue m_intervalStart;
    KeyValue m_intervalEnd;
    ZuEasingCurve m_easing;
    ZuSharedVector<KeyValue> m_keyValues;
    Interpolator m_interpolator = nullptr;
};

class ZuPropertyAnimation : public ZuVariantAnimation
{
    ZU_DECLARE_CLASS(ZuPropertyAnimation)

public:
    explicit ZuPropertyAnimation(ZuTreeObject* owner = nullptr);
    ~ZuPropertyAnimation() override;

    // Makes item the target (through the item's bindAnimation).
    void setTargetObject(ZuGraphicsItem* item);
    void setTargetObject(ZuRttiObject* object) override;
    void targetDestroyed(ZuRttiObject* object) override;
    ZuGraphicsItem* target() const { return m_target.get(); }
    void setPropertyName(const ZuString& name) { m_propertyName = name; }
    const ZuString& propertyName() const { return m_propertyName; }

protected:
    void updateCurrentValue(const ZuVariant& value) override;

private:
    ZuGuardedPtr<ZuGraphicsItem> m_target;
    ZuString m_propertyName;
};

// Advances every running animation. The tick and start timers fire from the GUI thread's message loop; tests
// call onStartTimer and tick directly after moving their tick source. Created on first use, destroyed at
// exit (stopping every animation it still lists).
class ZuAnimationDriver : public ZuTreeObject, public ZuSignalReceiver
{
public:
    static ZuAnimationDriver* instance();

    void registerAnimation(ZuAbstractAnimation* animation);
    void unregisterAnimation(ZuAbstractAnimation* animation);

    void onStartTimer();
    void onTickTimer();
    void tick();

    int runningCount() const { return m_running.count(); }
    int pendingCount() const { return m_toStart.count(); }
    int32_t tickInterval() const { return m_tickInterval; }
    bool isClockValid() const { return m_clock.isValid(); }

private:
    template <class T> friend class ZuSingleton;
    ZuAnimationDriver();
    ~ZuAnimationDriver() override;
    void restartTickTimer();

    ZuTimer* m_tickTimer = nullptr;
    ZuTimer* m_startTimer = nullptr;
    ZuElapsedTimer m_clock;
    int64_t m_lastTick = 0;
    int32_t m_tickInterval = 16;
    int32_t m_currentIndex = 0;
    ZuSharedVector<ZuAbstractAnimation*> m_running;
    ZuSharedVector<ZuAbstractAnimation*> m_toStart;
};

#endif // ZUANIMATION_H
