// Small building helpers shared by the installer's and the uninstaller's skinned windows: pictures, text
// runs and skinned buttons placed by anchors, and the routing of the system menu's commands to the window
// item. Header only; GUI thread.
#pragma once

#include "zuanchors.h"
#include "zuassignlib.h"
#include "zudrawableitems.h"
#include "zueventsignaldispatch.h"
#include "zufont.h"
#include "zuframewindow.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"
#include "zuimage.h"
#include "zuprogressbar.h"
#include "zupushbutton.h"
#include "zuurl.h"
#include "zuwinevents.h"

#include <windows.h>

namespace setupkit
{

inline ZuGraphicsPixmapItem* pixmap(ZuGraphicsItem* parent, const char* url)
{
    auto* item = new ZuGraphicsPixmapItem(parent);
    if (url)
        item->setImage(ZuImage::load(ZuUrl(url)));
    return item;
}

inline ZuGraphicsSimpleTextItem* text(ZuGraphicsItem* parent, const ZuString& value, int pixelSize,
                                      const ZuColor& color)
{
    auto* item = new ZuGraphicsSimpleTextItem(parent);
    ZuFont font = item->font();
    font.setPixelSize(pixelSize);
    font.setColor(color);
    item->setFont(font);
    item->setText(value);
    return item;
}

inline void setTextColor(ZuGraphicsSimpleTextItem* item, const ZuColor& color)
{
    ZuFont font = item->font();
    font.setColor(color);
    item->setFont(font);
    item->invalidate();
}

/// The close (or minimise) button: three state images, sized to the normal one.
inline ZuPushButton* imageButton(ZuGraphicsItem* parent, const char* normal, const char* hover, const char* pressed)
{
    auto* button = new ZuPushButton(parent);
    button->setNormalImage(ZuUrl(normal));
    button->setStateImage(1, ZuUrl(hover));
    button->setStateImage(2, ZuUrl(pressed));
    return button;
}

/// A text-only skinned button of the given size; frame margins make the skin a nine-grid.
inline ZuPushButton* textButton(ZuGraphicsItem* parent, const ZuString& label, int pixelSize, const ZuColor& color,
                                const ZuIntRect& frameMargins, int width, int height)
{
    auto* button = new ZuPushButton(parent);
    button->useTextOnly();
    button->setText(label);
    if (ZuGraphicsSimpleTextItem* t = button->textItem())
    {
        ZuFont font = t->font();
        if (pixelSize > 0)
            font.setPixelSize(pixelSize);
        font.setColor(color);
        t->setFont(font);
        t->fitToText();
    }
    button->background()->setMargins(frameMargins);
    button->setSize(width, height);
    return button;
}

inline void setSkin(ZuPushButton* button, const char* normal, const char* hover, const char* pressed,
                    const char* disabled = nullptr, const char* focus = nullptr)
{
    button->setStateImage(0, ZuUrl(normal));
    button->setStateImage(1, ZuUrl(hover));
    button->setStateImage(2, ZuUrl(pressed));
    if (focus)
        button->setStateImage(3, ZuUrl(focus));
    if (disabled)
        button->setStateImage(4, ZuUrl(disabled));
}

inline void setButtonText(ZuPushButton* button, const ZuString& label)
{
    button->setText(label);
    if (ZuGraphicsSimpleTextItem* t = button->textItem())
        t->fitToText();
}

/// Enables or disables a widget and shows the matching layer of its skin.
inline void setEnabled(ZuWidgetItem* widget, bool on)
{
    widget->setEnabled(on);
    widget->background()->setDisabledState(!on);
}

/// A thin bar over a one-image track: no hover, focus or clicks; dragging it drags the window.
inline ZuProgressBar* progressBar(ZuGraphicsItem* parent, const char* track, const char* bar, const ZuIntRect& insets)
{
    auto* progress = new ZuProgressBar(parent);
    progress->setRange(0, 1);
    progress->background()->setMargins(ZuIntRect(0, 0, 0, 0));
    for (int state = 0; state < 5; ++state)
        progress->background()->setStateImage(state, ZuUrl(track));
    progress->setBarImage(ZuUrl(bar));
    progress->setInsets(insets.left, insets.top, insets.right, insets.bottom);
    progress->setItemFlags(ZuGraphicsItem::ItemFocusable | ZuGraphicsItem::ItemAcceptsHover, false);
    progress->setClickButtons(0x7, false);
    progress->setCaptionMode(1);
    progress->setHeight(2);
    return progress;
}

inline void anchorTopLeft(ZuGraphicsItem* item, ZuGraphicsItem* to, double left, double top)
{
    item->anchors()->setLeft(ZuAnchorLine(to, ZuAnchors::AnchorLeft));
    item->anchors()->setTop(ZuAnchorLine(to, ZuAnchors::AnchorTop));
    item->anchors()->setLeftMargin(left);
    item->anchors()->setTopMargin(top);
}

inline void anchorTopRight(ZuGraphicsItem* item, ZuGraphicsItem* to)
{
    item->anchors()->setRight(ZuAnchorLine(to, ZuAnchors::AnchorRight));
    item->anchors()->setTop(ZuAnchorLine(to, ZuAnchors::AnchorTop));
}

/// The system menu's commands (WM_SYSCOMMAND) reach the window item's eventSignals as ZuWinSysCommandEvent.
inline void routeSysCommands(ZuFrameWindow* window)
{
    if (!window->view() || !window->view()->eventHandler())
        return;
    window->view()->eventHandler()->setEventCallback(
        ZuWinSysCommandEvent::staticRttiClass(), [](ZuGraphicsView* view, ZuEvent* e) {
            ZuGraphicsScene* scene = view ? view->scene() : nullptr;
            auto* frame =
                scene ? zuCast<ZuFrameWindow>(scene->trackedItem(ZuGraphicsScene::FrameWindowItem)) : nullptr;
            if (auto* event = zuCast<ZuSceneEvent>(e); frame && event)
                event->setTarget(frame);
        });
}

} // namespace setupkit
