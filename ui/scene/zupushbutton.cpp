#include "zupushbutton.h"

#include "zuanchors.h"
#include "zudrawableitems.h"
#include "zuimage.h"
#include "zumouseevents.h"

ZU_IMPLEMENT_CLASS(ZuPushButton, ZuWidgetItem, 'PBTN')
ZU_REGISTER_CLASS(ZuPushButton)

ZuPushButton::ZuPushButton(ZuGraphicsItem* parent) : ZuWidgetItem(parent)
{
    setName(ZuString("pushButton"));
    background()->setMargins(ZuIntRect(3, 3, 3, 3));
    setStateImage(0, ZuUrl("zugui:btn_4word_normal.png"));
    setStateImage(1, ZuUrl("zugui:btn_4word_hover.png"));
    setStateImage(2, ZuUrl("zugui:btn_4word_pushed.png"));
    setNormalImage(ZuUrl("zugui:btn_4word_normal.png"));
    m_content = new ZuGraphicsItem(this);
    m_content->anchors()->setFill(this);
    setHorizontal(true);
    m_pressOffset = ZuRealPoint(1.0, 1.0);
    if (ZuItemEventHandler* handler = eventHandler())
    {
        handler->addEventCallback(ZuMouseDownEvent::staticRttiClass(), &ZuPushButton::onPressed);
        handler->addEventCallback(ZuMouseUpEvent::staticRttiClass(), &ZuPushButton::onReleased);
    }
}

void ZuPushButton::setStateImage(int state, const ZuUrl& url)
{
    background()->setStateImage(state, url);
}

void ZuPushButton::setNormalImage(const ZuUrl& url)
{
    const ZuImage image = ZuImage::load(url);
    const ZuIntSize size = image.size();
    setLocalRect(ZuRealRect(0, 0, size.width, size.height));
    setStateImage(0, url);
}

void ZuPushButton::ensureText()
{
    if (m_text)
        return;
    m_text = new ZuGraphicsSimpleTextItem(m_content);
    m_text->setVisible(false);
    m_text->setName(ZuString("text"));
    setHorizontal(m_horizontal);
}

void ZuPushButton::ensureIcon()
{
    if (m_icon)
        return;
    m_icon = new ZuGraphicsPixmapItem(m_content);
    m_icon->setVisible(false);
    m_icon->setName(ZuString("icon"));
    setHorizontal(m_horizontal);
}

void ZuPushButton::setText(const ZuString& text)
{
    ensureText();
    m_text->setText(text);
    m_text->setVisible(true);
}

void ZuPushButton::setIcon(const ZuUrl& url)
{
    ensureIcon();
    m_icon->setImage(ZuImage::load(url));
    m_icon->setVisible(true);
}

void ZuPushButton::setHorizontal(bool horizontal)
{
    m_horizontal = horizontal;
    if (m_icon)
    {
        m_icon->dropAnchors();
        ZuAnchors* a = m_icon->anchors();
        if (horizontal)
        {
            a->setLeft(ZuAnchorLine(m_content, ZuAnchors::AnchorLeft));
            a->setVerticalCenter(ZuAnchorLine(m_content, ZuAnchors::AnchorVCenter));
        }
        else
        {
            a->setTop(ZuAnchorLine(m_content, ZuAnchors::AnchorTop));
            a->setHorizontalCenter(ZuAnchorLine(m_content, ZuAnchors::AnchorHCenter));
        }
    }
    if (m_text)
    {
        m_text->dropAnchors();
        ZuAnchors* a = m_text->anchors();
        if (horizontal)
        {
            a->setLeft(m_icon ? ZuAnchorLine(m_icon, ZuAnchors::AnchorRight)
                              : ZuAnchorLine(m_content, ZuAnchors::AnchorLeft));
            a->setVerticalCenter(ZuAnchorLine(m_content, ZuAnchors::AnchorVCenter));
        }
        else
        {
            a->setTop(m_icon ? ZuAnchorLine(m_icon, ZuAnchors::AnchorBottom)
                             : ZuAnchorLine(m_content, ZuAnchors::AnchorTop));
            a->setHorizontalCenter(ZuAnchorLine(m_content, ZuAnchors::AnchorHCenter));
        }
    }
}

void ZuPushButton::setChildMargins(double iconMargin, double textMargin, double textEndMargin)
{
    if (!m_icon || !m_text)
        return;
    if (m_horizontal)
    {
        m_icon->anchors()->setLeftMargin(iconMargin);
        m_text->anchors()->setLeftMargin(textMargin);
    }
    else
    {
        m_icon->anchors()->setTopMargin(iconMargin);
        m_text->anchors()->setTopMargin(textMargin);
    }
    m_text->anchors()->setRightMargin(textEndMargin);
}

void ZuPushButton::useTextOnly()
{
    delete m_icon;
    m_icon = nullptr;
    ensureText();
    m_text->dropAnchors();
    m_text->anchors()->setCenterIn(m_content);
}

void ZuPushButton::useIconOnly()
{
    delete m_text;
    m_text = nullptr;
    ensureIcon();
    m_icon->dropAnchors();
    m_icon->anchors()->setCenterIn(m_content);
}

void ZuPushButton::fitToIconAndText()
{
    if (!m_icon || !m_text)
        return;
    ZuAnchors* t = m_text->anchors();
    ZuAnchors* i = m_icon->anchors();
    if (m_horizontal)
        ZuGraphicsItem::setWidth(m_text->width() + m_icon->width() + t->leftMargin() + i->leftMargin() + t->rightMargin());
    else
        ZuGraphicsItem::setHeight(m_text->height() + m_icon->height() + t->topMargin() + i->topMargin() +
                                  t->bottomMargin());
}

void ZuPushButton::onPressed(ZuGraphicsItem* item, ZuEvent*)
{
    auto* button = zuCast<ZuPushButton>(item);
    if (!button)
        return;
    ZuAnchors* a = button->m_content->anchors();
    a->setLeftMargin(button->m_pressOffset.x);
    a->setRightMargin(-button->m_pressOffset.x);
    a->setTopMargin(button->m_pressOffset.y);
    a->setBottomMargin(-button->m_pressOffset.y);
}

void ZuPushButton::onReleased(ZuGraphicsItem* item, ZuEvent*)
{
    auto* button = zuCast<ZuPushButton>(item);
    if (!button)
        return;
    // Each edge on its own: the press set them one by one, so the common margin is still 0 and setMargins(0)
    // would leave the content where the press put it.
    ZuAnchors* a = button->m_content->anchors();
    a->setLeftMargin(0);
    a->setRightMargin(0);
    a->setTopMargin(0);
    a->setBottomMargin(0);
}
