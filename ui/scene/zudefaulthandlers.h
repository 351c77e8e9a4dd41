#ifndef ZUDEFAULTHANDLERS_H
#define ZUDEFAULTHANDLERS_H

// The default scene and view handlers.
//
// ZuDefaultSceneEventHandler turns raw presses, moves and releases into the framework's interaction: the
// press target, drags of caption-area items (start, move, end, drop), clicks (press and release on the same
// item without a drag), an implicit grab of click-focusable items while the button is down, and a hover
// update for every view after the release.
//
// ZuDefaultViewEventHandler, the first stop of every event from a window: tracks the hover chain and sends
// hover enter (outer to inner) and leave (inner to outer) events, gives focus to the item pressed, moves
// focus with Tab, paints on a paint event and refits the view on a resize. GUI thread.

#include "zueventhandler.h"
#include "zugraphicsscene.h"

class ZuMouseEvent;
class ZuSceneEvent;

class ZuDefaultSceneEventHandler : public ZuSceneEventHandler
{
    ZU_DECLARE_CLASS(ZuDefaultSceneEventHandler)

public:
    explicit ZuDefaultSceneEventHandler(ZuGraphicsScene* scene = nullptr) : ZuSceneEventHandler(scene) {}
    void handleEvent(ZuEvent* event) override;
    int32_t pressCount() const { return m_pressCount; }

    virtual void mouseDown(ZuEvent* event);
    virtual void mouseUp(ZuEvent* event);
    virtual void mouseWheel(ZuEvent*) {}
    virtual void mouseMove(ZuEvent* event);
    virtual void keyDown(ZuEvent*) {}
    virtual void keyUp(ZuEvent*) {}
    virtual void charTyped(ZuEvent*) {}
    virtual void hoverEnter(ZuEvent*) {}
    virtual void hoverGain(ZuEvent*) {}
    virtual void hoverLeave(ZuEvent*) {}
    virtual void eventAccepted(ZuEvent* event);
    virtual void resize(ZuEvent*) {}

private:
    int32_t m_pressCount = 0;
};

class ZuDefaultViewEventHandler : public ZuViewEventHandler, public ZuSceneListener
{
    ZU_DECLARE_CLASS(ZuDefaultViewEventHandler)

public:
    explicit ZuDefaultViewEventHandler(ZuGraphicsView* view = nullptr);
    ~ZuDefaultViewEventHandler() override;
    void handleEvent(ZuEvent* event) override;
    void onSceneNotify(int code, ZuGraphicsScene* scene, ZuGraphicsItem* item) override;

    const ZuItemList& hoverChain() const { return m_hoverChain; }

    // The per-kind operations a subclass may override; the wheel, key-up, character and hover-gain ones do
    // nothing here, and acceptEvent (which the routing never calls) accepts the event.
    virtual void mouseDown(ZuEvent* event);
    virtual void mouseUp(ZuEvent* event);
    virtual void mouseWheel(ZuEvent*) {}
    virtual void mouseMove(ZuEvent* event);
    virtual void keyDown(ZuEvent* event);
    virtual void keyUp(ZuEvent*) {}
    virtual void charTyped(ZuEvent*) {}
    virtual void hoverEnter(ZuEvent* event);
    virtual void hoverGain(ZuEvent*) {}
    virtual void hoverLeave(ZuEvent* event);
    virtual void resize(ZuEvent* event);
    virtual void paint(ZuEvent* event);
    virtual void acceptEvent(ZuEvent* event);
    virtual void updateHover(ZuEvent* event);

private:
    ZuGraphicsScene* scene() const;
    void fillItemsUnderPointer(ZuMouseEvent* event);
    // Both false when a hover handler deleted the view or replaced its handler: nothing of this handler may
    // be used any more.
    bool recomputeHover(ZuMouseEvent* event);
    bool leaveHovered();
    // Sends a hover event to the item through the view; false when the handlers deleted the view or replaced
    // its handler.
    bool sendHoverEvent(ZuGraphicsItem* item, ZuSceneEvent* event);
    void focusOnPress(ZuMouseEvent* event);

    ZuItemList m_itemsUnderPointer;
    ZuItemList m_hoverChain;
};

#endif // ZUDEFAULTHANDLERS_H
