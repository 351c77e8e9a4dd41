// Frame window hit test, push button, check box, progress bar and label, without a native window.

#include "zuanchors.h"
#include "zuapplication.h"
#include "zucheckbox.h"
#include "zudrawableitems.h"
#include "zugraphicsview.h"
#include "zueventsignaldispatch.h"
#include "zuframewindow.h"
#include "zugraphicsscene.h"
#include "zumouseevents.h"
#include "zucursor.h"
#include "zudeferreddeletequeue.h"
#include "zudefaulthandlers.h"
#include "zuguardedptr.h"
#include "zumessagebox.h"
#include "zuprogressbar.h"
#include "zupushbutton.h"
#include "zuscrollarea.h"
#include "zuwidgetevents.h"
#include "zuwinevents.h"

#include <windows.h>

#include "zusignalrecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace
{
TEST(ZuFrameHitTest, BordersCornersAndTheEnlargedGrip)
{
    struct Row
    {
        int x, y, border;
        bool maximised;
        int expected;
    };
    const Row rows[] = {
        {0, 0, 4, false, HTTOPLEFT},     {2, 100, 4, false, HTLEFT},     {639, 0, 4, false, HTTOPRIGHT},
        {637, 100, 4, false, HTRIGHT},   {300, 1, 4, false, HTTOP},      {1, 478, 4, false, HTBOTTOMLEFT},
        {636, 476, 4, false, HTBOTTOMRIGHT}, // 3 pixels from the corner
        {627, 477, 4, false, HTBOTTOMRIGHT}, // 12 pixels left of it, on the bottom border
        {300, 478, 4, false, HTBOTTOM},  {300, 200, 4, false, HTCLIENT}, {0, 0, 0, false, HTCLIENT},
        {636, 476, 0, false, HTCLIENT},  {0, 0, 4, true, HTCLIENT},
    };
    for (const Row& r : rows)
        EXPECT_EQ(zuFrameHitTest(r.maximised, 640, 480, r.x, r.y, r.border, r.border, r.border, r.border),
                  r.expected)
            << r.x << "," << r.y << " border " << r.border;
}

TEST(ZuFrameWindowTest, LayersDefaultsAndCaptionOverPlainItemsOnly)
{
    ZuApplication app; // publishes the theme's pictures
    ZuFrameWindow frame;
    EXPECT_EQ(frame.geometry(), ZuIntRect(0, 0, 639, 479));
    EXPECT_TRUE(frame.testWindowAttribute(ZuFrameWindow::Resizable));
    EXPECT_EQ(frame.nativeHandle(), nullptr);
    EXPECT_EQ(frame.popupLayer()->name(), ZuString("popupLayer"));
    EXPECT_EQ(frame.frameScene()->trackedItem(ZuGraphicsScene::FrameWindowItem), &frame);
    EXPECT_TRUE(frame.fullName().startsWith(ZuString("w")));
    // The window's own skin keeps its nine-grid and fill but does not repaint on state changes.
    EXPECT_EQ(frame.background()->frameState() & ZuGraphicsFrameItem::RepaintOnStateChange, 0);
    EXPECT_NE(frame.background()->frameState() & ZuGraphicsFrameItem::LayerDrawsCenter, 0);

    ZuPushButton* button = new ZuPushButton(&frame);
    button->setPosition(100, 100);
    ZuGraphicsSimpleTextItem* text = new ZuGraphicsSimpleTextItem(&frame);
    text->setText(ZuString(L"plain text"));
    text->setPosition(300, 300);
    auto hit = [&](int x, int y) {
        ZuNcHitTestEvent event;
        event.setWindowRect(ZuIntRect(0, 0, 639, 479));
        event.setClientPoint(ZuIntPoint(x, y));
        event.setViewPoint(ZuIntPoint(x, y));
        frame.view()->sendEvent(&event);
        return event.result();
    };
    EXPECT_EQ(hit(110, 110), HTCLIENT);  // a push button does not drag
    EXPECT_EQ(hit(305, 305), HTCAPTION); // text inherits the window's caption mode
    EXPECT_EQ(hit(500, 50), HTCAPTION);
    EXPECT_EQ(hit(1, 240), HTLEFT);
    frame.setWindowAttribute(ZuFrameWindow::Resizable, false);
    EXPECT_EQ(hit(1, 240), HTCLIENT); // the shadow holds no widget: nothing to drag by

    // Maximised: no shadow, no margin. Another window restored or maximised (types 3 and 4) changes nothing
    // for a window that is not maximised itself.
    ZuGraphicsItem* container = frame.popupLayer()->parent()->parent();
    for (const auto& [type, shadow] : std::vector<std::pair<int, bool>>{{2, false}, {0, true}, {3, true}, {4, true}})
    {
        ZuResizeEvent resize(type, ZuRealSize(640, 480), ZuRealSize(640, 480));
        frame.view()->sendEvent(&resize);
        EXPECT_EQ(container->existingAnchors()->leftMargin(), shadow ? 8 : 0) << type;
        EXPECT_EQ(container->testItemFlag(ZuGraphicsItem::ItemClipsChildren), shadow) << type;
    }

    // Closing a frame window that was never shown ends it at once.
    frame.close();
    EXPECT_FALSE(frame.isVisible());
}

using zutest::Recorder;

TEST(ZuCheckBoxTest, ImagesByStateAndOneEventPerChange)
{
    EXPECT_STREQ(ZuCheckBox::boxImage(true, 1), "zugui:checkbox_selected_hover.png");
    EXPECT_STREQ(ZuCheckBox::boxImage(true, 2), "zugui:checkbox_selected_pressdown.png");
    EXPECT_STREQ(ZuCheckBox::boxImage(false, 3), "zugui:checkbox_default_pressdown.png");
    EXPECT_STREQ(ZuCheckBox::boxImage(false, 4), "zugui:checkbox_default_disable.png");

    ZuGraphicsScene scene;
    ZuCheckBox* box = new ZuCheckBox();
    scene.addItem(box);
    Recorder recorder;
    box->eventSignals()->connect(ZuCheckBoxEvent::staticRttiClass(), &recorder, &Recorder::onEvent);
    box->setChecked(false); // no change, no event
    box->setChecked(true);
    box->setChecked(true);
    box->setChecked(false);
    EXPECT_EQ(recorder.states, (std::vector<int>{1, 0}));
    EXPECT_FALSE(box->testItemFlag(ZuGraphicsItem::ItemFocusable));
}

TEST(ZuProgressBarTest, ClampsAndBarWidths)
{
    ZuProgressBar bar;
    bar.setValue(2);
    EXPECT_EQ(bar.value(), 1);
    bar.setValue(-1);
    EXPECT_EQ(bar.value(), 0);
    bar.setValue(0.5);
    EXPECT_EQ(bar.bar()->width(), 58); // inner width 116 of 120 with insets 2
    bar.setValue(1.0 / 3);
    EXPECT_EQ(bar.bar()->width(), 38); // 38.67 truncated
    bar.setValue(std::nan(""));        // not a number: treated as the minimum
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(bar.bar()->width(), 0);
    bar.setValue(0.5);
    bar.setRange(0, 0); // a maximum of 0 leaves the bar as it was
    EXPECT_EQ(bar.bar()->width(), 58);
}

TEST(ZuPushButtonTest, SkinSizeAndTextOnlyLayout)
{
    ZuApplication app;
    ZuPushButton button;
    EXPECT_EQ(button.width(), 80); // the size of the default normal skin
    EXPECT_EQ(button.height(), 30);
    button.setNormalImage(ZuUrl("zugui:no_such_image.png"));
    EXPECT_EQ(button.width(), 0);
    button.useTextOnly();
    EXPECT_EQ(button.iconItem(), nullptr);
    ASSERT_NE(button.textItem(), nullptr);
    EXPECT_EQ(button.textItem()->existingAnchors()->centerIn(), button.content());
}

// The window is resized while the button is held: the hover leaves it, the press does not. The button keeps
// its pushed skin and its content one pixel down and right until the release.
TEST(ZuPushButtonTest, KeepsItsPressedLookThroughAHoverLeave)
{
    ZuApplication app;
    ZuFrameWindow frame;
    ZuPushButton* button = new ZuPushButton(&frame);
    button->setPosition(100, 100);
    ZuGraphicsFrameItem* skin = button->background();
    ZuAnchors* content = button->content()->anchors();
    auto send = [&](ZuMouseEvent&& event, int x, int y) {
        event.setViewPoint(ZuIntPoint(x, y));
        event.setButton(ZuMouseEvent::LeftButton);
        frame.view()->sendEvent(&event);
    };
    send(ZuMouseMoveEvent(), 110, 110);
    ASSERT_NE(skin->frameState() & ZuGraphicsFrameItem::Hover, 0);
    send(ZuMouseDownEvent(), 110, 110);
    ASSERT_NE(skin->frameState() & ZuGraphicsFrameItem::Pressed, 0);

    ZuResizeEvent resize(SIZE_RESTORED, ZuRealSize(640, 480), ZuRealSize(640, 480));
    frame.view()->sendEvent(&resize);
    EXPECT_EQ(skin->frameState() & ZuGraphicsFrameItem::Hover, 0); // the leave came
    EXPECT_NE(skin->frameState() & ZuGraphicsFrameItem::Pressed, 0);
    ASSERT_NE(skin->existingLayer(2), nullptr);
    EXPECT_TRUE(skin->existingLayer(2)->isVisible());
    EXPECT_EQ(content->leftMargin(), 1);
    EXPECT_EQ(content->topMargin(), 1);

    // Released away from the button: the release still reaches it and ends the pressed look.
    send(ZuMouseUpEvent(), 400, 300);
    EXPECT_EQ(skin->frameState() & ZuGraphicsFrameItem::Pressed, 0);
    EXPECT_FALSE(skin->existingLayer(2)->isVisible());
    EXPECT_EQ(content->leftMargin(), 0);
    EXPECT_EQ(content->topMargin(), 0);
}

TEST(ZuLabelTest, RefitAddsThePaddings)
{
    ZuLabel label;
    label.setText(ZuString(L"Install path"));
    EXPECT_EQ(label.width(), label.textItem()->width() + 4);
    EXPECT_EQ(label.height(), label.textItem()->height() + 4);
    EXPECT_FALSE(label.testItemFlag(ZuGraphicsItem::ItemFocusable));
}

// A scroll area of 200 x 100 at the scene's origin, seen through a view with the default handlers, so that
// presses, moves and the wheel take the same roads as in a window.
class ZuScrollAreaTest : public testing::Test
{
protected:
    void SetUp() override
    {
        scene.setEventHandler(new ZuDefaultSceneEventHandler(&scene));
        view.setEventHandler(new ZuDefaultViewEventHandler(&view));
        area = new ZuScrollArea();
        area->setGeometry(ZuRealRect(0, 0, 200, 100));
        scene.addItem(area);
    }
    // Content placed at its anchor margins 4 (its resting place) that clips its children; it has a handler
    // and can take wheel events, so the wheel over it scrolls too.
    ZuGraphicsItem* content(double height)
    {
        auto* item = new ZuGraphicsItem();
        item->setGeometry(ZuRealRect(4, 4, 150, height));
        item->setItemFlags(ZuGraphicsItem::ItemFocusable, true);
        item->anchors()->setMargins(4);
        item->setItemFlags(ZuGraphicsItem::ItemClipsChildren, true);
        item->setEventHandler(new ZuDefaultItemEventHandler(item));
        return item;
    }
    template <class E> void send(double x, double y, double delta = 0, ZuIntPoint movement = ZuIntPoint(0, 0))
    {
        E e;
        e.setViewPoint(ZuIntPoint(static_cast<int>(x), static_cast<int>(y)));
        e.setButton(ZuMouseEvent::LeftButton);
        if constexpr (std::is_same_v<E, ZuMouseWheelEvent>)
            e.setDelta(delta);
        if constexpr (std::is_same_v<E, ZuMouseMoveEvent>)
            e.setMovement(movement);
        view.sendEvent(&e);
    }
    void click(double x, double y)
    {
        send<ZuMouseDownEvent>(x, y);
        send<ZuMouseUpEvent>(x, y);
    }

    ZuApplication app; // publishes the theme's pictures
    ZuGraphicsScene scene;
    ZuGraphicsView view{&scene, nullptr, nullptr};
    ZuScrollArea* area = nullptr;
};

TEST_F(ZuScrollAreaTest, BarsFollowTheContentSize)
{
    // Content with its margins exactly as tall as the area: no bar.
    area->setContentItem(content(92));
    EXPECT_EQ(area->contentHeight(), 100);
    EXPECT_EQ(area->verticalBar(), nullptr);

    // 100 pixels taller: a bar, and at value 0.5 the content sits 50 above its resting place, drawing only
    // the part the area shows.
    ZuGraphicsItem* tall = content(192);
    area->setContentItem(tall);
    ZuScrollBar* bar = area->verticalBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(area->horizontalBar(), nullptr);
    EXPECT_EQ(area->focusProxy(), bar);
    EXPECT_EQ(bar->height(), 98); // anchored 1 pixel inside the area's top and bottom
    EXPECT_EQ(bar->x(), 200 - 2 - bar->width());
    bar->setValue(0.5);
    EXPECT_DOUBLE_EQ(tall->y(), 4 - 50);
    EXPECT_EQ(tall->drawRect(), ZuRealRect(0, 50, 150, 92));
    EXPECT_DOUBLE_EQ(bar->thumb()->y(), bar->trackLength() * 0.5);
    EXPECT_EQ(bar->trackLength(), 98 - ZuScrollBar::kThumbLength);

    // Shrinking the content hides the bar and puts the content back at its margins, drawn whole.
    tall->setLocalRect(ZuRealRect(0, 0, 150, 50));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(tall->y(), 4);
    EXPECT_EQ(tall->drawRect(), tall->localRect());
    // Growing again shows the same bar.
    tall->setLocalRect(ZuRealRect(0, 0, 150, 300));
    EXPECT_EQ(area->verticalBar(), bar);
    EXPECT_TRUE(bar->isVisible());

    // The area growing past the content hides it too; a resize keeps the thumb at its value's place.
    bar->setValue(1);
    area->setGeometry(ZuRealRect(0, 0, 200, 200));
    EXPECT_DOUBLE_EQ(bar->thumb()->y(), bar->trackLength());
    area->setGeometry(ZuRealRect(0, 0, 200, 400));
    EXPECT_FALSE(bar->isVisible());

    // Replacing the content deletes the old one; deleting the content leaves no dangling one behind.
    area->setContentItem(content(10));
    delete area->contentItem();
    EXPECT_EQ(area->contentItem(), nullptr);
}

TEST_F(ZuScrollAreaTest, WheelNotchesStepByATenth)
{
    ZuGraphicsItem* tall = content(196); // contentHeight 204: 104 to scroll
    area->setContentItem(tall);
    ZuScrollBar* bar = area->verticalBar();
    ASSERT_NE(bar, nullptr);

    // A press in the area gives it the focus, which its bar takes; the wheel then goes to the bar.
    click(50, 50);
    EXPECT_EQ(scene.focusItem(), bar);
    send<ZuMouseWheelEvent>(50, 50, 120); // up at the start: nothing
    EXPECT_EQ(bar->value(), 0);
    send<ZuMouseWheelEvent>(50, 50, -120);
    send<ZuMouseWheelEvent>(50, 50, -120);
    EXPECT_NEAR(bar->value(), 0.2, 1e-12);
    EXPECT_NEAR(tall->y(), 4 - 104 * 0.2, 1e-9);
    for (int i = 0; i < 12; ++i)
        send<ZuMouseWheelEvent>(50, 50, -120);
    EXPECT_EQ(bar->value(), 1); // kept within the range

    // The wheel over the content itself steps the vertical bar back.
    ZuMouseWheelEvent up;
    up.setDelta(120);
    tall->sendEventToSelf(&up);
    EXPECT_NEAR(bar->value(), 0.9, 1e-12);
}

TEST_F(ZuScrollAreaTest, TrackClicksStepAndAThumbDragOfTheTrackLengthAddsOne)
{
    area->setContentItem(content(400));
    ZuScrollBar* bar = area->verticalBar();
    ASSERT_NE(bar, nullptr);
    const ZuRealRect track = bar->sceneRect();
    const double x = track.x + track.width / 2;

    click(x, track.y + track.height - 3); // below the thumb
    EXPECT_NEAR(bar->value(), 0.1, 1e-12);
    click(x, track.y + 2); // above it
    EXPECT_EQ(bar->value(), 0);
    const ZuRealRect thumb = bar->thumb()->sceneRect();
    click(x, thumb.y + thumb.height / 2); // on the thumb itself: nothing
    EXPECT_EQ(bar->value(), 0);

    // Dragging the thumb: the value follows the movement in track lengths, the thumb follows the value.
    const double length = bar->trackLength();
    double y = thumb.y + 10;
    send<ZuMouseDownEvent>(x, y);
    const int steps[] = {10, static_cast<int>(length) - 30, 20};
    for (int d : steps)
    {
        y += d;
        send<ZuMouseMoveEvent>(x, y, 0, ZuIntPoint(0, d));
    }
    send<ZuMouseUpEvent>(x, y);
    EXPECT_NEAR(bar->value(), length / length, 1e-9);
    EXPECT_DOUBLE_EQ(bar->thumb()->y(), length);
    EXPECT_EQ(bar->pixelsToValue(0), 0);
}

TEST_F(ZuScrollAreaTest, TheThumbsHandCursorIsBalanced)
{
    area->setContentItem(content(400));
    ZuCursorCache* cursors = ZuCursorCache::instance();
    const int depth = cursors->overrideDepth();
    const ZuRealRect thumb = area->verticalBar()->thumb()->sceneRect();
    send<ZuMouseMoveEvent>(thumb.x + 2, thumb.y + 10);
    EXPECT_EQ(cursors->overrideDepth(), depth + 1); // the thumb can be dragged: the hand
    send<ZuMouseMoveEvent>(50, 50);
    EXPECT_EQ(cursors->overrideDepth(), depth);
    // Hovered when it goes: its hand goes too.
    send<ZuMouseMoveEvent>(thumb.x + 2, thumb.y + 10);
    EXPECT_EQ(cursors->overrideDepth(), depth + 1);
    delete area;
    area = nullptr;
    EXPECT_EQ(cursors->overrideDepth(), depth);
}

class ResultRecorder : public ZuSignalReceiver
{
public:
    void onResult(ZuRttiObject* box, ZuEvent* e)
    {
        if (auto* result = zuCast<ZuMessageBoxEvent>(e))
            results.push_back(result->resultButton());
        if (window) // the window closes for good inside the slot: it goes on the deferred-delete queue too
            window->deleteLater();
        (void)box;
    }
    std::vector<int> results;
    ZuFrameWindow* window = nullptr;
};

class ZuMessageBoxTest : public testing::Test
{
protected:
    ZuMessageBox* open()
    {
        auto* box = new ZuMessageBox(&frame);
        box->setText(ZuString(L"Disk full"));
        box->eventSignals()->connect(ZuMessageBoxEvent::staticRttiClass(), &recorder, &ResultRecorder::onResult);
        box->popup();
        return box;
    }
    void clickAt(const ZuRealRect& r)
    {
        const ZuIntPoint p(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
        ZuMouseDownEvent down;
        down.setViewPoint(p);
        down.setButton(ZuMouseEvent::LeftButton);
        frame.view()->sendEvent(&down);
        ZuMouseUpEvent up;
        up.setViewPoint(p);
        up.setButton(ZuMouseEvent::LeftButton);
        frame.view()->sendEvent(&up);
    }

    ZuApplication app;
    ZuFrameWindow frame;
    ResultRecorder recorder;
};

TEST_F(ZuMessageBoxTest, EachButtonReportsOnceAndTheBoxGoesAfterwards)
{
    for (int which : {ZuMessageBox::OkButton, ZuMessageBox::CancelButton, ZuMessageBox::CloseButton})
    {
        recorder.results.clear();
        ZuGuardedPtr<ZuMessageBox> box(open());
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->panel()->sceneRect(), ZuRealRect(8 + (624 - 340) / 2, 8 + (464 - 200) / 2, 340, 200));
        clickAt(box->button(which)->sceneRect());
        EXPECT_EQ(recorder.results, std::vector<int>{which});
        ASSERT_TRUE(box.get());
        EXPECT_FALSE(box->isVisible());
        ZuDeferredDeleteQueue::instance()->flush();
        EXPECT_EQ(box.get(), nullptr);
    }

    // A slot that ends the window holding the box: the box goes with it, and once.
    recorder.results.clear();
    recorder.window = new ZuFrameWindow();
    auto* box = new ZuMessageBox(recorder.window);
    box->eventSignals()->connect(ZuMessageBoxEvent::staticRttiClass(), &recorder, &ResultRecorder::onResult);
    box->popup();
    ZuGuardedPtr<ZuMessageBox> guard(box);
    const ZuRealRect ok = box->button(ZuMessageBox::OkButton)->sceneRect();
    const ZuIntPoint p(static_cast<int>(ok.x + 5), static_cast<int>(ok.y + 5));
    ZuMouseDownEvent down;
    down.setViewPoint(p);
    down.setButton(ZuMouseEvent::LeftButton);
    recorder.window->view()->sendEvent(&down);
    ZuMouseUpEvent up;
    up.setViewPoint(p);
    up.setButton(ZuMouseEvent::LeftButton);
    recorder.window->view()->sendEvent(&up);
    EXPECT_EQ(recorder.results, std::vector<int>{ZuMessageBox::OkButton});
    ZuDeferredDeleteQueue::instance()->flush();
    EXPECT_EQ(guard.get(), nullptr);
}

TEST_F(ZuMessageBoxTest, DefaultsFlashAndAClickOutsideThePanel)
{
    ZuMessageBox* box = open();
    EXPECT_EQ(box->button(ZuMessageBox::OkButton)->textItem()->text(), ZuString("OK"));
    EXPECT_EQ(box->button(ZuMessageBox::CancelButton)->textItem()->text(), ZuString("Cancle"));
    EXPECT_EQ(box->button(ZuMessageBox::CloseButton)->name(), ZuString("closed"));
    EXPECT_EQ(box->button(3), nullptr);
    box->setButtonText(3, ZuString(L"Nothing"));
    box->setButtonText(ZuMessageBox::OkButton, ZuString(L"Retry"));
    EXPECT_EQ(box->button(ZuMessageBox::OkButton)->textItem()->text(), ZuString(L"Retry"));
    EXPECT_EQ(box->zOrder(), 10);

    const struct
    {
        int value;
        bool shown;
    } flashes[] = {{-1, false}, {-2, true}, {7, false}, {30, true}};
    for (const auto& f : flashes)
    {
        box->setFlash(f.value);
        EXPECT_EQ(box->border()->isVisible(), f.shown) << f.value;
    }
    box->setProperty(ZuString("flash"), ZuVariant(3));
    EXPECT_EQ(box->flash(), 3);
    EXPECT_EQ(box->property(ZuString("flash")).toInt(), 3);
    EXPECT_TRUE(box->hasProperty(ZuString("flash")));
    box->setProperty(ZuString("opacity"), ZuVariant(0.5)); // the item's own properties still work
    EXPECT_EQ(box->opacity(), 0.5);

    // A click beside the panel blinks the shadow with one animation, however often it comes.
    clickAt(ZuRealRect(20, 300, 10, 10));
    EXPECT_EQ(box->animationCount(), 1);
    clickAt(ZuRealRect(20, 300, 10, 10));
    EXPECT_EQ(box->animationCount(), 1);
    EXPECT_TRUE(recorder.results.empty());
}
} // namespace

