#include "zuinputfocuspainter.h"

#include "zupainter.h"
#include "zusimpleedit.h"
#include "zusingleton.h"
#include "zutimer.h"

ZU_IMPLEMENT_CLASS(ZuInputFocusPainter, ZuRttiObject, 'IFPR')
ZU_REGISTER_CLASS(ZuInputFocusPainter)

ZuInputFocusPainter* ZuInputFocusPainter::instance()
{
    return ZuSingleton<ZuInputFocusPainter>::instance();
}

ZuInputFocusPainter::ZuInputFocusPainter() : m_timer(new ZuTimer())
{
    m_timer->timeout().connect(this, &ZuInputFocusPainter::onBlink);
}

ZuInputFocusPainter::~ZuInputFocusPainter()
{
    m_timer->timeout().disconnectAll();
    delete m_timer;
}

void ZuInputFocusPainter::setBlinking(bool on)
{
    if (on)
    {
        if (m_armed == kBlinkMs)
            return;
        m_armed = kBlinkMs;
        m_hidden = false;
        m_timer->stop();
        m_timer->start(kBlinkMs);
        return;
    }
    m_hidden = true;
    m_armed = 0;
    m_timer->stop();
}

void ZuInputFocusPainter::attach(ZuSimpleEdit* edit)
{
    m_hidden = false;
    m_edit = edit;
    if (!m_timer->isActive())
    {
        m_armed = kBlinkMs;
        m_timer->start(kBlinkMs);
    }
}

void ZuInputFocusPainter::detach(ZuSimpleEdit* edit)
{
    ZuSimpleEdit* current = m_edit.get();
    if (current && edit && current != edit)
        return;
    if (m_timer->isActive())
        m_timer->stop();
    if (current)
        current->invalidate();
    m_edit.reset();
}

void ZuInputFocusPainter::onBlink()
{
    ZuSimpleEdit* edit = m_edit.get();
    if (edit && edit->hasFocus())
    {
        edit->invalidate();
        m_armed = kBlinkMs;
    }
}

void ZuInputFocusPainter::drawCaret(ZuPainter* painter, ZuGraphicsItem* item, const ZuRealPoint& top,
                                    const ZuRealPoint& bottom, const ZuColor& color)
{
    ZuSimpleEdit* edit = m_edit.get();
    if (!item || !edit || (item->parent() && item->parent() != edit) || m_armed != kBlinkMs)
        return;
    if (!m_hidden && edit->hasFocus() && painter)
        painter->drawLine(top.toIntPoint(), bottom.toIntPoint(), color);
    m_armed = 0;
    m_hidden = !m_hidden;
}
