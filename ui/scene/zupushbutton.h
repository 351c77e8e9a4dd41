#ifndef ZUPUSHBUTTON_H
#define ZUPUSHBUTTON_H

// ZuPushButton: the framework's skinned button - a widget whose background frame item shows one image per
// state (0 normal, 1 hover, 2 pressed, 3 focus, 4 disabled), with an optional icon and text laid out in a
// content item that shifts by the press offset while the left button is held. The click reaches windows as
// a ZuMouseClickedEvent through eventSignals. GUI thread.

#include "zuurl.h"
#include "zuwidgetitem.h"

class ZuGraphicsPixmapItem;
class ZuGraphicsSimpleTextItem;

class ZuPushButton : public ZuWidgetItem
{
    ZU_DECLARE_CLASS(ZuPushButton)

public:
    explicit ZuPushButton(ZuGraphicsItem* parent = nullptr);

    void setStateImage(int state, const ZuUrl& url);
    /// Sets the normal skin and sizes the button to it.
    void setNormalImage(const ZuUrl& url);
    void setText(const ZuString& text);
    void setIcon(const ZuUrl& url);
    void setHorizontal(bool horizontal);
    bool isHorizontal() const { return m_horizontal; }
    void setChildMargins(double iconMargin, double textMargin, double textEndMargin);
    void useTextOnly();
    void useIconOnly();
    void fitToIconAndText();

    ZuGraphicsItem* content() const { return m_content; }
    ZuGraphicsPixmapItem* iconItem() const { return m_icon; }
    ZuGraphicsSimpleTextItem* textItem() const { return m_text; }
    const ZuRealPoint& pressOffset() const { return m_pressOffset; }

private:
    static void onPressed(ZuGraphicsItem* item, ZuEvent* event);
    static void onReleased(ZuGraphicsItem* item, ZuEvent* event);
    void ensureText();
    void ensureIcon();

    ZuGraphicsItem* m_content = nullptr;
    ZuGraphicsPixmapItem* m_icon = nullptr;
    ZuGraphicsSimpleTextItem* m_text = nullptr;
    bool m_horizontal = true;
    ZuRealPoint m_pressOffset{0, 0};
};

#endif // ZUPUSHBUTTON_H
