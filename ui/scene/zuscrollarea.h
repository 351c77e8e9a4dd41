#ifndef ZUSCROLLAREA_H
#define ZUSCROLLAREA_H

// ZuScrollArea: shows one content item in a clipped, skinned box and scrolls it when it is larger than the
// box. The content rests at its anchor margins; scrolling moves it by changing its position, and content
// that clips itself or its children draws only its visible part. Scroll bars are made the first time they
// are needed and are then only hidden and shown; hiding one scrolls back to the start.
//
//   +-- area ------------------------+
//   | content (moved up by           |#|  <- vertical bar "verticalscroll": track + 50 px thumb
//   |  (area height - content        |#|
//   |   height) x value)             | |
//   +--------------------------------+-+
//
// ZuScrollBar: a track with a draggable thumb of 50 pixels and a value that the step operations keep within
// [minimum, maximum]; with the default range 0..1 the value is the fraction of the track. A bar whose parent
// is a scroll area scrolls it. Wheel notches and clicks on the track move the value by the step (0.1).
// GUI thread.

#include "zuwidgetitem.h"

class ZuPushButton;
class ZuScrollBar;

class ZuScrollArea : public ZuWidgetItem
{
    ZU_DECLARE_CLASS(ZuScrollArea)

public:
    explicit ZuScrollArea(ZuGraphicsItem* parent = nullptr);
    ~ZuScrollArea() override;

    /// Takes the item (the old content is deleted) and makes it a child of the area.
    void setContentItem(ZuGraphicsItem* item);
    ZuGraphicsItem* contentItem() const { return m_content; }
    ZuScrollBar* horizontalBar() const { return m_horizontal; }
    ZuScrollBar* verticalBar() const { return m_vertical; }
    /// The content's size with its anchor margins; 0 without content.
    double contentWidth() const;
    double contentHeight() const;

    void updateScrollBars();
    void placeContent();
    void scrollHorizontal(double fraction);
    void scrollVertical(double fraction);

private:
    class Watcher;
    friend class Watcher;
    void onWatchedChange(uint32_t mask, ZuGraphicsItem* item);
    /// Places the content at `fraction` of what it overflows along one axis (a ZuScrollBar orientation).
    void scrollAlong(int32_t orientation, double fraction);
    static void wheelOverContent(ZuGraphicsItem* item, ZuEvent* event);

    ZuGraphicsItem* m_content = nullptr;
    ZuScrollBar* m_horizontal = nullptr;
    ZuScrollBar* m_vertical = nullptr;
    Watcher* m_watcher = nullptr;
    bool m_updating = false;
};

class ZuScrollBar : public ZuWidgetItem
{
    ZU_DECLARE_CLASS(ZuScrollBar)

public:
    enum Orientation : int32_t
    {
        Horizontal = 1,
        Vertical = 2
    };
    static constexpr double kThumbLength = 50;

    explicit ZuScrollBar(ZuGraphicsItem* parent = nullptr);

    int32_t orientation() const { return m_orientation; }
    void setOrientation(int32_t orientation);
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double step() const { return m_step; }
    double value() const { return m_value; }
    /// Stores the value as given (the step operations clamp), places the thumb and scrolls the area.
    void setValue(double value);
    void stepBack(double amount);
    void stepForward(double amount);
    void scrollBy(double amount);

    ZuPushButton* thumb() const { return m_thumb; }
    ZuScrollArea* area() const { return m_area; }
    double thumbStart() const;
    double trackLength() const;
    double pixelsToValue(double pixels) const;
    void placeThumb();
    void notifyArea();

protected:
    void afterChange(int code, const ZuVariant& newValue, const ZuVariant& oldValue) override;

private:
    static void onThumbDragged(ZuGraphicsItem* thumb, ZuEvent* event);
    void moveBy(double delta);

    double m_minimum = 0;
    double m_maximum = 1;
    double m_value = 0;
    double m_step = 0.1;
    int32_t m_orientation = Vertical;
    ZuPushButton* m_thumb = nullptr;
    ZuScrollArea* m_area = nullptr;
};

// The bar's own reactions on top of the widget handler's: the wheel steps the value, a click on the track
// steps it toward the click.
class ZuScrollBarEventHandler : public ZuWidgetEventHandler
{
    ZU_DECLARE_CLASS(ZuScrollBarEventHandler)

public:
    explicit ZuScrollBarEventHandler(ZuGraphicsItem* owner = nullptr, ZuGraphicsFrameItem* frame = nullptr)
        : ZuWidgetEventHandler(owner, frame)
    {
    }
    void mouseWheel(ZuEvent* event) override;
    void mouseClicked(ZuEvent* event) override;
};

#endif // ZUSCROLLAREA_H
