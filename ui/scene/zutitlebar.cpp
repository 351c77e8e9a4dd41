#include "zutitlebar.h"

#include "zuanchors.h"
#include "zudrawableitems.h"
#include "zuframewindow.h"
#include "zumouseevents.h"
#include "zupositioners.h"
#include "zuprogressbar.h"
#include "zupushbutton.h"
#include "zuvariant.h"

ZU_IMPLEMENT_CLASS(ZuTitleBar, ZuWidgetItem, 'TEAR')
ZU_REGISTER_CLASS(ZuTitleBar)

ZuTitleBar::ZuTitleBar(ZuGraphicsItem* parent) : ZuWidgetItem(parent)
{
    ZuGraphicsItem::setHeight(50);
    setItemFlags(ItemCaptionArea | ItemFocusable | ItemAcceptsHover | ItemStopsHitSearch, false);
    setClickButtons(ZuMouseEvent::LeftButton, false);
    setCaptionMode(1);
    setName(ZuString("titlebar"));
    m_icon = new ZuImageWidget(this);
    m_icon->setName(ZuString("icon"));
    m_icon->anchors()->setLeft(ZuAnchorLine(this, ZuAnchors::AnchorLeft));
    m_icon->anchors()->setLeftMargin(3);
    m_icon->anchors()->setVerticalCenter(ZuAnchorLine(this, ZuAnchors::AnchorVCenter));
    m_icon->setCaptionMode(1);
    m_caption = new ZuLabel(this);
    m_caption->setName(ZuString("caption"));
    m_caption->textItem()->setPixelSize(18);
    m_caption->anchors()->setLeft(ZuAnchorLine(m_icon, ZuAnchors::AnchorRight));
    m_caption->anchors()->setLeftMargin(2);
    m_caption->anchors()->setVerticalCenter(ZuAnchorLine(this, ZuAnchors::AnchorVCenter));
    m_caption->setCaptionMode(1);
    m_icon->setImage(ZuUrl("zugui:head.png"));
    if (auto* frame = zuCast<ZuFrameWindow>(parent))
        bindFrameWindow(frame);
}

ZuTitleBar::~ZuTitleBar()
{
    m_window = nullptr;
}

ZuPushButton* ZuTitleBar::addButton(const char* name, const char* normal, const char* hover, const char* down)
{
    auto* button = new ZuPushButton(m_row);
    button->setName(ZuString(name));
    button->setNormalImage(ZuUrl(normal));
    button->setStateImage(1, ZuUrl(hover));
    button->setStateImage(2, ZuUrl(down));
    button->eventHandler()->addEventCallback(ZuMouseClickedEvent::staticRttiClass(), &ZuTitleBar::onButtonClicked);
    return button;
}

void ZuTitleBar::bindFrameWindow(ZuFrameWindow* window)
{
    if (window == m_window)
        return;
    if (window)
    {
        delete m_row;
        m_row = new ZuRowPositioner(this);
        m_row->setName(ZuString("buttonList"));
        m_row->anchors()->setTopMargin(1);
        m_row->anchors()->setRight(ZuAnchorLine(this, ZuAnchors::AnchorRight));
        m_row->anchors()->setTop(ZuAnchorLine(this, ZuAnchors::AnchorTop));
        if (window->testWindowAttribute(ZuFrameWindow::Resizable))
        {
            addButton("minimum", "zugui:min_normal.png", "zugui:min_hover.png", "zugui:min_down.png");
            addButton("restore", "zugui:restore_normal.png", "zugui:restore_hover.png", "zugui:restore_down.png")
                ->setVisible(false);
            addButton("maximum", "zugui:max_normal.png", "zugui:max_hover.png", "zugui:max_down.png");
        }
        addButton("closed", "zugui:close_normal.png", "zugui:close_hover.png", "zugui:close_down.png");
        m_caption->setText(window->title());
        anchors()->setLeft(ZuAnchorLine(window, ZuAnchors::AnchorLeft));
        anchors()->setRight(ZuAnchorLine(window, ZuAnchors::AnchorRight));
        anchors()->setTop(ZuAnchorLine(window, ZuAnchors::AnchorTop));
    }
    m_window = window;
}

ZuPushButton* ZuTitleBar::button(const char* name) const
{
    if (!m_row)
        return nullptr;
    for (ZuGraphicsItem* child : m_row->children().constVector())
        if (child->name() == ZuString(name))
            return zuCast<ZuPushButton>(child);
    return nullptr;
}

void ZuTitleBar::afterChange(int code, const ZuVariant& newValue, const ZuVariant& oldValue)
{
    if (code == ChangeParent)
        if (auto* frame = zuCast<ZuFrameWindow>(parent()))
            bindFrameWindow(frame);
    ZuWidgetItem::afterChange(code, newValue, oldValue);
}

void ZuTitleBar::onButtonClicked(ZuGraphicsItem* button, ZuEvent*)
{
    ZuGraphicsItem* row = button ? button->parent() : nullptr;
    auto* bar = row ? zuCast<ZuTitleBar>(row->parent()) : nullptr;
    if (!bar || !bar->m_window)
        return;
    const ZuString& name = button->name();
    if (name == ZuString("closed"))
        bar->m_window->close();
    else if (name == ZuString("maximum"))
        bar->m_window->show(3);
    else if (name == ZuString("minimum"))
        bar->m_window->show(2);
    else if (name == ZuString("restore"))
        bar->m_window->show(9);
}
