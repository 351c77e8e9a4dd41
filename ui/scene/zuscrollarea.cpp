#include "zuscrollarea.h"

#include "zuanchors.h"
#include "zudragevents.h"
#include "zuimage.h"
#include "zumouseevents.h"
#include "zupushbutton.h"

#include <algorithm>

ZU_IMPLEMENT_CLASS(ZuScrollArea, ZuWidgetItem, 'SLAA')
ZU_REGISTER_CLASS(ZuScrollArea)
ZU_IMPLEMENT_CLASS(ZuScrollBar, ZuWidgetItem, 'SLBR')
ZU_REGISTER_CLASS(ZuScrollBar)
ZU_IMPLEMENT_CLASS(ZuScrollBarEventHandler, ZuWidgetEventHandler, 'SBEH')

namespace
{
constexpr double kTiny = 0.00001;
}

// Watches the area and its content for geometry changes (and the content for its end, so the area never
// holds a deleted content).
class ZuScrollArea::Watcher : public ZuItemChangeListener
{
public:
    explicit Watcher(ZuScrollArea* area) : m_area(area) { setWatchMask(ZuGraphicsItem::WatchGeometry, true); }
    ~Watcher() override { unwatchAll(); }
    void onItemChange(uint32_t mask, ZuGraphicsItem* item, const ZuVariant&, const ZuVariant&) override
    {
        m_area->onWatchedChange(mask, item);
    }

private:
    ZuScrollArea* m_area;
};

// ---- scroll area -------------------------------------------------------------------------------------------

ZuScrollArea::ZuScrollArea(ZuGraphicsItem* parent) : ZuWidgetItem(parent)
{
    setName(ZuString("scrollarea"));
    setItemFlags(ItemClipsChildren, true);
    m_watcher = new Watcher(this);
    m_watcher->setWatchMask(WatchDestroyed, true);
    m_watcher->watchItem(this);
    background()->setZOrder(-2);
    background()->setStateImage(0, ZuUrl("zugui:edit_normal.png"));
    background()->setMargins(ZuIntRect(6, 6, 6, 6));
}

ZuScrollArea::~ZuScrollArea()
{
    // The watcher goes before the children, so their end reaches no half-destroyed area.
    delete m_watcher;
    m_watcher = nullptr;
}

void ZuScrollArea::setContentItem(ZuGraphicsItem* item)
{
    if (item == m_content)
        return;
    if (m_content)
    {
        ZuGraphicsItem* old = m_content;
        m_content = nullptr;
        m_watcher->unwatchItem(old);
        delete old;
    }
    m_content = item;
    if (!item)
        return;
    item->setParent(this);
    item->setZOrder(-1);
    m_watcher->watchItem(item);
    // As if the content had just changed its geometry: bars and place follow its size.
    onWatchedChange(WatchGeometry, item);
    if (ZuItemEventHandler* handler = item->eventHandler())
        handler->addEventCallback(ZuMouseWheelEvent::staticRttiClass(), &ZuScrollArea::wheelOverContent);
}

double ZuScrollArea::contentWidth() const
{
    if (!m_content)
        return 0;
    const ZuAnchors* a = m_content->existingAnchors();
    return m_content->width() + (a ? a->leftMargin() + a->rightMargin() : 0);
}

double ZuScrollArea::contentHeight() const
{
    if (!m_content)
        return 0;
    const ZuAnchors* a = m_content->existingAnchors();
    return m_content->height() + (a ? a->topMargin() + a->bottomMargin() : 0);
}

void ZuScrollArea::onWatchedChange(uint32_t mask, ZuGraphicsItem* item)
{
    if (mask & WatchDestroyed)
    {
        if (item == m_content)
        {
            m_watcher->unwatchItem(item);
            m_content = nullptr;
        }
        return;
    }
    if (!(mask & WatchGeometry) || !m_content || m_updating)
        return;
    updateScrollBars();
    for (ZuScrollBar* bar : {m_horizontal, m_vertical})
        if (bar)
        {
            bar->placeThumb();
            bar->notifyArea();
        }
    placeContent();
}

void ZuScrollArea::updateScrollBars()
{
    if (m_updating)
        return;
    if (height() < contentHeight())
    {
        if (!m_vertical)
        {
            m_vertical = new ZuScrollBar(this);
            m_vertical->setName(ZuString("verticalscroll"));
            m_vertical->setVisible(false);
            m_vertical->setOrientation(ZuScrollBar::Vertical);
            ZuAnchors* a = m_vertical->anchors();
            a->setTopMargin(1);
            a->setBottomMargin(1);
            a->setRightMargin(2);
            a->setTop(ZuAnchorLine(this, ZuAnchors::AnchorTop));
            a->setBottom(ZuAnchorLine(this, ZuAnchors::AnchorBottom));
            a->setRight(ZuAnchorLine(this, ZuAnchors::AnchorRight));
        }
        if (!m_vertical->isVisible())
        {
            m_vertical->setVisible(true);
            m_vertical->anchors()->setBottom(m_horizontal && m_horizontal->isVisible()
                                                 ? ZuAnchorLine(m_horizontal, ZuAnchors::AnchorTop)
                                                 : ZuAnchorLine(this, ZuAnchors::AnchorBottom));
        }
    }
    else if (m_vertical && m_vertical->isVisible())
    {
        m_vertical->setVisible(false);
        m_vertical->setValue(0);
        if (m_horizontal && m_horizontal->isVisible() && m_horizontal->anchors()->rightLine().item == m_vertical)
            m_horizontal->anchors()->setRight(ZuAnchorLine(this, ZuAnchors::AnchorRight));
    }

    if (width() < contentWidth())
    {
        if (!m_horizontal)
        {
            m_horizontal = new ZuScrollBar(this);
            m_horizontal->setName(ZuString("horizontalscroll"));
            m_horizontal->setVisible(false);
            m_horizontal->setOrientation(ZuScrollBar::Horizontal);
            ZuAnchors* a = m_horizontal->anchors();
            a->setLeftMargin(2);
            a->setBottomMargin(2);
            a->setRightMargin(1);
            a->setLeft(ZuAnchorLine(this, ZuAnchors::AnchorLeft));
            a->setRight(m_vertical ? ZuAnchorLine(m_vertical, ZuAnchors::AnchorLeft)
                                   : ZuAnchorLine(this, ZuAnchors::AnchorRight));
            a->setBottom(ZuAnchorLine(this, ZuAnchors::AnchorBottom));
        }
        if (!m_horizontal->isVisible())
        {
            m_horizontal->setVisible(true);
            m_horizontal->anchors()->setRight(m_vertical && m_vertical->isVisible()
                                                  ? ZuAnchorLine(m_vertical, ZuAnchors::AnchorLeft)
                                                  : ZuAnchorLine(this, ZuAnchors::AnchorRight));
        }
    }
    else if (m_horizontal && m_horizontal->isVisible())
    {
        m_horizontal->setVisible(false);
        m_horizontal->setValue(0);
        if (m_vertical && m_vertical->isVisible() && m_vertical->anchors()->bottomLine().item == m_horizontal)
            m_vertical->anchors()->setBottom(ZuAnchorLine(this, ZuAnchors::AnchorBottom));
    }

    if (m_horizontal && m_horizontal->isVisible())
        setFocusProxy(m_horizontal);
    else if (m_vertical && m_vertical->isVisible())
        setFocusProxy(m_vertical);
}

void ZuScrollArea::scrollHorizontal(double fraction)
{
    scrollAlong(ZuScrollBar::Horizontal, fraction);
}

void ZuScrollArea::scrollVertical(double fraction)
{
    scrollAlong(ZuScrollBar::Vertical, fraction);
}

void ZuScrollArea::scrollAlong(int32_t orientation, double fraction)
{
    if (!m_content)
        return;
    const bool vertical = orientation == ZuScrollBar::Vertical;
    const ZuAnchors* a = m_content->existingAnchors();
    const double margin = a ? (vertical ? a->topMargin() : a->leftMargin()) : 0;
    const double view = vertical ? height() : width();
    const double content = vertical ? contentHeight() : contentWidth();
    auto moveContent = [&](double at) { vertical ? m_content->setY(at) : m_content->setX(at); };
    if (view >= content)
    {
        m_content->setDrawRect(ZuRealRect());
        moveContent(margin);
        return;
    }
    if (view < kTiny)
        return;
    m_updating = true;
    moveContent(margin + (view - content) * fraction);
    placeContent();
    m_updating = false;
}

void ZuScrollArea::placeContent()
{
    if (!m_content || !m_content->testItemFlag(ItemClipsSelf | ItemClipsChildren))
        return;
    const ZuAnchors* a = m_content->existingAnchors();
    const double l = a ? a->leftMargin() : 0, t = a ? a->topMargin() : 0;
    const double r = a ? a->rightMargin() : 0, b = a ? a->bottomMargin() : 0;
    const ZuRealPoint topLeft(l, t);
    const ZuRealPoint bottomRight(std::min(l + m_content->width(), width() - r),
                                  std::min(t + m_content->height(), height() - b));
    const ZuTransform inverse = m_content->transform().inverted();
    const ZuRealPoint p0 = inverse.map(topLeft);
    const ZuRealPoint p1 = inverse.map(bottomRight);
    m_content->setDrawRect(ZuRealRect(p0.x, p0.y, p1.x - p0.x, p1.y - p0.y));
}

void ZuScrollArea::wheelOverContent(ZuGraphicsItem* item, ZuEvent* event)
{
    auto* area = item ? zuCast<ZuScrollArea>(item->parent()) : nullptr;
    auto* wheel = zuCast<ZuMouseWheelEvent>(event);
    if (!area || !wheel)
        return;
    ZuScrollBar* bar = area->m_vertical ? area->m_vertical : area->m_horizontal;
    if (!bar)
        return;
    if (wheel->isWheelUp())
        bar->stepBack(bar->step());
    else
        bar->stepForward(bar->step());
}

// ---- scroll bar --------------------------------------------------------------------------------------------

ZuScrollBar::ZuScrollBar(ZuGraphicsItem* parent) : ZuWidgetItem(parent)
{
    m_area = zuCast<ZuScrollArea>(parent);
    background()->setStateImage(0, ZuUrl("zugui:scroll_bk.png"));
    background()->setMargins(ZuIntRect(0, 3, 0, 3));
    ZuGraphicsItem::setWidth(ZuImage::load(ZuUrl("zugui:scroll_bk.png")).size().width);

    m_thumb = new ZuPushButton(this);
    m_thumb->setName(ZuString("thumb"));
    m_thumb->setItemFlags(ItemCaptionArea, true);
    m_thumb->setStateImage(0, ZuUrl("zugui:slider_normal.png"));
    m_thumb->setStateImage(1, ZuUrl("zugui:slider_hover.png"));
    m_thumb->setStateImage(3, ZuUrl("zugui:edit_focus.png"));
    m_thumb->setStateImage(2, ZuUrl("zugui:slider_pressdown.png"));
    m_thumb->setStateImage(4, ZuUrl("zugui:edit_disable.png"));
    m_thumb->background()->setMargins(ZuIntRect(0, 6, 0, 6));
    m_thumb->setNormalImage(ZuUrl("zugui:slider_normal.png"));
    m_thumb->setFocusProxy(this);
    if (ZuItemEventHandler* handler = m_thumb->eventHandler())
        handler->addEventCallback(ZuDragMoveEvent::staticRttiClass(), &ZuScrollBar::onThumbDragged);

    setEventHandler(new ZuScrollBarEventHandler(this, background()));
    setOrientation(Vertical);
    setValue(0);
}

void ZuScrollBar::setOrientation(int32_t orientation)
{
    m_orientation = orientation;
    m_thumb->dropAnchors();
    ZuAnchors* a = m_thumb->anchors();
    if (orientation == Vertical)
    {
        m_thumb->ZuGraphicsItem::setHeight(kThumbLength);
        a->setHorizontalCenter(ZuAnchorLine(this, ZuAnchors::AnchorHCenter));
    }
    else
    {
        // A horizontal bar is as thick as the track picture is wide.
        if (height() < kTiny)
            ZuGraphicsItem::setHeight(width());
        m_thumb->ZuGraphicsItem::setWidth(kThumbLength);
        a->setVerticalCenter(ZuAnchorLine(this, ZuAnchors::AnchorVCenter));
    }
    placeThumb();
}

double ZuScrollBar::thumbStart() const
{
    const ZuAnchors* a = m_thumb->existingAnchors();
    if (!a)
        return 0;
    return m_orientation == Vertical ? a->topMargin() : a->leftMargin();
}

double ZuScrollBar::trackLength() const
{
    const ZuAnchors* a = m_thumb->existingAnchors();
    if (m_orientation == Vertical)
        return height() - m_thumb->height() - (a ? a->topMargin() + a->bottomMargin() : 0);
    return width() - m_thumb->width() - (a ? a->leftMargin() + a->rightMargin() : 0);
}

void ZuScrollBar::placeThumb()
{
    const double at = thumbStart() + trackLength() * m_value;
    if (m_orientation == Vertical)
        m_thumb->setY(at);
    else
        m_thumb->setX(at);
}

double ZuScrollBar::pixelsToValue(double pixels) const
{
    if (pixels == 0 || height() <= kTiny || width() <= kTiny)
        return 0;
    const double track = trackLength();
    return track > kTiny ? pixels / track : 0;
}

void ZuScrollBar::notifyArea()
{
    if (!m_area || m_maximum - m_minimum < kTiny)
        return;
    const double fraction = m_value / (m_maximum - m_minimum);
    if (m_orientation == Vertical)
        m_area->scrollVertical(fraction);
    else
        m_area->scrollHorizontal(fraction);
}

void ZuScrollBar::setValue(double value)
{
    m_value = value;
    placeThumb();
    notifyArea();
}

void ZuScrollBar::moveBy(double delta)
{
    m_value = std::clamp(m_value + delta, m_minimum, m_maximum);
    placeThumb();
    notifyArea();
}

void ZuScrollBar::stepBack(double amount)
{
    if (m_value > m_minimum)
        moveBy(-amount);
}

void ZuScrollBar::stepForward(double amount)
{
    if (m_value < m_maximum)
        moveBy(amount);
}

void ZuScrollBar::scrollBy(double amount)
{
    if (amount > 0)
        stepForward(amount);
    else
        stepBack(-amount);
}

void ZuScrollBar::afterChange(int code, const ZuVariant& newValue, const ZuVariant& oldValue)
{
    ZuWidgetItem::afterChange(code, newValue, oldValue);
    // The track's length follows the bar's size (anchored to the area): the thumb keeps its value's place.
    if (code == ChangeGeometry && m_thumb)
        placeThumb();
}

void ZuScrollBar::onThumbDragged(ZuGraphicsItem* thumb, ZuEvent* event)
{
    auto* bar = thumb ? zuCast<ZuScrollBar>(thumb->parent()) : nullptr;
    auto* drag = zuCast<ZuDragMoveEvent>(event);
    if (!bar || !drag)
        return;
    const double d = bar->m_orientation == Vertical ? drag->movement().y : drag->movement().x;
    bar->scrollBy(bar->pixelsToValue(d));
    // The thumb follows the value only, not the pointer.
    event->accept();
}

// ---- scroll bar handler ------------------------------------------------------------------------------------

void ZuScrollBarEventHandler::mouseWheel(ZuEvent* event)
{
    auto* bar = zuCast<ZuScrollBar>(owner());
    auto* wheel = zuCast<ZuMouseWheelEvent>(event);
    if (!bar || !wheel)
        return;
    if (wheel->isWheelUp())
        bar->stepBack(bar->step());
    else
        bar->stepForward(bar->step());
}

void ZuScrollBarEventHandler::mouseClicked(ZuEvent* event)
{
    auto* bar = zuCast<ZuScrollBar>(owner());
    auto* click = zuCast<ZuMouseClickedEvent>(event);
    if (!bar || !click)
        return;
    const ZuPushButton* thumb = bar->thumb();
    const bool horizontal = bar->orientation() == ZuScrollBar::Horizontal;
    const double p = horizontal ? click->itemPoint().x : click->itemPoint().y;
    const double start = horizontal ? thumb->x() : thumb->y();
    const double end = start + (horizontal ? thumb->width() : thumb->height());
    if (end < p)
        bar->stepForward(bar->step());
    else if (p < start)
        bar->stepBack(bar->step());
}
