#include "zuaccessible.h"

#include "zuapplication.h"
#include "zucheckbox.h"
#include "zudrawableitems.h"
#include "zuframewindow.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"
#include "zumouseevents.h"
#include "zuprogressbar.h"
#include "zupushbutton.h"
#include "zuscrollarea.h"
#include "zusimpleedit.h"
#include "zusingleton.h"
#include "zutextdocument.h"
#include "zutitlebar.h"
#include "zuurl.h"
#include "zuwidgetevents.h"
#include "zuwidgetitem.h"
#include "zuwindow.h"

#include <windows.h>

#include <cmath>
#include <cstdlib>

namespace
{
ZuString emptyText()
{
    return ZuString(L"");
}

/// The object above an object in the accessible tree: the parent item, and above a top-level item the
/// application; nothing above the application.
ZuRttiObject* parentObject(ZuRttiObject* object)
{
    if (auto* item = zuCast<ZuGraphicsItem>(object))
    {
        if (item->parent())
            return item->parent();
        return ZuApplication::instance();
    }
    return nullptr;
}

/// Whether ancestor lies above item in the accessible tree.
bool isAncestorObject(ZuRttiObject* ancestor, ZuGraphicsItem* item)
{
    if (!ancestor || !item)
        return false;
    if (ancestor == ZuApplication::instance())
        return true;
    auto* a = zuCast<ZuGraphicsItem>(ancestor);
    return a && a->isAncestorOfItem(item);
}

ZuGraphicsView* firstView(ZuGraphicsItem* item)
{
    ZuGraphicsScene* scene = item ? item->scene() : nullptr;
    if (!scene || scene->views().isEmpty())
        return nullptr;
    return scene->views().at(0);
}

HWND viewWindow(ZuGraphicsView* view)
{
    ZuWindow* window = view ? view->window() : nullptr;
    return window ? window->hwnd() : nullptr;
}

int32_t middle(int32_t from, int32_t to)
{
    return from + (to - from + 1) / 2;
}

// Roles by widget class, the first that applies (a check box is a push button).
struct RoleRow
{
    const ZuRttiClass* (*record)();
    int32_t role;
};
const RoleRow kRoles[] = {
    {&ZuPushButton::staticRttiClass, ZuAccessibleNode::PushButtonRole},
    {&ZuLabel::staticRttiClass, ZuAccessibleNode::StaticTextRole},
    {&ZuSimpleEdit::staticRttiClass, ZuAccessibleNode::TextRole},
    {&ZuProgressBar::staticRttiClass, ZuAccessibleNode::ProgressBarRole},
    {&ZuScrollBar::staticRttiClass, ZuAccessibleNode::ScrollBarRole},
    {&ZuTitleBar::staticRttiClass, ZuAccessibleNode::TitleBarRole},
    {&ZuImageWidget::staticRttiClass, ZuAccessibleNode::GraphicRole},
};

/// The progress value as the digits of its two-decimal form without the point (0.5 gives "50").
ZuString progressDigits(double value)
{
    int decimalPoint = 0;
    int sign = 0;
    const char* digits = _fcvt(value, 2, &decimalPoint, &sign);
    return digits ? ZuString(digits) : emptyText();
}

/// The value a widget shows by its class.
ZuString classValue(ZuGraphicsItem* item)
{
    if (auto* text = zuCast<ZuGraphicsSimpleTextItem>(item))
        return text->text();
    if (auto* box = zuCast<ZuCheckBox>(item))
    {
        ZuString value(box->isChecked() ? "$Checked" : "Unchecked");
        if (box->textItem())
            value.append(box->textItem()->text());
        return value;
    }
    if (auto* button = zuCast<ZuPushButton>(item))
        return button->textItem() && !button->textItem()->text().isNull() ? button->textItem()->text() : emptyText();
    if (auto* edit = zuCast<ZuSimpleEdit>(item))
    {
        const ZuString text = edit->text();
        return text.isNull() ? emptyText() : text;
    }
    if (auto* progress = zuCast<ZuProgressBar>(item))
        return progressDigits(progress->value());
    return emptyText();
}

/// Sets a flag for the lifetime of a scope (the mark that stops relationTo from recursing).
class Mark
{
public:
    explicit Mark(bool& flag) : m_flag(flag) { m_flag = true; }
    ~Mark() { m_flag = false; }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

private:
    bool& m_flag;
};
} // namespace

// ---- standard actions -------------------------------------------------------------------------------------

ZuString ZuAccessibleNode::standardActionText(int32_t action, int32_t kind, int32_t child)
{
    static const char* const names[] = {"Press",  "SetFocus",      "Increase",        "Decrease",
                                         "Accept", "Cancel",        "Select",          "ClearSelection",
                                         "RemoveSelection", "ExtendSelection", "AddToSelection"};
    if (child != 0 || action < AddToSelectionAction || action > PressAction)
        return ZuString();
    if (kind == NameText)
        return ZuString(names[-action - 1]);
    if (action == PressAction && kind == ShortcutText)
        return ZuString("Space");
    if (action == SetFocusAction && kind == DescriptionText)
        return ZuString("Passes focus to this widget");
    return ZuString();
}

ZuAccessibleBase::ZuAccessibleBase(ZuRttiObject* target) : m_target(target) {}

// ---- items ------------------------------------------------------------------------------------------------

ZuAccessibleItem::ZuAccessibleItem(ZuGraphicsItem* item, int32_t role, const ZuString& name)
    : ZuAccessibleBase(item), m_role(role), m_name(name)
{
}

ZuGraphicsItem* ZuAccessibleItem::item() const
{
    return zuCast<ZuGraphicsItem>(target());
}

void ZuAccessibleItem::appendVisibleChildren(ZuGraphicsItem* parent, ZuSharedVector<ZuGraphicsItem*>* out)
{
    if (!parent)
        return;
    for (ZuGraphicsItem* child : parent->children().constVector())
        if (child->isVisible() && !zuIsKindOf<ZuFrameWindow>(child))
            out->append(child);
}

ZuSharedVector<ZuGraphicsItem*> ZuAccessibleItem::childItems() const
{
    ZuSharedVector<ZuGraphicsItem*> items;
    appendVisibleChildren(item(), &items);
    return items;
}

ZuIntPoint ZuAccessibleItem::mapToScreen(ZuGraphicsItem* item, const ZuRealPoint& local)
{
    const ZuRealPoint scene = item->mapPointToScene(local);
    ZuIntPoint p(roundToInt(scene.x), roundToInt(scene.y));
    ZuGraphicsView* view = firstView(item);
    if (!view)
        return p;
    p = view->mapToDevice(view->mapFromScene(p));
    if (HWND hwnd = viewWindow(view))
    {
        POINT screen = {p.x, p.y};
        ClientToScreen(hwnd, &screen);
        p = ZuIntPoint(screen.x, screen.y);
    }
    return p;
}

ZuRealPoint ZuAccessibleItem::mapFromScreen(ZuGraphicsItem* item, const ZuIntPoint& screen)
{
    ZuIntPoint p = screen;
    if (ZuGraphicsView* view = firstView(item))
    {
        if (HWND hwnd = viewWindow(view))
        {
            POINT client = {p.x, p.y};
            ScreenToClient(hwnd, &client);
            p = ZuIntPoint(client.x, client.y);
        }
        p = view->mapToScene(view->mapFromDevice(p));
    }
    return ZuRealPoint(p.x, p.y);
}

int32_t ZuAccessibleItem::childCount() const
{
    return childItems().count();
}

int32_t ZuAccessibleItem::indexOfChild(const ZuAccessibleNode* child) const
{
    auto* childItem = child ? zuCast<ZuGraphicsItem>(child->target()) : nullptr;
    if (!childItem)
        return -1;
    const int index = childItems().indexOf(childItem);
    return index < 0 ? -1 : index + 1;
}

ZuString ZuAccessibleItem::text(int32_t kind, int32_t child) const
{
    ZuGraphicsItem* it = item();
    if (!it)
        return ZuString();
    switch (kind)
    {
    case NameText:
    {
        const ZuString accessibleName = it->accessibleName();
        if (!accessibleName.isEmpty())
            return accessibleName;
        if (!m_name.isEmpty())
            return m_name;
        if (child == 0)
            if (auto* frame = zuCast<ZuFrameWindow>(it))
                return frame->title();
        return ZuString("NoNameWidget");
    }
    case DescriptionText:
    {
        if (!m_description.isEmpty())
            return m_description;
        const ZuString description = it->description();
        return description.isEmpty() ? it->tipText() : description;
    }
    case ValueText:
        return m_value.isEmpty() ? classValue(it) : m_value;
    case HelpText:
        return m_help.isEmpty() ? it->helpText() : m_help;
    case ShortcutText:
        return m_shortcut;
    default:
        return ZuString();
    }
}

ZuIntRect ZuAccessibleItem::rect(int32_t) const
{
    ZuGraphicsItem* it = item();
    if (!it || !it->isVisible())
        return ZuIntRect(0, 0, -1, -1);
    const ZuRealRect local = it->localRect();
    const ZuIntPoint origin = mapToScreen(it, ZuRealPoint(local.x, local.y));
    return ZuIntRect::fromXYWH(origin.x, origin.y, roundToInt(local.width), roundToInt(local.height));
}

int32_t ZuAccessibleItem::role(int32_t child) const
{
    if (child > 0)
    {
        std::unique_ptr<ZuAccessibleNode> node;
        if (navigate(Child, child, &node) < 0 || !node)
            return 0;
        return node->role(0);
    }
    ZuGraphicsItem* it = item();
    if (!it)
        return 0;
    for (const RoleRow& row : kRoles)
        if (it->isInstanceOf(row.record()))
            return row.role;
    return m_role;
}

int32_t ZuAccessibleItem::state(int32_t child) const
{
    ZuGraphicsItem* it = item();
    if (child != 0 || !it)
        return 0;
    int32_t bits = 0;
    if (!it->isVisible())
        bits |= Invisible;
    if (it->focusPolicy() != 0)
        bits |= Focusable;
    if (it->hasFocus())
        bits |= Focused;
    if (!it->isEnabled())
        bits |= Unavailable;
    // A check box that is on says so in its state too, so a client need not read the value's wording.
    if (auto* box = zuCast<ZuCheckBox>(it); box && box->isChecked())
        bits |= Checked;
    if (auto* frame = zuCast<ZuFrameWindow>(it))
    {
        if (frame->testItemFlag(ZuGraphicsItem::ItemCaptionArea))
            bits |= Moveable;
        if (frame->testWindowAttribute(ZuFrameWindow::Resizable))
            bits |= Sizeable;
    }
    return bits;
}

int32_t ZuAccessibleItem::childAt(int32_t x, int32_t y) const
{
    ZuGraphicsItem* it = item();
    if (!it || !it->isVisible() || !rect(0).contains(x, y))
        return -1;
    const ZuRealPoint scenePoint = mapFromScreen(it, ZuIntPoint(x, y));
    const ZuSharedVector<ZuGraphicsItem*> items = childItems();
    for (int i = 0; i < items.count(); ++i)
    {
        ZuGraphicsItem* child = items.at(i);
        if (!child->isVisible() || zuIsKindOf<ZuFrameWindow>(child))
            continue;
        if (child->sceneRect().contains(scenePoint))
            return i + 1;
    }
    return 0;
}

int32_t ZuAccessibleItem::navigate(int32_t relation, int32_t entry, std::unique_ptr<ZuAccessibleNode>* out) const
{
    out->reset();
    ZuGraphicsItem* it = item();
    if (!it)
        return -1;
    ZuRttiObject* found = nullptr;
    switch (relation)
    {
    case Self:
        found = it;
        break;
    case Ancestor:
        if (entry >= 1)
        {
            found = it;
            for (int i = 0; i < entry && found; ++i)
                found = parentObject(found);
        }
        break;
    case Child:
    {
        const ZuSharedVector<ZuGraphicsItem*> items = childItems();
        if (entry >= 1 && entry <= items.count())
            found = items.at(entry - 1);
        break;
    }
    case Up:
    case Down:
    case Left:
    case Right:
    {
        std::unique_ptr<ZuAccessibleNode> parent = zuAccessibleFor(parentObject(it));
        if (!parent)
            return -1;
        const ZuIntRect self = rect(0);
        const int32_t selfX = middle(self.left, self.right);
        const int32_t selfY = middle(self.top, self.bottom);
        int32_t best = 100000;
        const int32_t count = parent->childCount();
        for (int32_t i = 1; i <= count; ++i)
        {
            std::unique_ptr<ZuAccessibleNode> sibling;
            if (parent->navigate(Child, i, &sibling) < 0 || !sibling || sibling->target() == it)
                continue;
            if (sibling->state(0) & Invisible)
                continue;
            const ZuIntRect r = sibling->rect(0);
            const int32_t x = middle(r.left, r.right);
            const int32_t y = middle(r.top, r.bottom);
            bool qualifies = false;
            double dx = 0;
            double dy = 0;
            if (relation == Up)
            {
                qualifies = y < selfY;
                dx = x - selfX;
                dy = r.bottom - self.top;
            }
            else if (relation == Down)
            {
                qualifies = y > selfY;
                dx = x - selfX;
                dy = r.top - self.bottom;
            }
            else if (relation == Left)
            {
                qualifies = x < selfX;
                dx = r.right - self.left;
                dy = y - selfY;
            }
            else
            {
                qualifies = x > selfX;
                dx = r.left - self.right;
                dy = y - selfY;
            }
            if (!qualifies)
                continue;
            const int32_t distance = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
            if (distance < best)
            {
                best = distance;
                *out = std::move(sibling);
            }
        }
        return *out ? 0 : -1;
    }
    case FocusChild:
    {
        if (it->hasFocus())
            found = it;
        else if (ZuGraphicsScene* scene = it->scene())
        {
            ZuGraphicsItem* focus = scene->focusItem();
            if (focus && (focus == it || it->isAncestorOfItem(focus)))
                found = focus;
        }
        break;
    }
    default:
        break;
    }
    if (!found)
        return -1;
    *out = zuAccessibleFor(found);
    return *out ? 0 : -1;
}

int32_t ZuAccessibleItem::relationTo(int32_t child, const ZuAccessibleNode* other, int32_t otherChild) const
{
    ZuGraphicsItem* it = item();
    ZuRttiObject* otherTarget = other ? other->target() : nullptr;
    if (!it || !otherTarget || m_answeringRelation)
        return 0;
    Mark mark(m_answeringRelation);
    int32_t bits = 0;
    if (it->scene() && it->scene()->focusItem() == it && (otherTarget == it || isAncestorObject(otherTarget, it)))
        bits |= FocusChild;
    if (otherTarget == it)
    {
        if (child == 0 && otherChild == 0)
            return bits | Self;
        if (child == 0)
            return bits | Ancestor;
        if (otherChild == 0)
            return bits | Child;
        return bits;
    }
    ZuRttiObject* parent = parentObject(it);
    if (otherTarget == parent)
        return bits | Child;
    if (parentObject(otherTarget) != parent)
    {
        if (isAncestorObject(otherTarget, it))
            return bits | Descendant;
        if (auto* otherItem = zuCast<ZuGraphicsItem>(otherTarget); otherItem && it->isAncestorOfItem(otherItem))
            return bits | Ancestor;
        return bits;
    }
    bits |= Sibling;
    const ZuIntRect mine = rect(child);
    const ZuIntRect theirs = other->rect(otherChild);
    const bool visible = !(state(0) & Invisible) && !(other->state(0) & Invisible);
    if (visible && mine.intersects(theirs))
    {
        auto* otherItem = zuCast<ZuGraphicsItem>(otherTarget);
        auto* parentItem = it->parent();
        const int mineIndex = parentItem ? parentItem->children().indexOf(it) : 0;
        const int theirIndex = parentItem && otherItem ? parentItem->children().indexOf(otherItem) : 0;
        return bits | (mineIndex > theirIndex ? Covers : Covered);
    }
    const int32_t mx = middle(mine.left, mine.right);
    const int32_t my = middle(mine.top, mine.bottom);
    const int32_t tx = middle(theirs.left, theirs.right);
    const int32_t ty = middle(theirs.top, theirs.bottom);
    if (mx < tx)
        bits |= Left;
    else if (mx > tx)
        bits |= Right;
    if (my < ty)
        bits |= Up;
    else if (my > ty)
        bits |= Down;
    return bits;
}

void ZuAccessibleItem::setValue(const ZuString& text)
{
    m_value = text;
    // An edit takes the text as if typed: through its document's validaters, then one edit event more.
    if (auto* edit = zuCast<ZuSimpleEdit>(item()))
    {
        edit->document()->clear();
        edit->document()->insertText(text);
        ZuTextEditEvent event;
        edit->sendEventToSelf(&event);
    }
}

ZuString ZuAccessibleItem::actionText(int32_t action, int32_t kind, int32_t child) const
{
    return standardActionText(action == DefaultAction ? SetFocusAction : action, kind, child);
}

bool ZuAccessibleItem::doAction(int32_t action, int32_t child, const ZuSharedVector<ZuVariant>& parameters)
{
    if (action != DefaultAction && action != SetFocusAction)
        return ZuAccessibleBase::doAction(action, child, parameters);
    ZuGraphicsItem* it = item();
    if (!it || child != 0 || !it->isEnabled())
        return false;
    if (auto* frame = zuCast<ZuFrameWindow>(it))
    {
        if (HWND hwnd = frame->nativeHandle())
            SetActiveWindow(hwnd);
    }
    else if (it->focusPolicy() != 0)
        it->takeFocus();
    if (action == SetFocusAction)
        return true;
    if (auto* box = zuCast<ZuCheckBox>(it))
    {
        box->setChecked(!box->isChecked());
        return true;
    }
    if (it->focusPolicy() == 0)
        return false;
    // The click goes the way a real one goes, through the view; an item that was never shown has none.
    ZuGraphicsView* view = firstView(it);
    if (!view)
        return false;
    ZuMouseClickedEvent clicked(it);
    view->sendEventTo(it, &clicked);
    return true;
}

// ---- frame windows ----------------------------------------------------------------------------------------

ZuAccessibleFrame::ZuAccessibleFrame(ZuFrameWindow* frame, int32_t role, const ZuString& name)
    : ZuAccessibleItem(frame, role, name)
{
}

ZuSharedVector<ZuGraphicsItem*> ZuAccessibleFrame::childItems() const
{
    ZuSharedVector<ZuGraphicsItem*> items;
    auto* frame = zuCast<ZuFrameWindow>(item());
    if (!frame)
        return items;
    // The background's skin layers are its picture, not content; the pop-up layer is not listed itself -
    // its pop-ups are, and the layer would cover the whole window in every hit test.
    ZuGraphicsFrameItem* background = frame->background();
    ZuSharedVector<ZuGraphicsItem*> behind;
    appendVisibleChildren(background, &behind);
    for (ZuGraphicsItem* child : behind.constVector())
    {
        bool layer = false;
        for (int i = 0; i < ZuGraphicsFrameItem::kLayerCount; ++i)
            layer = layer || child == background->existingLayer(i);
        if (!layer)
            items.append(child);
    }
    ZuSharedVector<ZuGraphicsItem*> own;
    appendVisibleChildren(frame, &own);
    for (ZuGraphicsItem* child : own.constVector())
        if (child != frame->popupLayer())
            items.append(child);
    appendVisibleChildren(frame->popupLayer(), &items);
    return items;
}

// ---- the application --------------------------------------------------------------------------------------

ZuAccessibleApp::ZuAccessibleApp(ZuApplication* app) : ZuAccessibleBase(app) {}

ZuSharedVector<ZuFrameWindow*> ZuAccessibleApp::windows() const
{
    ZuSharedVector<ZuFrameWindow*> frames;
    auto* app = zuCast<ZuApplication>(target());
    if (!app)
        return frames;
    const ZuSharedMap<ZuWindow*, bool> open = app->windows();
    for (auto it = open.constBegin(); it != open.constEnd(); ++it)
    {
        ZuGraphicsView* view = it->first ? it->first->rootView() : nullptr;
        ZuGraphicsScene* scene = view ? view->scene() : nullptr;
        auto* frame = scene ? zuCast<ZuFrameWindow>(scene->trackedItem(ZuGraphicsScene::FrameWindowItem)) : nullptr;
        if (frame && frame->windowKind() == 0)
            frames.append(frame);
    }
    return frames;
}

ZuFrameWindow* ZuAccessibleApp::activeWindow() const
{
    HWND active = GetActiveWindow();
    if (!active)
        return nullptr;
    const ZuSharedVector<ZuFrameWindow*> frames = windows();
    for (ZuFrameWindow* frame : frames.constVector())
        if (frame->nativeHandle() == active)
            return frame;
    return nullptr;
}

int32_t ZuAccessibleApp::childCount() const
{
    return windows().count();
}

int32_t ZuAccessibleApp::indexOfChild(const ZuAccessibleNode* child) const
{
    auto* frame = child ? zuCast<ZuFrameWindow>(child->target()) : nullptr;
    const int index = frame ? windows().indexOf(frame) : -1;
    return index < 0 ? -1 : index + 1;
}

int32_t ZuAccessibleApp::relationTo(int32_t child, const ZuAccessibleNode* other, int32_t otherChild) const
{
    ZuRttiObject* otherTarget = other ? other->target() : nullptr;
    if (!otherTarget || !target())
        return 0;
    if (otherTarget == target())
    {
        if (child == 0 && otherChild == 0)
            return Self;
        if (child == 0)
            return Ancestor;
        return otherChild == 0 ? Child : 0;
    }
    auto* otherItem = zuCast<ZuGraphicsItem>(otherTarget);
    if (!otherItem)
        return 0;
    const ZuSharedVector<ZuFrameWindow*> frames = windows();
    for (ZuFrameWindow* frame : frames.constVector())
        if (otherItem == frame || frame->isAncestorOfItem(otherItem))
            return Ancestor;
    return 0;
}

int32_t ZuAccessibleApp::childAt(int32_t x, int32_t y) const
{
    const ZuSharedVector<ZuFrameWindow*> frames = windows();
    for (int i = 0; i < frames.count(); ++i)
        if (frames.at(i)->geometry().contains(x, y))
            return i + 1;
    return -1;
}

int32_t ZuAccessibleApp::navigate(int32_t relation, int32_t entry, std::unique_ptr<ZuAccessibleNode>* out) const
{
    out->reset();
    ZuRttiObject* found = nullptr;
    if (relation == Self)
        found = target();
    else if (relation == Child)
    {
        const ZuSharedVector<ZuFrameWindow*> frames = windows();
        if (entry >= 1 && entry <= frames.count())
            found = frames.at(entry - 1);
    }
    else if (relation == FocusChild)
        found = activeWindow();
    if (!found)
        return -1;
    *out = zuAccessibleFor(found);
    return *out ? 0 : -1;
}

ZuString ZuAccessibleApp::text(int32_t kind, int32_t) const
{
    if (!target())
        return ZuString();
    if (kind == NameText)
    {
        ZuFrameWindow* active = activeWindow();
        return active ? active->title() : emptyText();
    }
    if (kind == DescriptionText)
        return ZuUrl("bin:").path();
    return emptyText();
}

int32_t ZuAccessibleApp::role(int32_t) const
{
    return ApplicationRole;
}

int32_t ZuAccessibleApp::state(int32_t) const
{
    return activeWindow() ? Focused : 0;
}

ZuString ZuAccessibleApp::actionText(int32_t action, int32_t kind, int32_t child) const
{
    if ((action == 0 || action == 1) && child == 0)
    {
        if (kind == NameText)
            return ZuString("Activate");
        if (kind == DescriptionText)
            return ZuString("Activates the program's main window");
    }
    return standardActionText(action, kind, child);
}

bool ZuAccessibleApp::doAction(int32_t action, int32_t, const ZuSharedVector<ZuVariant>&)
{
    if (action != 0 && action != 1)
        return false;
    ZuFrameWindow* frame = activeWindow();
    if (!frame)
    {
        const ZuSharedVector<ZuFrameWindow*> frames = windows();
        if (frames.isEmpty())
            return false;
        frame = frames.at(0);
    }
    SetActiveWindow(frame->nativeHandle());
    return true;
}

// ---- factories --------------------------------------------------------------------------------------------

ZuAccessibleFactoryMap* ZuAccessibleFactoryMap::instance()
{
    return ZuSingleton<ZuAccessibleFactoryMap>::instance();
}

void ZuAccessibleFactoryMap::registerFactory(const ZuRttiClass* record, ZuAccessibleFactory factory)
{
    if (!record || !factory || m_factories.contains(record))
        return;
    m_factories.insert(record, factory);
}

ZuAccessibleNode* ZuAccessibleFactoryMap::accessibleFor(ZuRttiObject* object) const
{
    if (!object)
        return nullptr;
    if (!m_factories.isEmpty())
        for (const ZuRttiClass* c = object->rttiClass(); c; c = c->parentClass())
            if (ZuAccessibleFactory factory = m_factories.value(c, nullptr))
                if (ZuAccessibleNode* node = factory(object))
                    return node;
    if (auto* frame = zuCast<ZuFrameWindow>(object))
        return new ZuAccessibleFrame(frame, ZuAccessibleNode::ClientRole, ZuString());
    if (auto* item = zuCast<ZuGraphicsItem>(object))
        return new ZuAccessibleItem(item, ZuAccessibleNode::ClientRole, ZuString());
    if (object == ZuApplication::instance())
        return new ZuAccessibleApp(static_cast<ZuApplication*>(object));
    return nullptr;
}

std::unique_ptr<ZuAccessibleNode> zuAccessibleFor(ZuRttiObject* object)
{
    ZuAccessibleFactoryMap* map = ZuAccessibleFactoryMap::instance();
    return std::unique_ptr<ZuAccessibleNode>(map ? map->accessibleFor(object) : nullptr);
}

ZuAccessibleNode* createAccessibleButton(ZuRttiObject* object)
{
    auto* button = zuCast<ZuPushButton>(object);
    if (!button)
        return nullptr;
    const ZuString name = button->textItem() ? button->textItem()->text() : emptyText();
    return new ZuAccessibleItem(button, ZuAccessibleNode::PushButtonRole, name);
}

namespace
{
// The framework's own factories, by class.
struct FactoryRow
{
    const ZuRttiClass* (*record)();
    ZuAccessibleFactory factory;
};
const FactoryRow kFactories[] = {
    {&ZuPushButton::staticRttiClass, &createAccessibleButton},
};
} // namespace

void registerAccessibleFactories()
{
    ZuAccessibleFactoryMap* map = ZuAccessibleFactoryMap::instance();
    if (!map)
        return;
    for (const FactoryRow& row : kFactories)
        map->registerFactory(row.record(), row.factory);
}
