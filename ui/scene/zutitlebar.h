#ifndef ZUTITLEBAR_H
#define ZUTITLEBAR_H

// ZuTitleBar: a ready-made title bar for a frame window - icon, caption (the window's title) and a row of
// buttons: minimise, restore (hidden) and maximise for resizable windows, and always close. Dragging the bar
// drags the window; the buttons minimise, maximise, restore or close the bound window. GUI thread.

#include "zuwidgetitem.h"

class ZuFrameWindow;
class ZuImageWidget;
class ZuLabel;
class ZuPushButton;
class ZuRowPositioner;

class ZuTitleBar : public ZuWidgetItem
{
    ZU_DECLARE_CLASS(ZuTitleBar)

public:
    explicit ZuTitleBar(ZuGraphicsItem* parent = nullptr);
    ~ZuTitleBar() override;

    void bindFrameWindow(ZuFrameWindow* window);
    ZuFrameWindow* frameWindow() const { return m_window; }
    ZuLabel* caption() const { return m_caption; }
    ZuRowPositioner* buttonRow() const { return m_row; }
    ZuPushButton* button(const char* name) const;

protected:
    void afterChange(int code, const ZuVariant& newValue, const ZuVariant& oldValue) override;

private:
    static void onButtonClicked(ZuGraphicsItem* button, ZuEvent* event);
    ZuPushButton* addButton(const char* name, const char* normal, const char* hover, const char* down);

    ZuLabel* m_caption = nullptr;
    ZuImageWidget* m_icon = nullptr;
    ZuRowPositioner* m_row = nullptr;
    ZuFrameWindow* m_window = nullptr;
};

#endif // ZUTITLEBAR_H
