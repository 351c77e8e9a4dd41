#include "zumessagebox.h"

#include "zuanchors.h"
#include "zuanimation.h"
#include "zudrawableitems.h"
#include "zugraphicsscene.h"
#include "zuguardedptr.h"
#include "zumouseevents.h"
#include "zupositioners.h"
#include "zupropertytable.h"
#include "zupushbutton.h"
#include "zuregion.h"
#include "zuwidgetevents.h"

ZU_IMPLEMENT_CLASS(ZuMessageBox, ZuWidgetItem, 'MBOX')
ZU_REGISTER_CLASS(ZuMessageBox)

namespace
{
struct MessageBoxPropertyTable
{
    ZuPropertyTable table;
    MessageBoxPropertyTable()
    {
        // The item's own properties ("opacity") stay reachable through the fall-back to the item.
        ZuGraphicsItem::registerProperties();
        table.registerProperty(ZuString("flash"), ZuIntPropertyAccessor::forMembers<ZuMessageBox>(
                                                      &ZuMessageBox::setFlash, &ZuMessageBox::flash));
    }
};
} // namespace

ZuMessageBox::ZuMessageBox(ZuGraphicsItem* parent) : ZuWidgetItem(parent)
{
    setVisible(false);
    setZOrder(10);
    setCaptionMode(2);
    if (parent)
        anchors()->setFill(parent);

    m_panel = new ZuWidgetItem(this);
    m_panel->setLocalRect(ZuRealRect(0, 0, 340, 200));
    m_panel->anchors()->setCenterIn(this);
    const ZuRegion corners(ZuIntRect(0, 0, 339, 199), 6, 6);
    m_panel->setClipShape(&corners);
    m_panel->setItemFlags(ItemClipsChildren, true);

    m_background = new ZuGraphicsMarginsPixmapItem(m_panel);
    m_background->setName(ZuString("background"));
    m_background->anchors()->setFill(m_panel);

    auto* titleArea = new ZuGraphicsItem(m_panel);
    titleArea->ZuGraphicsItem::setHeight(38);
    titleArea->anchors()->setLeft(ZuAnchorLine(m_panel, ZuAnchors::AnchorLeft));
    titleArea->anchors()->setTop(ZuAnchorLine(m_panel, ZuAnchors::AnchorTop));
    titleArea->anchors()->setRight(ZuAnchorLine(m_panel, ZuAnchors::AnchorRight));

    m_titleIcon = new ZuGraphicsPixmapItem(titleArea);
    m_titleIcon->anchors()->setLeft(ZuAnchorLine(titleArea, ZuAnchors::AnchorLeft));
    m_titleIcon->anchors()->setLeftMargin(8);
    m_titleIcon->anchors()->setVerticalCenter(ZuAnchorLine(titleArea, ZuAnchors::AnchorVCenter));

    m_titleText = new ZuGraphicsSimpleTextItem(titleArea);
    m_titleText->anchors()->setLeft(ZuAnchorLine(m_titleIcon, ZuAnchors::AnchorRight));
    m_titleText->anchors()->setVerticalCenter(ZuAnchorLine(titleArea, ZuAnchors::AnchorVCenter));
    m_titleText->anchors()->setVerticalCenterOffset(-5);

    m_close = makeButton(titleArea, "closed", "msgBoxCloseBtn");
    m_close->setNormalImage(ZuUrl("zugui:close_normal.png"));
    m_close->setStateImage(1, ZuUrl("zugui:close_hover.png"));
    m_close->setStateImage(2, ZuUrl("zugui:close_down.png"));
    m_close->anchors()->setTop(ZuAnchorLine(titleArea, ZuAnchors::AnchorTop));
    m_close->anchors()->setRight(ZuAnchorLine(titleArea, ZuAnchors::AnchorRight));

    auto* buttonBar = new ZuGraphicsItem(m_panel);
    buttonBar->ZuGraphicsItem::setHeight(40);
    buttonBar->anchors()->setLeft(ZuAnchorLine(m_panel, ZuAnchors::AnchorLeft));
    buttonBar->anchors()->setRight(ZuAnchorLine(m_panel, ZuAnchors::AnchorRight));
    buttonBar->anchors()->setBottom(ZuAnchorLine(m_panel, ZuAnchors::AnchorBottom));
    buttonBar->anchors()->setBottomMargin(40);

    m_cancel = makeButton(buttonBar, "cancle", "msgBoxCancelBtn");
    m_cancel->useTextOnly();
    m_cancel->setText(ZuString("Cancle"));
    m_cancel->anchors()->setRight(ZuAnchorLine(buttonBar, ZuAnchors::AnchorRight));
    m_cancel->anchors()->setRightMargin(6);
    m_cancel->anchors()->setVerticalCenter(ZuAnchorLine(buttonBar, ZuAnchors::AnchorVCenter));

    m_ok = makeButton(buttonBar, "ok", "msgBoxOkBtn");
    m_ok->useTextOnly();
    m_ok->setText(ZuString("OK"));
    m_ok->anchors()->setRight(ZuAnchorLine(m_cancel, ZuAnchors::AnchorLeft));
    m_ok->anchors()->setRightMargin(10);
    m_ok->anchors()->setVerticalCenter(ZuAnchorLine(buttonBar, ZuAnchors::AnchorVCenter));

    auto* contentArea = new ZuGraphicsItem(m_panel);
    contentArea->anchors()->setLeft(ZuAnchorLine(m_panel, ZuAnchors::AnchorLeft));
    contentArea->anchors()->setRight(ZuAnchorLine(m_panel, ZuAnchors::AnchorRight));
    contentArea->anchors()->setTop(ZuAnchorLine(titleArea, ZuAnchors::AnchorBottom));
    contentArea->anchors()->setBottom(ZuAnchorLine(buttonBar, ZuAnchors::AnchorTop));

    m_row = new ZuRowPositioner(contentArea);
    m_row->setSpacing(10);
    m_row->anchors()->setFill(contentArea);
    m_row->anchors()->setLeftMargin(30);
    m_row->anchors()->setTopMargin(-10);

    m_messageIcon = new ZuGraphicsPixmapItem(m_row);
    m_messageIcon->setAccessibleName(ZuString("msgBoxIcon"));
    m_messageIcon->anchors()->setVerticalCenter(ZuAnchorLine(m_row, ZuAnchors::AnchorVCenter));
    m_messageText = new ZuGraphicsSimpleTextItem(m_row);
    m_messageText->setAccessibleName(ZuString("msgBoxText"));
    m_messageText->anchors()->setVerticalCenter(ZuAnchorLine(m_row, ZuAnchors::AnchorVCenter));

    m_border = new ZuGraphicsMarginsPixmapItem(this);
    m_border->setName(ZuString("border"));
    m_border->setZOrder(1);
    m_border->anchors()->setFill(m_panel);
    m_border->anchors()->setMargins(-8);
    m_border->setMargins(ZuIntRect(12, 12, 12, 12));
    m_border->setImageUrl(ZuUrl("zugui:shadow.png"));

    if (ZuItemEventHandler* handler = eventHandler())
        handler->addEventCallback(ZuMouseClickedEvent::staticRttiClass(), &ZuMessageBox::onBoxClicked);
}

ZuPushButton* ZuMessageBox::makeButton(ZuGraphicsItem* parent, const char* name, const char* accessibleName)
{
    auto* button = new ZuPushButton(parent);
    button->setName(ZuString(name));
    button->setAccessibleName(ZuString(accessibleName));
    button->eventHandler()->addEventCallback(ZuMouseClickedEvent::staticRttiClass(), &ZuMessageBox::onButtonClicked);
    return button;
}

void ZuMessageBox::popup()
{
    setVisible(true);
    if (ZuGraphicsScene* s = scene())
        s->setTrackedItem(ZuGraphicsScene::PressTarget, nullptr);
}

void ZuMessageBox::setText(const ZuString& text)
{
    m_messageText->setText(text);
}

ZuPushButton* ZuMessageBox::button(int which) const
{
    switch (which)
    {
    case OkButton:
        return m_ok;
    case CancelButton:
        return m_cancel;
    case CloseButton:
        return m_close;
    default:
        return nullptr;
    }
}

void ZuMessageBox::setButtonText(int which, const ZuString& text)
{
    if (ZuPushButton* b = button(which))
        b->setText(text);
}

void ZuMessageBox::setFlash(int32_t value)
{
    m_flash = value;
    m_border->setVisible(value % 2 == 0);
}

// ---- properties --------------------------------------------------------------------------------------------

const ZuPropertyTable* ZuMessageBox::registerProperties()
{
    static MessageBoxPropertyTable* table = new MessageBoxPropertyTable();
    return &table->table;
}

void ZuMessageBox::setProperty(const ZuString& name, const ZuVariant& value)
{
    const ZuPropertyTable* table = registerProperties();
    if (table->contains(name))
        table->setValue(this, name, value);
    else
        ZuWidgetItem::setProperty(name, value);
}

ZuVariant ZuMessageBox::property(const ZuString& name)
{
    const ZuPropertyTable* table = registerProperties();
    return table->contains(name) ? table->getValue(this, name) : ZuWidgetItem::property(name);
}

bool ZuMessageBox::hasProperty(const ZuString& name)
{
    return registerProperties()->contains(name) || ZuWidgetItem::hasProperty(name);
}

// ---- clicks ------------------------------------------------------------------------------------------------

void ZuMessageBox::onButtonClicked(ZuGraphicsItem* button, ZuEvent*)
{
    // button -> button bar or title area -> panel -> box
    ZuGraphicsItem* up = button;
    for (int i = 0; i < 3 && up; ++i)
        up = up->parent();
    auto* box = zuCast<ZuMessageBox>(up);
    if (!box)
        return;
    box->setVisible(false);
    ZuMessageBoxEvent result;
    result.setResultButton(button == box->m_ok ? OkButton : button == box->m_cancel ? CancelButton : CloseButton);
    // The window's slot runs now, while the box still exists.
    ZuGuardedPtr<ZuMessageBox> alive(box);
    box->sendEventToSelf(&result);
    if (ZuMessageBox* still = alive.get())
        still->deleteLater();
}

void ZuMessageBox::onBoxClicked(ZuGraphicsItem* item, ZuEvent*)
{
    auto* box = zuCast<ZuMessageBox>(item);
    if (!box || box->animationCount() > 0)
        return;
    auto* animation = new ZuPropertyAnimation();
    animation->setTargetObject(box);
    animation->setPropertyName(ZuString("flash"));
    animation->setStartValue(ZuVariant(1));
    animation->setEndValue(ZuVariant(30));
    animation->setDuration(1000);
    animation->start(ZuAbstractAnimation::DeleteWhenStopped);
}
