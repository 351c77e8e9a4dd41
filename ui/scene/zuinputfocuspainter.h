#ifndef ZUINPUTFOCUSPAINTER_H
#define ZUINPUTFOCUSPAINTER_H

// ZuInputFocusPainter: the one caret of the process. It remembers the edit that has the keyboard focus, runs
// a 600 ms blink timer and draws the caret line when that edit's text item paints.
//
// Phases: every tick (and every restart) arms the next paint; an armed paint draws the caret when the hidden
// phase is off, then disarms and flips the phase. So the caret shows 600 ms and hides 600 ms, any key, click
// or typing restarts the cycle in the shown phase, and a paint for another reason between ticks (not armed)
// draws no caret.
//
// Process singleton, created on first use, destroyed at exit. GUI thread.

#include "zucolor.h"
#include "zugeometry.h"
#include "zuguardedptr.h"
#include "zurtti.h"
#include "zusignalreceiver.h"

#include <cstdint>

class ZuGraphicsItem;
class ZuPainter;
class ZuSimpleEdit;
class ZuTimer;
template <class T> class ZuSingleton;

class ZuInputFocusPainter : public ZuRttiObject, public ZuSignalReceiver
{
    ZU_DECLARE_CLASS(ZuInputFocusPainter)

public:
    static constexpr int32_t kBlinkMs = 600;

    // Null after the exit handler ran.
    static ZuInputFocusPainter* instance();

    // The edit gains the caret; the blink timer starts unless it runs.
    void attach(ZuSimpleEdit* edit);
    // The caret leaves the edit: the timer stops and the edit repaints without it. A detach of an edit that
    // no longer holds the caret (another edit took it) changes nothing.
    void detach(ZuSimpleEdit* edit);
    void setBlinking(bool on);
    // The timer's tick: repaint the focused edit and arm the next paint.
    void onBlink();
    void drawCaret(ZuPainter* painter, ZuGraphicsItem* item, const ZuRealPoint& top, const ZuRealPoint& bottom,
                   const ZuColor& color);

    ZuSimpleEdit* edit() const { return m_edit.get(); }
    bool isHiddenPhase() const { return m_hidden; }
    int32_t armed() const { return m_armed; }
    const ZuTimer* timer() const { return m_timer; }

private:
    friend class ZuSingleton<ZuInputFocusPainter>;
    ZuInputFocusPainter();
    ~ZuInputFocusPainter() override;

    ZuGuardedPtr<ZuSimpleEdit> m_edit;
    ZuTimer* m_timer;
    bool m_hidden = false;
    int32_t m_armed = 0;
};

#endif // ZUINPUTFOCUSPAINTER_H
