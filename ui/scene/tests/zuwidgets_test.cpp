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
#include "zuprogressbar.h"
#include "zupushbutton.h"
#include "zuwidgetevents.h"
#include "zuwinevents.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>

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

    // Closing a frame window that was never shown ends it at once.
    frame.close();
    EXPECT_FALSE(frame.isVisible());
}

class Recorder : public ZuSignalReceiver
{
public:
    void onEvent(ZuRttiObject*, ZuEvent* e)
    {
        if (auto* box = zuCast<ZuCheckBoxEvent>(e))
            states.push_back(box->state());
        else
            ++clicks;
    }
    std::vector<int> states;
    int clicks = 0;
};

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

TEST(ZuLabelTest, RefitAddsThePaddings)
{
    ZuLabel label;
    label.setText(ZuString(L"Install path"));
    EXPECT_EQ(label.width(), label.textItem()->width() + 4);
    EXPECT_EQ(label.height(), label.textItem()->height() + 4);
    EXPECT_FALSE(label.testItemFlag(ZuGraphicsItem::ItemFocusable));
}
} // namespace
