#include "zuprogressbar.h"

#include "zuanchors.h"
#include "zudrawableitems.h"
#include "zuimage.h"
#include "zumouseevents.h"

#include <algorithm>
#include <cmath>

ZU_IMPLEMENT_CLASS(ZuProgressBar, ZuWidgetItem, 'PSBR')
ZU_REGISTER_CLASS(ZuProgressBar)
ZU_IMPLEMENT_CLASS(ZuLabel, ZuWidgetItem, 'LAEL')
ZU_REGISTER_CLASS(ZuLabel)
ZU_IMPLEMENT_CLASS(ZuImageWidget, ZuWidgetItem, 'IEWT')
ZU_REGISTER_CLASS(ZuImageWidget)

namespace
{
void setEditSkins(ZuGraphicsFrameItem* frame)
{
    frame->setStateImage(0, ZuUrl("zugui:edit_normal.png"));
    frame->setStateImage(1, ZuUrl("zugui:edit_hover.png"));
    frame->setStateImage(3, ZuUrl("zugui:edit_focus.png"));
    frame->setStateImage(2, ZuUrl("zugui:edit_pressdown.png"));
    frame->setStateImage(4, ZuUrl("zugui:edit_disable.png"));
}
} // namespace

ZuProgressBar::ZuProgressBar(ZuGraphicsItem* parent) : ZuWidgetItem(parent)
{
    setName(ZuString("progressBar"));
    setValue(0);
    setLocalRect(ZuRealRect(0, 0, 120, 22));
    background()->setMargins(ZuIntRect(3, 3, 3, 3));
    setEditSkins(background());
    m_bar = new ZuGraphicsMarginsPixmapItem(this);
    m_bar->setName(ZuString("rect"));
    updateBar();
}

void ZuProgressBar::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    setValue(m_value);
}

void ZuProgressBar::setValue(double value)
{
    // A value that is not a number would pass the clamp and reach the integer conversion of the width.
    if (std::isnan(value))
        value = m_minimum;
    m_value = std::max(std::min(value, m_maximum), m_minimum);
    updateBar();
}

void ZuProgressBar::setBarImage(const ZuUrl& url)
{
    m_bar->setImageUrl(url);
    m_bar->setMargins(ZuIntRect(1, 0, 10, 0));
}

void ZuProgressBar::setInsets(int left, int top, int right, int bottom)
{
    m_insets = ZuIntRect(left, top, right, bottom);
    updateBar();
}

void ZuProgressBar::updateBar()
{
    if (!m_bar || !(m_maximum > 1e-6))
        return;
    const ZuIntRect r = localRect().toIntRect();
    const int innerLeft = r.left + m_insets.left;
    const int innerRight = r.right - m_insets.right;
    const int innerWidth = innerRight - innerLeft + 1;
    const int innerHeight = (r.bottom - m_insets.bottom) - (r.top + m_insets.top) + 1;
    if (innerWidth <= 0 || innerHeight <= 0)
        return;
    m_bar->setWidth(static_cast<double>(static_cast<int>(innerWidth * m_value / m_maximum)));
}

void ZuProgressBar::afterChange(int code, const ZuVariant& newValue, const ZuVariant& oldValue)
{
    ZuWidgetItem::afterChange(code, newValue, oldValue);
    if (code == ChangeGeometry)
        updateBar();
}

ZuLabel::ZuLabel(ZuGraphicsItem* parent) : ZuWidgetItem(parent)
{
    setItemFlags(ItemFocusable | ItemAcceptsHover | ItemStopsFocusSearch | ItemStopsHitSearch, false);
    setFocusPolicy(0);
    setClickButtons(ZuMouseEvent::LeftButton, false);
    setName(ZuString("label"));
    m_text = new ZuGraphicsSimpleTextItem(this);
    m_text->setName(ZuString("text"));
    m_text->anchors()->setCenterIn(this);
}

void ZuLabel::setText(const ZuString& text)
{
    m_text->setText(text);
    const ZuRealRect r = m_text->localRect();
    setLocalRect(ZuRealRect(r.x, r.y, r.width + 4, r.height + 4));
}

ZuImageWidget::ZuImageWidget(ZuGraphicsItem* parent) : ZuWidgetItem(parent)
{
    setName(ZuString("imagewidget"));
    background()->setName(ZuString("background"));
    setEditSkins(background());
    background()->setMargins(ZuIntRect(6, 6, 6, 6));
}

void ZuImageWidget::setImage(const ZuUrl& url)
{
    if (!m_image)
    {
        m_image = new ZuGraphicsPixmapItem(this);
        m_image->setName(ZuString("image"));
        m_image->anchors()->setMargins(2);
        m_image->anchors()->setCenterIn(this);
    }
    m_image->setImage(ZuImage::load(url));
    const ZuRealRect r = m_image->localRect();
    setLocalRect(ZuRealRect(r.x, r.y, r.width + 4, r.height + 4));
}
