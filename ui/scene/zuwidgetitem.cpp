#include "zuwidgetitem.h"

#include "zucursor.h"

#include "zuanchors.h"
#include "zuanimation.h"
#include "zueventsignaldispatch.h"
#include "zufocusevents.h"
#include "zuframeticker.h"
#include "zuhoverevents.h"
#include "zukeyevents.h"
#include "zumouseevents.h"
#include "zudragevents.h"
#include "zupainter.h"

ZU_IMPLEMENT_CLASS(ZuGraphicsFrameItem, ZuGraphicsItem, 'ZGFM')
ZU_IMPLEMENT_CLASS(ZuWidgetItem, ZuGraphicsItem, 'WTIM')
ZU_IMPLEMENT_CLASS(ZuDefaultItemEventHandler, ZuItemEventHandler, 'DIEH')
ZU_IMPLEMENT_CLASS(ZuWidgetEventHandler, ZuDefaultItemEventHandler, 'ZUEH')

ZU_REGISTER_CLASS(ZuGraphicsFrameItem)
ZU_REGISTER_CLASS(ZuWidgetItem)
ZU_REGISTER_CLASS(ZuDefaultItemEventHandler)
ZU_REGISTER_CLASS(ZuWidgetEventHandler)

// ---- frame item --------------------------------------------------------------------------------------------

ZuGraphicsFrameItem::ZuGraphicsFrameItem(ZuGraphicsItem* parent) : ZuGraphicsItem(parent)
{
    setName(ZuString("frameitem"));
    ZuFrameTicker::instance();
}

ZuGraphicsFrameItem::~ZuGraphicsFrameItem()
{
    if (ZuFrameTicker* ticker = ZuFrameTicker::existing())
        ticker->schedule(this, 0);
}

ZuGraphicsMarginsPixmapItem* ZuGraphicsFrameItem::existingLayer(int index) const
{
    return index >= 0 && index < kLayerCount ? m_layers[index] : nullptr;
}

ZuGraphicsMarginsPixmapItem* ZuGraphicsFrameItem::layer(int index)
{
    if (index < 0 || index >= kLayerCount)
        return nullptr;
    if (!m_layers[index])
    {
        ZuGraphicsMarginsPixmapItem* item = new ZuGraphicsMarginsPixmapItem(this);
        m_layers[index] = item;
        item->setZOrder(index);
        item->anchors()->setFill(this);
        item->setMargins(m_margins);
        item->setDrawCenter((m_frameState & LayerDrawsCenter) != 0);
        if (index != 0)
            item->setVisible(false);
    }
    return m_layers[index];
}

void ZuGraphicsFrameItem::setLayerImage(int index, const ZuImage& image)
{
    ZuGraphicsMarginsPixmapItem* item = layer(index);
    if (!item)
        return;
    item->setImage(image);
    // The layer fills the frame whatever size its image has.
    item->anchors()->setFill(nullptr);
    item->anchors()->setFill(this);
    syncAnimation();
    invalidate();
}

void ZuGraphicsFrameItem::setStateImage(int index, const ZuUrl& url)
{
    setLayerImage(index, ZuImage::load(url));
}

void ZuGraphicsFrameItem::setMargins(const ZuIntRect& margins)
{
    m_margins = margins;
    for (ZuGraphicsMarginsPixmapItem* item : m_layers)
        if (item)
            item->setMargins(margins);
    invalidate();
}

void ZuGraphicsFrameItem::setFillColor(const ZuColor& color)
{
    m_fillColor = color;
    invalidate();
}

void ZuGraphicsFrameItem::setRepaintOnStateChange(bool on)
{
    m_frameState = on ? (m_frameState | RepaintOnStateChange) : (m_frameState & ~RepaintOnStateChange);
}

void ZuGraphicsFrameItem::setState(uint8_t bit, int layerIndex, bool on)
{
    if (((m_frameState & bit) != 0) == on)
        return;
    m_frameState = on ? (m_frameState | bit) : (m_frameState & ~bit);
    syncAnimation();
    if (m_frameState & RepaintOnStateChange)
        invalidate();
    applyStateLayer(layerIndex, on);
}

void ZuGraphicsFrameItem::applyStateLayer(int index, bool on)
{
    ZuGraphicsMarginsPixmapItem* item = existingLayer(index);
    if (!item || item->image().isNull())
        return;
    if (isFadeLayer(index))
    {
        item->setVisible(true);
        if (on)
            fadeLayer(item, 0.0, 1.0, kFadeInMs);
        else
            fadeLayer(item, 1.0, 0.0, kFadeOutMs);
    }
    else
        item->setVisible(on);
}

void ZuGraphicsFrameItem::fadeLayer(ZuGraphicsItem* item, double from, double to, int duration)
{
    item->stopAnimations();
    ZuPropertyAnimation* animation = new ZuPropertyAnimation();
    animation->setTargetObject(item);
    animation->setPropertyName(ZuString("opacity"));
    animation->setStartValue(ZuVariant(from));
    animation->setEndValue(ZuVariant(to));
    animation->setEasingCurve(ZuEasingCurve(3));
    animation->setDuration(duration);
    animation->start(ZuAbstractAnimation::DeleteWhenStopped);
}

ZuImage ZuGraphicsFrameItem::currentImage() const
{
    const struct
    {
        uint8_t bit;
        int layer;
    } order[] = {{Disabled, 4}, {Pressed, 2}, {Focus, 3}, {Hover, 1}};
    for (const auto& o : order)
        if ((m_frameState & o.bit) && m_layers[o.layer] && !m_layers[o.layer]->image().isNull())
            return m_layers[o.layer]->image();
    return m_layers[0] ? m_layers[0]->image() : ZuImage();
}

void ZuGraphicsFrameItem::nextAnimationFrame()
{
    ZuImage image = currentImage();
    if (image.frameCount() < 2)
        return;
    image.setActiveFrame(image.activeFrame() + 1);
    if (ZuFrameTicker* ticker = ZuFrameTicker::instance())
        ticker->schedule(this, image.activeFrameDelay());
    invalidate();
}

void ZuGraphicsFrameItem::syncAnimation()
{
    ZuImage image = currentImage();
    ZuFrameTicker* ticker = ZuFrameTicker::instance();
    if (image.isNull() || !ticker)
        return;
    if (image.frameCount() < 2)
    {
        ticker->schedule(this, 0);
        return;
    }
    if (image.activeFrameDelay() > 0)
    {
        ticker->schedule(this, image.activeFrameDelay());
        return;
    }
    // Frames without a delay are passed over, but never more than one round of them.
    for (int step = 0; step < image.frameCount() && image.activeFrameDelay() <= 0; ++step)
        nextAnimationFrame();
}

void ZuGraphicsFrameItem::draw(ZuPainter* painter)
{
    if (m_fillColor.alpha() != 0)
        painter->fillRect(ZuRealRect::fromIntRect(localRect().toIntRect()), m_fillColor);
}

// ---- default item handler ----------------------------------------------------------------------------------

void ZuDefaultItemEventHandler::repaintItem()
{
    if (ZuGraphicsItem* item = owner())
        item->invalidate();
}

void ZuDefaultItemEventHandler::handleEvent(ZuEvent* event)
{
    if (!event || event->isAccepted())
        return;
    const ZuRttiClass* c = event->eventClass();
    if (event->isA(ZuMouseEvent::staticRttiClass()))
    {
        if (c == ZuMouseDownEvent::staticRttiClass()) mouseDown(event);
        else if (c == ZuMouseUpEvent::staticRttiClass()) mouseUp(event);
        else if (c == ZuMouseWheelEvent::staticRttiClass()) mouseWheel(event);
        else if (c == ZuMouseMoveEvent::staticRttiClass()) mouseMove(event);
        else if (c == ZuMouseDbClickEvent::staticRttiClass()) mouseDoubleClick(event);
        else if (c == ZuMouseClickedEvent::staticRttiClass()) mouseClicked(event);
    }
    else if (event->isA(ZuKeyEvent::staticRttiClass()))
    {
        if (c == ZuKeyDownEvent::staticRttiClass()) keyDown(event);
        else if (c == ZuKeyUpEvent::staticRttiClass()) keyUp(event);
    }
    else if (event->isA(ZuCharEvent::staticRttiClass()))
        charTyped(event);
    else if (event->isA(ZuHoverEvent::staticRttiClass()))
    {
        if (c == ZuHoverEnterEvent::staticRttiClass()) hoverEnter(event);
        else if (c == ZuHoverLeaveEvent::staticRttiClass()) hoverLeave(event);
    }
    else if (event->isA(ZuFocusEvent::staticRttiClass()))
    {
        if (c == ZuFocusInEvent::staticRttiClass()) focusIn(event);
        else if (c == ZuFocusOutEvent::staticRttiClass()) focusOut(event);
    }
    else if (event->isA(ZuSceneDragEvent::staticRttiClass()))
    {
        if (c == ZuDragStartEvent::staticRttiClass()) dragStart(event);
        else if (c == ZuDragMoveEvent::staticRttiClass()) dragMove(event);
        else if (c == ZuDragEndEvent::staticRttiClass()) dragEnd(event);
    }
}

// ---- widget handler and widget item ------------------------------------------------------------------------

ZuWidgetEventHandler::ZuWidgetEventHandler(ZuGraphicsItem* owner, ZuGraphicsFrameItem* frame)
    : ZuDefaultItemEventHandler(owner), m_frame(frame)
{
}

ZuWidgetEventHandler::~ZuWidgetEventHandler()
{
    // A widget that goes while the pointer is over it gets no leave: its hand cursor goes with it.
    if (m_handPushed)
        ZuCursor::popOverride();
    delete m_signals;
}

ZuEventSignalDispatch* ZuWidgetEventHandler::signalDispatch()
{
    if (!m_signals)
        m_signals = new ZuEventSignalDispatch();
    return m_signals;
}

void ZuWidgetEventHandler::handleEvent(ZuEvent* event)
{
    if (!event)
        return;
    // The window's slots first; what they accept goes no further. A slot that deletes the widget deletes this
    // handler with it: nothing of it is used afterwards.
    if (m_signals)
    {
        ZuGraphicsItem* target = owner();
        ZuGuardedPtr<ZuGraphicsItem> alive(target);
        if (m_signals->dispatch(target, event))
            return;
        if (target && (!alive || alive->eventHandler() != this))
            return;
    }
    ZuDefaultItemEventHandler::handleEvent(event);
}

void ZuWidgetEventHandler::mouseDown(ZuEvent* event)
{
    if (m_frame)
        m_frame->setPressedState(true);
    event->accept();
}

void ZuWidgetEventHandler::mouseUp(ZuEvent* event)
{
    if (m_frame)
        m_frame->setPressedState(false);
    event->accept();
}

bool ZuWidgetEventHandler::showsHandCursor() const
{
    ZuGraphicsItem* item = owner();
    return item && item->testItemFlag(ZuGraphicsItem::ItemCaptionArea) &&
           !item->isInstanceOfNamed(ZuString("ZuFrameWindow"));
}

void ZuWidgetEventHandler::hoverEnter(ZuEvent* event)
{
    repaintItem();
    if (m_frame)
        m_frame->setHoverState(true);
    if (showsHandCursor() && !m_handPushed)
    {
        ZuCursor::pushOverride();
        ZuCursor::setCurrentShape(13);
        m_handPushed = true;
    }
    event->accept();
}

void ZuWidgetEventHandler::hoverLeave(ZuEvent* event)
{
    repaintItem();
    if (m_frame)
        m_frame->setHoverState(false);
    // Popped only when pushed: the flag may have changed while the pointer was over the widget.
    if (m_handPushed)
    {
        ZuCursor::popOverride();
        m_handPushed = false;
    }
    event->accept();
}

void ZuWidgetEventHandler::focusIn(ZuEvent*)
{
    repaintItem();
    if (m_frame)
        m_frame->setFocusState(true);
}

void ZuWidgetEventHandler::focusOut(ZuEvent*)
{
    repaintItem();
    if (m_frame)
        m_frame->setFocusState(false);
}

void ZuWidgetEventHandler::dragStart(ZuEvent* event)
{
    event->accept();
}

void ZuWidgetEventHandler::dragMove(ZuEvent* event)
{
    auto* drag = zuCast<ZuDragMoveEvent>(event);
    if (drag && owner())
        owner()->setPosition(owner()->position().x + drag->movement().x, owner()->position().y + drag->movement().y);
    event->accept();
}

void ZuWidgetEventHandler::dragEnd(ZuEvent* event)
{
    event->accept();
}

ZuWidgetItem::ZuWidgetItem(ZuGraphicsItem* parent) : ZuGraphicsItem(parent)
{
    setItemFlags(ItemFocusable, true);
    setItemFlags(ItemAcceptsHover, true);
    setItemFlags(ItemStopsFocusSearch, true);
    setItemFlags(ItemStopsHitSearch, true);
    setItemFlags(ItemChildrenInside, true);
    setItemFlags(ItemHasNoContent, true);
    setFocusPolicy(2);
    setClickButtons(ZuMouseEvent::LeftButton, true);
    m_background = new ZuGraphicsFrameItem(this);
    m_background->setName(ZuString("background"));
    m_background->anchors()->setFill(this);
    setEventHandler(new ZuWidgetEventHandler(this, m_background));
    setWidgetFlag(true);
}

ZuEventSignalDispatch* ZuWidgetItem::eventSignals()
{
    ZuWidgetEventHandler* handler = zuCast<ZuWidgetEventHandler>(eventHandler());
    return handler ? handler->signalDispatch() : nullptr;
}
