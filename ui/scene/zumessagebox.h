#ifndef ZUMESSAGEBOX_H
#define ZUMESSAGEBOX_H

// ZuMessageBox: a message box drawn inside a window. It covers its parent (above its siblings) and holds a
// rounded 340 x 200 panel with a title line and close button, a message with an icon, and OK and cancel
// buttons:
//
//   +-- panel ----------------------------[x]+   title area, 38 high: icon, title text, "closed"
//   |   (i)  message text                    |   row of message icon and text
//   |                      [ OK ] [ Cancle ] |   button bar, 40 high, 40 above the bottom
//   +----------------------------------------+
//
// A click on one of the three buttons hides the box, sends a ZuMessageBoxEvent naming the button (0 OK,
// 1 cancel, 2 close) to the box itself - where the window's slot reads it through eventSignals - and
// deletes the box on the next deferred-delete tick. A click on the box outside the panel makes the panel's
// shadow blink once (the "flash" property, animated from 1 to 30: the shadow shows on even values).
// GUI thread.

#include "zuwidgetitem.h"

class ZuGraphicsMarginsPixmapItem;
class ZuGraphicsPixmapItem;
class ZuGraphicsSimpleTextItem;
class ZuPushButton;
class ZuRowPositioner;

class ZuMessageBox : public ZuWidgetItem
{
    ZU_DECLARE_CLASS(ZuMessageBox)

public:
    enum Button : int32_t
    {
        OkButton = 0,
        CancelButton = 1,
        CloseButton = 2
    };

    explicit ZuMessageBox(ZuGraphicsItem* parent = nullptr);

    /// Shows the box; a press that was under way no longer counts as the start of a click.
    void popup();
    void setText(const ZuString& text);
    /// 0 the OK button, 1 the cancel button, 2 the close button; other values change nothing.
    void setButtonText(int which, const ZuString& text);
    /// 0 the OK button, 1 the cancel button, 2 the close button; null for other values.
    ZuPushButton* button(int which) const;
    ZuGraphicsSimpleTextItem* titleTextItem() const { return m_titleText; }
    ZuGraphicsSimpleTextItem* messageTextItem() const { return m_messageText; }
    ZuGraphicsPixmapItem* titleIconItem() const { return m_titleIcon; }
    ZuGraphicsPixmapItem* messageIconItem() const { return m_messageIcon; }
    ZuGraphicsMarginsPixmapItem* backgroundItem() const { return m_background; }
    ZuWidgetItem* panel() const { return m_panel; }
    ZuGraphicsMarginsPixmapItem* border() const { return m_border; }

    /// The border shows while the value is even and hides while it is odd.
    void setFlash(int32_t value);
    int32_t flash() const { return m_flash; }

    void setProperty(const ZuString& name, const ZuVariant& value) override;
    ZuVariant property(const ZuString& name) override;
    bool hasProperty(const ZuString& name) override;
    static const ZuPropertyTable* registerProperties();

private:
    static void onButtonClicked(ZuGraphicsItem* button, ZuEvent* event);
    static void onBoxClicked(ZuGraphicsItem* item, ZuEvent* event);
    ZuPushButton* makeButton(ZuGraphicsItem* parent, const char* name, const char* accessibleName);

    ZuGraphicsMarginsPixmapItem* m_background = nullptr;
    ZuWidgetItem* m_panel = nullptr;
    ZuGraphicsMarginsPixmapItem* m_border = nullptr;
    ZuGraphicsPixmapItem* m_titleIcon = nullptr;
    ZuGraphicsSimpleTextItem* m_titleText = nullptr;
    ZuRowPositioner* m_row = nullptr;
    ZuGraphicsPixmapItem* m_messageIcon = nullptr;
    ZuGraphicsSimpleTextItem* m_messageText = nullptr;
    ZuPushButton* m_close = nullptr;
    ZuPushButton* m_ok = nullptr;
    ZuPushButton* m_cancel = nullptr;
    int32_t m_flash = 0;
};

#endif // ZUMESSAGEBOX_H
