#include "zueventhandler.h"

#include "zuevent.h"
#include "zugraphicsitem.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"
#include "zuguardedptr.h"
#include "zusingleton.h"

#include <vector>

ZU_IMPLEMENT_CLASS(ZuEventHandler, ZuRttiObject, 'EHER')
ZU_IMPLEMENT_CLASS(ZuSceneEventHandler, ZuEventHandler, 'SEHR')
ZU_IMPLEMENT_CLASS(ZuViewEventHandler, ZuEventHandler, 'VEHR')
ZU_IMPLEMENT_CLASS(ZuItemEventHandler, ZuEventHandler, 'IEHR')

ZU_REGISTER_CLASS(ZuEventHandler)
ZU_REGISTER_CLASS(ZuSceneEventHandler)
ZU_REGISTER_CLASS(ZuViewEventHandler)
ZU_REGISTER_CLASS(ZuItemEventHandler)

void ZuEventHandler::handleEvent(ZuEvent*) {}

// ---- scene and view handlers -------------------------------------------------------------------------------

template <class Owner>
bool ZuOwnedEventHandler<Owner>::dispatchToCallback(ZuEvent* event)
{
    if (m_callbacks.isEmpty())
        return false;
    const Callback callback = m_callbacks.value(event->eventClass(), nullptr);
    if (!callback)
        return false;
    callback(m_owner, event);
    return event->isAccepted();
}

template <class Owner>
bool ZuOwnedEventHandler<Owner>::deliver(ZuEvent* event)
{
    // The owner holds this handler: a callback that destroys the owner (or gives it another handler) has
    // destroyed this handler too, so its own handling is skipped.
    ZuGuardedPtr<Owner> owner(m_owner);
    const bool hadOwner = m_owner != nullptr;
    if (dispatchToCallback(event))
        return true;
    if (hadOwner && (!owner || owner->eventHandler() != this))
        return event->isAccepted();
    handleEvent(event);
    return event->isAccepted();
}

template class ZuOwnedEventHandler<ZuGraphicsScene>;
template class ZuOwnedEventHandler<ZuGraphicsView>;

// ---- item handler ------------------------------------------------------------------------------------------

ZuItemEventHandler::~ZuItemEventHandler() = default;

void ZuItemEventHandler::addEventCallback(const ZuRttiClass* eventClass, Callback callback)
{
    m_callbacks[eventClass].append(callback);
}

bool ZuItemEventHandler::dispatchToCallbacks(ZuEvent* event)
{
    if (m_callbacks.isEmpty())
        return false;
    // A counted reference: a callback may add callbacks (or delete the item) while the list runs.
    const ZuSharedVector<Callback> list = m_callbacks.value(event->eventClass());
    ZuGraphicsItem* owner = m_owner;
    ZuGuardedPtr<ZuGraphicsItem> guard(owner);
    for (Callback callback : list.constVector())
    {
        callback(owner, event);
        // The item (and this handler with it) may be gone: the rest of the list is not for a dead item.
        if (event->isAccepted() || (owner && !ownsLiveItem(guard, this)))
            break;
    }
    return event->isAccepted();
}

bool ZuItemEventHandler::ownsLiveItem(const ZuGuardedPtr<ZuGraphicsItem>& item, const ZuItemEventHandler* handler)
{
    return item && item->eventHandler() == handler;
}

void ZuItemEventHandler::deliver(ZuEvent* event)
{
    if (!(m_flags & Enabled))
        return;
    ZuGuardedPtr<ZuGraphicsItem> owner(m_owner);
    const bool hadOwner = m_owner != nullptr;
    if (dispatchToCallbacks(event))
        return;
    // A callback that destroyed the item destroyed this handler with it (or replaced it): nothing is left to
    // handle the event.
    if (hadOwner && !ownsLiveItem(owner, this))
        return;
    handleEvent(event);
}

// ---- propagator --------------------------------------------------------------------------------------------

ZuEventPropagator* ZuEventPropagator::instance()
{
    return ZuSingleton<ZuEventPropagator>::instance();
}

void ZuEventPropagator::sendEvent(ZuGraphicsView* view, ZuSceneEvent* event)
{
    if (!event)
        return;
    event->setView(view);
    // The view's handler may destroy the view (a window closed from a callback): its scene is not asked for then.
    ZuGuardedPtr<ZuGraphicsView> guard(view);
    if (view && view->eventHandler())
    {
        view->eventHandler()->deliver(event);
        if (event->isAccepted() || !guard)
            return;
    }
    event->mapFromView(view);
    sendToScene(view ? view->scene() : nullptr, event);
}

void ZuEventPropagator::sendToScene(ZuGraphicsScene* scene, ZuSceneEvent* event)
{
    if (!scene || !event)
        return;
    ZuGuardedPtr<ZuGraphicsScene> guard(scene);
    if (ZuSceneEventHandler* handler = scene->eventHandler())
    {
        handler->deliver(event);
        if (event->isAccepted() || !guard)
            return;
    }
    ZuGraphicsItem* item = event->targetItem(scene);
    if (!item)
        return;
    event->mapToItem(item);
    sendToItem(item, event);
}

void ZuEventPropagator::sendToItem(ZuGraphicsItem* item, ZuSceneEvent* event)
{
    if (event->isDownwards())
        tunnel(item, event);
    else
        bubble(item, event);
}

bool ZuEventPropagator::offer(ZuGraphicsItem* item, ZuSceneEvent* event, int32_t depth, uint16_t flag, bool* alive)
{
    *alive = true;
    ZuItemEventHandler* handler = item->eventHandler();
    if (!handler || !event->acceptsItem(item) || (depth != 0 && !(handler->flags() & flag)))
        return false;
    // The handler may destroy its own item: hold it through a guard and stop when it is gone.
    ZuGuardedPtr<ZuGraphicsItem> guard(item);
    handler->deliver(event);
    if (!guard)
    {
        *alive = false;
        return event->isAccepted();
    }
    if (!event->isAccepted())
        return false;
    event->setAcceptedBy(item);
    if (ZuGraphicsScene* scene = item->scene())
    {
        ZuEventAcceptedEvent accepted(event);
        sendToScene(scene, &accepted);
    }
    return true;
}

void ZuEventPropagator::bubble(ZuGraphicsItem* item, ZuSceneEvent* event)
{
    bool alive = true;
    if (offer(item, event, event->bubbleDepth(), ZuItemEventHandler::TakesBubbling, &alive) || !alive)
        return;
    if (ZuGraphicsItem* parent = item->parent())
    {
        event->setBubbleDepth(event->bubbleDepth() + 1);
        bubble(parent, event);
        event->setBubbleDepth(event->bubbleDepth() - 1);
    }
}

void ZuEventPropagator::tunnel(ZuGraphicsItem* item, ZuSceneEvent* event)
{
    bool alive = true;
    if (offer(item, event, event->tunnelDepth(), ZuItemEventHandler::TakesTunnelling, &alive) || !alive)
        return;
    if (item->children().isEmpty())
        return;
    event->setTunnelDepth(event->tunnelDepth() + 1);
    item->sortChildrenIfNeeded();
    // Guarded: a handler down the walk may delete a sibling or this item (and the children with it); those
    // are skipped, and the walk ends once this item is gone.
    ZuGuardedPtr<ZuGraphicsItem> self(item);
    const ZuSharedVector<ZuGraphicsItem*>& children = item->children();
    std::vector<ZuGuardedPtr<ZuGraphicsItem>> order(children.constVector().begin(), children.constVector().end());
    for (auto child = order.rbegin(); child != order.rend() && !event->isAccepted() && self; ++child)
        if (ZuGraphicsItem* next = child->get())
            tunnel(next, event);
    event->setTunnelDepth(event->tunnelDepth() - 1);
}
