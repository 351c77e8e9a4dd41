#ifndef ZUWIDGETITEM_H
#define ZUWIDGETITEM_H

// ZuGraphicsFrameItem: the state skin of a widget - lazily made nine-grid layers (0 normal, 1 hover,
// 2 pressed, 3 focus, 4 disabled, 5 spare) filling the item, an optional fill colour, and an opacity
// cross-fade of the fade layers (the hover layer: 150 ms in, 380 ms out). The image shown follows the
// precedence disabled > pressed > focus > hover > normal. When that image is animated, the frame ticker
// advances its frames (the layer shares the image's data, so it shows the new frame).
//
// ZuWidgetItem: the base of every widget - focusable, hover-aware, stops hit and focus searches, takes left
// clicks, has a "background" frame item filling it and an event handler that offers every event to the
// widget's eventSignals (per event class) before its own handling. GUI thread.

#include "zucolor.h"
#include "zudrawableitems.h"
#include "zueventhandler.h"
#include "zugraphicsitem.h"

class ZuEventSignalDispatch;

class ZuGraphicsFrameItem : public ZuGraphicsItem
{
    ZU_DECLARE_CLASS(ZuGraphicsFrameItem)

public:
    enum FrameState : uint8_t
    {
        Disabled = 0x1,
        Hover = 0x2,
        Pressed = 0x4,
        Focus = 0x8,
        LayerDrawsCenter = 0x10,
        RepaintOnStateChange = 0x20
    };
    static constexpr int kLayerCount = 6;
    static constexpr int kFadeInMs = 150;
    static constexpr int kFadeOutMs = 380;

    explicit ZuGraphicsFrameItem(ZuGraphicsItem* parent = nullptr);
    ~ZuGraphicsFrameItem() override;

    ZuGraphicsMarginsPixmapItem* layer(int index);
    ZuGraphicsMarginsPixmapItem* existingLayer(int index) const;
    void setStateImage(int index, const ZuUrl& url);
    void setLayerImage(int index, const ZuImage& image);
    void setMargins(const ZuIntRect& margins);
    void setFillColor(const ZuColor& color);
    void setDisabledState(bool on) { setState(Disabled, 4, on); }
    void setHoverState(bool on) { setState(Hover, 1, on); }
    void setPressedState(bool on) { setState(Pressed, 2, on); }
    void setFocusState(bool on) { setState(Focus, 3, on); }
    void setRepaintOnStateChange(bool on);
    uint8_t frameState() const { return m_frameState; }
    bool isFadeLayer(int index) const { return index >= 0 && index < 16 && (m_fadeMask & (1u << index)); }
    ZuImage currentImage() const;
    void draw(ZuPainter* painter) override;
    // Shows the next frame of the current image and schedules the one after it.
    virtual void nextAnimationFrame();
    // Brings the ticker in line with the current image: scheduled at its frame's delay when animated.
    void syncAnimation();

private:
    void setState(uint8_t bit, int layerIndex, bool on);
    void applyStateLayer(int index, bool on);
    void fadeLayer(ZuGraphicsItem* item, double from, double to, int duration);

    uint8_t m_frameState = LayerDrawsCenter | RepaintOnStateChange;
    ZuIntRect m_margins{0, 0, 0, 0};
    ZuColor m_fillColor{0, 0, 0, 0};
    uint16_t m_fadeMask = 0x2;
    ZuGraphicsMarginsPixmapItem* m_layers[kLayerCount] = {};
};

// The default handler of items: routes an event that reached its item to one of sixteen per-kind
// operations; hover and focus changes repaint the item.
class ZuDefaultItemEventHandler : public ZuItemEventHandler
{
    ZU_DECLARE_CLASS(ZuDefaultItemEventHandler)

public:
    explicit ZuDefaultItemEventHandler(ZuGraphicsItem* owner = nullptr) : ZuItemEventHandler(owner) {}
    void handleEvent(ZuEvent* event) override;

    virtual void mouseDown(ZuEvent*) {}
    virtual void mouseUp(ZuEvent*) {}
    virtual void mouseWheel(ZuEvent*) {}
    virtual void mouseMove(ZuEvent*) {}
    virtual void mouseDoubleClick(ZuEvent*) {}
    virtual void mouseClicked(ZuEvent*) {}
    virtual void keyDown(ZuEvent*) {}
    virtual void keyUp(ZuEvent*) {}
    virtual void charTyped(ZuEvent*) {}
    virtual void hoverEnter(ZuEvent*) { repaintItem(); }
    virtual void hoverLeave(ZuEvent*) { repaintItem(); }
    virtual void focusIn(ZuEvent*) { repaintItem(); }
    virtual void focusOut(ZuEvent*) { repaintItem(); }
    virtual void dragStart(ZuEvent*) {}
    virtual void dragMove(ZuEvent*) {}
    virtual void dragEnd(ZuEvent*) {}

protected:
    void repaintItem();
};

// The handler every widget gets: the widget's event signals first, then the frame's hover, pressed and
// focus states, then the default routing.
class ZuWidgetEventHandler : public ZuDefaultItemEventHandler
{
    ZU_DECLARE_CLASS(ZuWidgetEventHandler)

public:
    explicit ZuWidgetEventHandler(ZuGraphicsItem* owner = nullptr, ZuGraphicsFrameItem* frame = nullptr);
    ~ZuWidgetEventHandler() override;
    void handleEvent(ZuEvent* event) override;
    // The widget's per-event-class slots, made on first call (their owner value is the widget).
    ZuEventSignalDispatch* signalDispatch();
    // The same dispatch under the widget's name for it, for callers that hold the handler.
    ZuEventSignalDispatch* eventSignals() { return signalDispatch(); }
    ZuGraphicsFrameItem* frameItem() const { return m_frame; }

    void mouseDown(ZuEvent* event) override;
    void mouseUp(ZuEvent* event) override;
    void hoverEnter(ZuEvent* event) override;
    void hoverLeave(ZuEvent* event) override;
    void focusIn(ZuEvent* event) override;
    void focusOut(ZuEvent* event) override;
    void dragStart(ZuEvent* event) override;
    void dragMove(ZuEvent* event) override;
    void dragEnd(ZuEvent* event) override;

private:
    bool showsHandCursor() const;

    ZuGraphicsFrameItem* m_frame;
    ZuEventSignalDispatch* m_signals = nullptr;
    // The hand cursor this handler pushed on hover and has not popped yet (popped on leave or with the handler).
    bool m_handPushed = false;
};

class ZuWidgetItem : public ZuGraphicsItem
{
    ZU_DECLARE_CLASS(ZuWidgetItem)

public:
    explicit ZuWidgetItem(ZuGraphicsItem* parent = nullptr);
    int32_t captionMode() const { return m_captionMode; }
    void setCaptionMode(int32_t mode) { m_captionMode = mode; }
    ZuGraphicsFrameItem* background() const { return m_background; }
    virtual ZuEventSignalDispatch* eventSignals();

private:
    int32_t m_captionMode = 0;
    ZuGraphicsFrameItem* m_background;
};

#endif // ZUWIDGETITEM_H
