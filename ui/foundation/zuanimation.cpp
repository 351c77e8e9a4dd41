/*
 * Moves animations through time and writes the interpolated values into their target items. State
 * changes pass through setState, which registers a running animation with the driver and
 * unregisters it when it leaves that state. On a tick the driver calls setCurrentTime, which finds
 * the loop and the time inside it; updateCurrentTime then picks the key interval, and
 * updateCurrentValue sets the item's property. Callbacks on this path may stop or even delete an
 * animation, so the driver's list position and the guarded pointer in setState must be kept
 * intact.
 */
#include "zuanimation.h"

#include "zugraphicsitem.h"
#include "zusingleton.h"
#include "zutimer.h"

#include <algorithm>
#include <cmath>

// The first two classes still have pure virtual methods, so the last one alone is registered for
// creation.
ZU_IMPLEMENT_ABSTRACT_CLASS(ZuAbstractAnimation, ZuRttiObject, 'AANN')
ZU_IMPLEMENT_ABSTRACT_CLASS(ZuVariantAnimation, ZuAbstractAnimation, 'VANN')
ZU_IMPLEMENT_CLASS(ZuPropertyAnimation, ZuVariantAnimation, 'PPAN')

ZU_REGISTER_CLASS(ZuPropertyAnimation)

// ---- ZuAbstractAnimation -----------------------------------------------------------------------------------

ZuAbstractAnimation::ZuAbstractAnimation(ZuTreeObject* owner) : ZuTreeObject(owner) {}

// Resets the state by hand instead of calling stop(): setState would run updateState, which no
// longer reaches a derived override here, and could queue a deletion for an object already being
// destroyed. A paused animation has left the driver's lists already, so Running is the one state
// that needs unregistering.
ZuAbstractAnimation::~ZuAbstractAnimation()
{
    detachTarget();
    if (m_state != Stopped)
    {
        const int32_t old = m_state;
        m_state = Stopped;
        if (old == Running)
            if (ZuAnimationDriver* driver = ZuAnimationDriver::instance())
                driver->unregisterAnimation(this);
    }
}

void ZuAbstractAnimation::setDirection(int32_t direction)
{
    if (direction == m_direction)
        return;
    // Stored before the hook runs, so an override sees the new direction. The current time stays
    // as it is; a running animation turns round from where it stands at the next tick.
    m_direction = direction;
    updateDirection(direction);
}

int32_t ZuAbstractAnimation::totalDuration() const
{
    // Tested before the loop count, so an endless animation of duration 0 has total 0 and ends at
    // once instead of running on. Otherwise 250 ms with 3 loops gives 750.
    if (m_duration <= 0)
        return m_duration;
    if (m_loopCount < 0)
        return -1;
    return m_duration * m_loopCount;
}

void ZuAbstractAnimation::start(int policy)
{
    // A second start() while running changes nothing, not even the deletion policy. Starting from
    // Paused resumes and takes the new policy.
    if (m_state == Running)
        return;
    m_deleteWhenStopped = policy == DeleteWhenStopped;
    setState(Running);
}

void ZuAbstractAnimation::stop()
{
    setState(Stopped);
}

void ZuAbstractAnimation::pause()
{
    // Also works from Stopped: the time is then set to the starting end, and a later start() waits
    // for a tick before it writes a value.
    setState(Paused);
}

void ZuAbstractAnimation::setCurrentTime(int32_t ms)
{
    ms = std::max(ms, 0);
    const int32_t d = m_duration;
    const int32_t total = totalDuration();
    // A total of -1 means no upper limit, so the time is clamped at 0 alone.
    if (total != -1)
        ms = std::min(ms, total);
    m_totalCurrentTime = ms;
    m_currentLoop = d > 0 ? ms / d : 0;
    // The very end belongs to the last loop, not to one after it. With 250 ms and 2 loops, time
    // 500 divides to loop 2 and is turned into loop 1 at 250; the remainder would have given 0 and
    // jumped back to the start value.
    if (m_currentLoop == m_loopCount)
    {
        m_currentLoopTime = std::max(d, 0);
        m_currentLoop = std::max(m_loopCount - 1, 0);
    }
    else if (m_direction == Forward)
        m_currentLoopTime = d > 0 ? ms % d : ms;
    else
    {
        // Running backward, a loop boundary counts as the end of the earlier loop. With duration
        // 250, time 250 gives (249 % 250) + 1 = 250 and loop 0, where running forward gives loop 1
        // at time 0.
        m_currentLoopTime = d > 0 ? ((ms - 1) % d) + 1 : ms;
        if (m_currentLoopTime == d)
            --m_currentLoop;
    }
    updateCurrentTime(m_currentLoopTime);
    // Tested after the update, so the final value is written before the animation stops. If the
    // update has already stopped it, stop() does nothing.
    if ((m_direction == Forward && m_totalCurrentTime == total) || (m_direction == Backward && m_totalCurrentTime == 0))
        stop();
}

void ZuAbstractAnimation::setState(int32_t state)
{
    // With a loop count of 0 there is nothing to play, so start() has no effect.
    if (state == m_state || m_loopCount == 0)
        return;
    const int32_t old = m_state;
    if (old == Stopped)
    {
        if (m_direction == Backward)
        {
            // Playing backward begins at the far end. Endless loops have no total, only the marker
            // -1, so one duration is used instead.
            const int32_t t = m_loopCount == -1 ? m_duration : totalDuration();
            m_totalCurrentTime = m_currentLoopTime = t;
        }
        else
            m_totalCurrentTime = m_currentLoopTime = 0;
    }
    m_state = state;
    // updateState may run code that deletes this animation. The guard reveals that before a member
    // is touched again.
    ZuGuardedPtr<ZuAbstractAnimation> self(this);
    ZuAnimationDriver* driver = ZuAnimationDriver::instance();
    if (old == Running && driver)
        driver->unregisterAnimation(this);
    else if (state == Running && driver)
        driver->registerAnimation(this);
    updateState(state, old);
    if (!self)
        return;
    // The hook changed the state itself. That nested call has done its own follow-up work, so
    // doing it here for the outdated state would be wrong.
    if (m_state != state)
        return;
    // Deletion is deferred because stop() is often reached from setCurrentTime, with this object
    // still on the call stack.
    if (state == Stopped && m_deleteWhenStopped)
        deleteLater();
    else if (state == Running && old == Stopped)
        setCurrentTime(m_totalCurrentTime);
}

void ZuAbstractAnimation::setTargetItem(ZuGraphicsItem* item)
{
    if (item == m_targetItem)
        return;
    // The old item lets go before the new one is stored, because detachTarget clears m_targetItem.
    detachTarget();
    m_targetItem = item;
    if (item)
        item->attachAnimation(this);
}

void ZuAbstractAnimation::detachTarget()
{
    ZuGraphicsItem* item = m_targetItem;
    if (item)
        item->detachAnimation(this);
    m_targetItem = nullptr;
}

// Records the pointer without attaching, as it is the item that calls this while binding. An
// object that is not a graphics item leaves the target null.
void ZuAbstractAnimation::setTargetObject(ZuRttiObject* object)
{
    m_targetItem = zuCast<ZuGraphicsItem>(object);
}

void ZuAbstractAnimation::targetDestroyed(ZuRttiObject*) {}
void ZuAbstractAnimation::updateState(int32_t, int32_t) {}
void ZuAbstractAnimation::updateDirection(int32_t) {}

// ---- ZuVariantAnimation ------------------------------------------------------------------------------------

ZuVariantAnimation::ZuVariantAnimation(ZuTreeObject* owner) : ZuAbstractAnimation(owner)
{
    // Replaces the base default of 0, with which an animation would finish as soon as it started.
    setDuration(250);
}

// Keeps the keys sorted by step with no step twice; the interval search depends on that order.
// Inserting 0.5 between keys at 0 and 1 stops the scan at index 1.
void ZuVariantAnimation::setKeyValueAt(double step, const ZuVariant& value)
{
    // Written as a negation so that NaN, which fails both comparisons, is rejected too.
    if (!(step >= 0.0 && step <= 1.0))
        return;
    const ZuVector<KeyValue>& keys = m_keyValues.constVector();
    int at = 0;
    while (at < keys.count() && keys.at(at).step < step)
        ++at;
    if (at < keys.count() && keys.at(at).step == step)
    {
        if (value.type() == ZuVariant::None)
            m_keyValues.removeAt(at);
        else
            m_keyValues[at].value = value;
    }
    else
    {
        KeyValue key;
        key.step = step;
        key.value = value;
        m_keyValues.insert(at, key);
    }
    // Forced because the cached interval holds copies of the keys, which may now be outdated.
    // Given enough keys this also writes a value at once, even while stopped.
    recalculateCurrentInterval(true);
}

void ZuVariantAnimation::updateCurrentTime(int32_t)
{
    recalculateCurrentInterval(false);
}

void ZuVariantAnimation::recalculateCurrentInterval(bool force)
{
    const ZuVector<KeyValue>& keys = m_keyValues.constVector();
    const int n = keys.count();
    // An interval needs two ends: two keys, or one key and the default value. Past this test there
    // is at least one key, so reading key 0 or n - 1 is valid.
    if (n + (m_defaultValue.isNull() ? 0 : 1) < 2)
        return;
    const int32_t d = duration();
    // A zero duration counts as complete, which avoids the division and yields the end value.
    const double p = m_easing.valueForProgress(d == 0 ? 1.0 : static_cast<double>(currentLoopTime()) / d);
    // The cached interval is kept while progress stays inside it. With keys at 0, 0.5 and 1,
    // progress 0.6 leaves the interval 0 to 0.5, and the search picks 0.5 to 1. The outer ends do
    // not trigger a search, so an easing result below 0 or above 1 extrapolates from the outer
    // interval.
    if (force || (m_intervalStart.step > 0 && p < m_intervalStart.step) ||
        (m_intervalEnd.step < 1 && p > m_intervalEnd.step))
    {
        int at = 0;
        while (at < n && keys.at(at).step < p)
            ++at;
        if (at == 0)
        {
            if (keys.at(0).step == 0 && n >= 2)
            {
                m_intervalStart = keys.at(0);
                m_intervalEnd = keys.at(1);
            }
            else
            {
                // No usable key at the start: the default value stands in at step 0. The branch
                // for the far end does the same at step 1.
                m_intervalStart.step = 0;
                m_intervalStart.value = m_defaultValue;
                m_intervalEnd = keys.at(0);
            }
        }
        else if (at == n)
        {
            if (keys.at(n - 1).step == 1 && n >= 2)
            {
                m_intervalStart = keys.at(n - 2);
                m_intervalEnd = keys.at(n - 1);
            }
            else
            {
                m_intervalStart = keys.at(n - 1);
                m_intervalEnd.step = 1;
                m_intervalEnd.value = m_defaultValue;
            }
        }
        else
        {
            m_intervalStart = keys.at(at - 1);
            m_intervalEnd = keys.at(at);
        }
        // Ends of different types have no interpolator, so the result is a null value.
        m_interpolator = m_intervalStart.value.type() == m_intervalEnd.value.type() ? &interpolate : nullptr;
    }
    const double span = m_intervalEnd.step - m_intervalStart.step;
    // Rescales progress to the interval: 0.6 within 0.5 to 1 becomes 0.2. The span is 0 when a
    // single key at 0 meets the default value at 0, and the key's value then wins.
    const double local = span != 0 ? (p - m_intervalStart.step) / span : 1.0;
    m_currentValue = interpolated(m_intervalStart.value, m_intervalEnd.value, local);
    updateCurrentValue(m_currentValue);
}

ZuVariant ZuVariantAnimation::interpolated(const ZuVariant& from, const ZuVariant& to, double progress) const
{
    return m_interpolator ? m_interpolator(from, to, progress) : ZuVariant();
}

ZuVariant ZuVariantAnimation::interpolate(const ZuVariant& from, const ZuVariant& to, double t)
{
    if (from.type() != to.type())
        return ZuVariant();
    switch (from.type())
    {
    case ZuVariant::Int:
        // The cast cuts off the fraction: 0 to 10 at 0.55 gives 5.
        return ZuVariant(static_cast<int>((1 - t) * from.getInt() + t * to.getInt()));
    case ZuVariant::UInt:
        return ZuVariant(static_cast<unsigned int>((1 - t) * from.getUInt() + t * to.getUInt()));
    case ZuVariant::Int64:
        // Goes through double, so values beyond 2^53 may lose their lowest digits.
        return ZuVariant(static_cast<long long>((1 - t) * static_cast<double>(from.getInt64()) +
                                                t * static_cast<double>(to.getInt64())));
    case ZuVariant::UInt64:
        return ZuVariant(static_cast<unsigned long long>((1 - t) * static_cast<double>(from.getUInt64()) +
                                                         t * static_cast<double>(to.getUInt64())));
    case ZuVariant::Double:
        return ZuVariant(from.getDouble() * (1 - t) + t * to.getDouble());
    case ZuVariant::Float:
        return ZuVariant(static_cast<float>((1 - t) * from.getFloat() + t * to.getFloat()));
    case ZuVariant::RealRect:
    {
        const ZuRealRect f = from.getRealRect(), g = to.getRealRect();
        return ZuVariant(ZuRealRect((1 - t) * f.x + t * g.x, (1 - t) * f.y + t * g.y,
                                    (1 - t) * f.width + t * g.width, (1 - t) * f.height + t * g.height));
    }
    case ZuVariant::IntRect:
    {
        const ZuIntRect f = from.getIntRect(), g = to.getIntRect();
        const int x = static_cast<int>((1 - t) * f.left + t * g.left);
        const int y = static_cast<int>((1 - t) * f.top + t * g.top);
        // Size is interpolated rather than the right and bottom edges, which then follow from
        // position and size.
        const int w = static_cast<int>((1 - t) * f.width() + t * g.width());
        const int h = static_cast<int>((1 - t) * f.height() + t * g.height());
        return ZuVariant(ZuIntRect::fromXYWH(x, y, w, h));
    }
    case ZuVariant::RealPoint:
    {
        const ZuRealPoint f = from.getRealPoint(), g = to.getRealPoint();
        return ZuVariant(ZuRealPoint(f.x * (1 - t) + g.x * t, f.y * (1 - t) + g.y * t));
    }
    case ZuVariant::RealSize:
    {
        const ZuRealSize f = from.getRealSize(), g = to.getRealSize();
        return ZuVariant(ZuRealSize(f.width * (1 - t) + g.width * t, f.height * (1 - t) + g.height * t));
    }
    case ZuVariant::IntPoint:
    {
        const ZuIntPoint f = from.getIntPoint(), g = to.getIntPoint();
        // Both shares are converted to integers before they are added, unlike the Int case, which
        // converts the sum.
        return ZuVariant(ZuIntPoint(roundToInt(f.x * (1 - t)) + roundToInt(g.x * t),
                                    roundToInt(f.y * (1 - t)) + roundToInt(g.y * t)));
    }
    case ZuVariant::IntSize:
    {
        const ZuIntSize f = from.getIntSize(), g = to.getIntSize();
        return ZuVariant(ZuIntSize(roundToInt(f.width * (1 - t)) + roundToInt(g.width * t),
                                   roundToInt(f.height * (1 - t)) + roundToInt(g.height * t)));
    }
    default:
        return ZuVariant();
    }
}

// ---- ZuPropertyAnimation -----------------------------------------------------------------------------------

ZuPropertyAnimation::ZuPropertyAnimation(ZuTreeObject* owner) : ZuVariantAnimation(owner) {}

ZuPropertyAnimation::~ZuPropertyAnimation()
{
    // Done here, while m_target and this class's overrides still exist, in case the item calls
    // back. The base destructor's own call then finds no item.
    detachTarget();
}

void ZuPropertyAnimation::setTargetObject(ZuGraphicsItem* item)
{
    if (item)
        item->bindAnimation(this);
    else
        detachTarget();
}

void ZuPropertyAnimation::setTargetObject(ZuRttiObject* object)
{
    // The base keeps a plain pointer and this class a guarded one; both must be set together, or
    // detaching and writing values would work on different items.
    ZuAbstractAnimation::setTargetObject(object);
    if (ZuGraphicsItem* item = zuCast<ZuGraphicsItem>(object))
        m_target = item;
    else
        m_target.reset();
}

void ZuPropertyAnimation::targetDestroyed(ZuRttiObject* object)
{
    // A notice about some other object, such as a former target, leaves the current one alone.
    if (m_target.get() && static_cast<ZuRttiObject*>(m_target.get()) == object)
        m_target.reset();
}

void ZuPropertyAnimation::updateCurrentValue(const ZuVariant& value)
{
    // Without a target the value is dropped, while the animation's time runs on.
    if (ZuGraphicsItem* item = m_target.get())
        item->setProperty(m_propertyName, value);
}

// ---- ZuAnimationDriver -------------------------------------------------------------------------------------

ZuAnimationDriver* ZuAnimationDriver::instance()
{
    return ZuSingleton<ZuAnimationDriver>::instance();
}

ZuAnimationDriver::ZuAnimationDriver()
{
    m_tickTimer = new ZuTimer(this);
    m_startTimer = new ZuTimer(this);
    m_tickTimer->timeout().connect(this, &ZuAnimationDriver::onTickTimer);
    m_startTimer->timeout().connect(this, &ZuAnimationDriver::onStartTimer);
    m_clock.invalidate();
    // Both run once at the system's shortest interval: with nothing registered yet, their first events stop
    // them again and leave the clock invalid.
    m_tickTimer->start(0);
    m_startTimer->start(0);
}

ZuAnimationDriver::~ZuAnimationDriver()
{
    // Disconnected first, so no timer event can reach the driver while it is being taken apart.
    m_tickTimer->timeout().disconnectAll();
    m_startTimer->timeout().disconnectAll();
    m_tickTimer->stop();
    m_startTimer->stop();
    // Stopping unregisters through instance(), which is null by now: forget the lists first.
    ZuSharedVector<ZuAbstractAnimation*> all = m_running;
    for (ZuAbstractAnimation* a : m_toStart.constVector())
        all.append(a);
    m_running.clear();
    m_toStart.clear();
    for (ZuAbstractAnimation* a : all.constVector())
    {
        // With the flag cleared, a later unregisterAnimation returns at once. The animations are
        // not owned here, so they are marked stopped without hooks or deletion.
        a->m_registered = false;
        a->m_state = ZuAbstractAnimation::Stopped;
    }
}

void ZuAnimationDriver::registerAnimation(ZuAbstractAnimation* animation)
{
    animation->m_registered = true;
    // New animations wait in their own list, so one started during a tick leaves m_running
    // unchanged. Those started before the timer fires join together.
    m_toStart.append(animation);
    if (!m_startTimer->isActive())
        m_startTimer->start(16);
}

void ZuAnimationDriver::unregisterAnimation(ZuAbstractAnimation* animation)
{
    if (!animation->m_registered)
        return;
    const int at = m_running.indexOf(animation);
    if (at >= 0)
    {
        m_running.removeAt(at);
        // Keeps tick() in step when an animation leaves during its loop. If B stops at index 1 of
        // A, B, C, the index drops to 0 and the loop's increment lands on C, which would otherwise
        // miss this tick.
        if (at <= m_currentIndex)
            --m_currentIndex;
        // The start timer's handler ends in restartTickTimer, which finds the list empty and shuts
        // down the tick timer and clock.
        if (m_running.isEmpty() && !m_startTimer->isActive())
            m_startTimer->start(16);
    }
    else
        m_toStart.removeOne(animation);
    animation->m_registered = false;
}

void ZuAnimationDriver::restartTickTimer()
{
    if (!m_running.isEmpty())
    {
        m_tickTimer->start(m_tickInterval);
        // A valid clock keeps running, so time already counted is not lost. After an idle spell it
        // restarts with m_lastTick at 0, so the pause is not charged to the next animation.
        if (!m_clock.isValid())
        {
            m_lastTick = 0;
            m_clock.start();
        }
    }
    else
    {
        m_tickTimer->stop();
        m_clock.invalidate();
    }
}

void ZuAnimationDriver::onStartTimer()
{
    // Stopped first to act as a single shot; registerAnimation can then arm it again.
    m_startTimer->stop();
    for (ZuAbstractAnimation* a : m_toStart.constVector())
        m_running.append(a);
    m_toStart.clear();
    restartTickTimer();
}

void ZuAnimationDriver::onTickTimer()
{
    tick();
    // Run after the tick because animations may have ended in it, leaving nothing to time.
    restartTickTimer();
}

void ZuAnimationDriver::tick()
{
    if (!m_clock.isValid())
        return;
    const int64_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(m_clock.elapsed()));
    // Movement follows real time, not the number of events: a tick at 40 ms after one at 16 ms
    // advances by 24.
    const int64_t delta = elapsed - m_lastTick;
    m_lastTick = elapsed;
    if (delta == 0)
        return;
    // The index is a member so that unregisterAnimation can correct it, and the count is read
    // again on each pass because the list may shrink.
    for (m_currentIndex = 0; m_currentIndex < m_running.count(); ++m_currentIndex)
    {
        ZuAbstractAnimation* a = m_running.at(m_currentIndex);
        // May fall below zero when playing backward: 10 - 16 gives -6, which setCurrentTime clamps
        // to 0 and treats as the end.
        const int64_t t = a->m_direction == ZuAbstractAnimation::Backward ? a->m_totalCurrentTime - delta
                                                                           : a->m_totalCurrentTime + delta;
        a->setCurrentTime(static_cast<int32_t>(t));
    }
    m_currentIndex = 0;
}
