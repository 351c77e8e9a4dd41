// Accessible objects and the MSAA server, in process: a frame window that is never shown (its scene and view
// exist, its screen is its scene), widgets of every kind in it, and the COM faces called directly.

#include "zuaccessible.h"
#include "zuapplication.h"
#include "zucheckbox.h"
#include "zudrawableitems.h"
#include "zueventsignaldispatch.h"
#include "zuframewindow.h"
#include "zugraphicsscene.h"
#include "zugraphicsview.h"
#include "zumouseevents.h"
#include "zumsaaserver_p.h"
#include "zumessagebox.h"
#include "zuprogressbar.h"
#include "zuscrollarea.h"
#include "zusimpleedit.h"
#include "zudocumentvalidater.h"
#include "zutextdocument.h"
#include "zupushbutton.h"
#include "zutitlebar.h"
#include "zuwidgetevents.h"

#include "zusignalrecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Node = std::unique_ptr<ZuAccessibleNode>;

// Checks the accessible nodes of widgets first directly and then through the COM server that wraps
// them. Each test that needs widgets builds its own Window, so focus, child numbers and recorded
// events start afresh. A Node owns its accessible, and Served takes that ownership over when it
// hands the node to ZuMsaaServer. Number 0 means the object itself and children count from 1, in
// creation order with hidden widgets left out, so a widget added to Window shifts the numbers in
// many tests.
std::wstring str(const ZuString& s)
{
    return std::wstring(s.data(), static_cast<size_t>(s.length()));
}

using zutest::Recorder;

// A window as the setup programs build one: buttons, a check box, a progress bar, a label, an image and a
// pop-up layer holding one button. The window item sits at (8, 8) of its scene (the shadow margin).
struct Window
{
    // Members are constructed in the order they are declared: the application has to exist before
    // the frame, and the frame before the widgets whose initialisers take its address.
    ZuApplication app; // publishes the theme's pictures and registers the factories
    ZuFrameWindow frame;
    // The declaration order from here gives the child numbers used below: OK 1, Cancel 2, check
    // box 3, progress bar 4, label 5, image 6. The hidden button gets none, and the pop-up layer's
    // button follows as 7.
    ZuPushButton* ok = new ZuPushButton(&frame);
    ZuPushButton* cancel = new ZuPushButton(&frame);
    ZuCheckBox* box = new ZuCheckBox(&frame);
    ZuProgressBar* progress = new ZuProgressBar(&frame);
    ZuLabel* label = new ZuLabel(&frame);
    ZuImageWidget* image = new ZuImageWidget(&frame);
    ZuPushButton* hidden = new ZuPushButton(&frame);
    ZuPushButton* popup = new ZuPushButton(frame.popupLayer());
    Recorder recorder;

    Window()
    {
        frame.setTitle(ZuString(L"Setup"));
        ok->useTextOnly();
        ok->setText(ZuString(L"OK"));
        ok->setPosition(40, 80);
        cancel->useTextOnly();
        cancel->setText(ZuString(L"Cancel"));
        cancel->setPosition(40, 120);
        box->setText(ZuString(L"Start with Windows"));
        box->setPosition(40, 200);
        progress->setPosition(40, 260);
        progress->setValue(0.5);
        label->setText(ZuString(L"Install path"));
        label->setPosition(300, 80);
        image->setImage(ZuUrl("zugui:icon_notice.png"));
        image->setPosition(300, 200);
        hidden->setVisible(false);
        popup->useTextOnly();
        popup->setText(ZuString(L"Retry"));
        popup->setPosition(400, 400);
        // OK and the check box are the only widgets connected, so a click on Cancel leaves the
        // recorder unchanged.
        ok->eventSignals()->connect(ZuMouseClickedEvent::staticRttiClass(), &recorder, &Recorder::onEvent);
        box->eventSignals()->connect(ZuCheckBoxEvent::staticRttiClass(), &recorder, &Recorder::onEvent);
    }
    // Makes a node that the caller owns. A test keeps it to see whether one node follows later
    // changes of its widget, or uses it for a single question and drops it.
    Node of(ZuRttiObject* object) { return zuAccessibleFor(object); }
};

TEST(ZuAccessibleTest, NamesFromAccessibleNameTextTitleOrNoName)
{
    Window w;
    w.ok->setAccessibleName(ZuString(L"msgBoxOkBtn"));
    // An item with no text, title or accessible name, for the last fallback of the name.
    ZuGraphicsItem* plain = new ZuGraphicsItem(&w.frame);
    struct Row
    {
        ZuRttiObject* object;
        const wchar_t* name;
    };
    // OK has both a text and an accessible name, and the accessible name wins. Cancel and the
    // check box fall back to their text and the frame to its title; the progress bar has none of
    // these and gets the placeholder.
    const Row rows[] = {
        {w.ok, L"msgBoxOkBtn"},          {w.cancel, L"Cancel"},      {w.box, L"Start with Windows"},
        {plain, L"NoNameWidget"},        {&w.frame, L"Setup"},       {w.progress, L"NoNameWidget"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(str(w.of(r.object)->text(ZuAccessibleNode::NameText, 0)), r.name) << str(r.name);
    w.frame.setAccessibleName(ZuString(L"setupMain"));
    EXPECT_EQ(str(w.of(&w.frame)->text(ZuAccessibleNode::NameText, 0)), L"setupMain");

    // Description falls back to the tip text; help to the help text; the shortcut is always empty.
    w.cancel->setTipText(ZuString(L"Stops the install"));
    // One node is kept while the widget's texts change under it, so the checks also show that
    // texts are read at the call and not stored when the node is made.
    Node cancel = w.of(w.cancel);
    EXPECT_EQ(str(cancel->text(ZuAccessibleNode::DescriptionText, 0)), L"Stops the install");
    w.cancel->setDescription(ZuString(L"Cancel button"));
    EXPECT_EQ(str(cancel->text(ZuAccessibleNode::DescriptionText, 0)), L"Cancel button");
    w.cancel->setHelpText(ZuString(L"Press to stop"));
    EXPECT_EQ(str(cancel->text(ZuAccessibleNode::HelpText, 0)), L"Press to stop");
    EXPECT_TRUE(cancel->text(ZuAccessibleNode::ShortcutText, 0).isEmpty());
}

TEST(ZuAccessibleTest, ValuesByClassAndTheStoredValueFirst)
{
    Window w;
    ZuPushButton* bare = new ZuPushButton(&w.frame);
    ZuGraphicsSimpleTextItem* text = new ZuGraphicsSimpleTextItem(&w.frame);
    text->setText(ZuString(L"Free space: 2 GB"));
    auto value = [&](ZuRttiObject* o) { return w.of(o)->text(ZuAccessibleNode::ValueText, 0); };
    // The state word and the label are joined without a separator, and only the checked form
    // starts with a dollar sign.
    EXPECT_EQ(str(value(w.box)), L"UncheckedStart with Windows");
    w.box->setChecked(true);
    EXPECT_EQ(str(value(w.box)), L"$CheckedStart with Windows");
    EXPECT_EQ(str(value(w.ok)), L"OK");
    EXPECT_EQ(str(value(text)), L"Free space: 2 GB");
    // A button without text has an empty value, which is still a value.
    EXPECT_TRUE(value(bare).isEmpty());
    EXPECT_FALSE(value(bare).isNull());
    struct Row
    {
        double progress;
        const wchar_t* digits;
    };
    // The value is a percentage in whole digits. 1.0 / 3 is 33.33 percent and reads "33"; rounding
    // and cutting off give the same digits for all four rows, so the test does not tell them
    // apart.
    for (const Row& r : {Row{0.5, L"50"}, Row{1.0, L"100"}, Row{1.0 / 3, L"33"}, Row{0.05, L"5"}})
    {
        w.progress->setValue(r.progress);
        EXPECT_EQ(str(value(w.progress)), r.digits) << r.progress;
    }
    Node label = w.of(w.label);
    // A value set on the node is stored and from then on comes before the one derived from the
    // widget's class.
    label->setValue(ZuString(L"stored"));
    EXPECT_EQ(str(label->text(ZuAccessibleNode::ValueText, 0)), L"stored");
}

TEST(ZuAccessibleTest, RolesByClassAndOfChildren)
{
    Window w;
    ZuTitleBar* title = new ZuTitleBar(&w.frame);
    ZuGraphicsItem* plain = new ZuGraphicsItem(&w.frame);
    struct Row
    {
        ZuRttiObject* object;
        int32_t role;
    };
    // Roles are written as plain numbers, so a changed enumerator would be noticed. The check box
    // shares 43 with the push button, and the frame window shares 10 with a plain item.
    const Row rows[] = {{w.ok, 43},    {w.box, 43},  {w.label, 41}, {w.progress, 48},
                        {title, 1},    {w.image, 53}, {plain, 10},  {&w.frame, 10}};
    for (const Row& r : rows)
        EXPECT_EQ(w.of(r.object)->role(0), r.role) << r.object->rttiClass()->className().data();
    Node frame = w.of(&w.frame);
    EXPECT_EQ(frame->role(1), 43); // the first child is the OK button
    // No child has this number, and the answer is 0 instead of a failure.
    EXPECT_EQ(frame->role(99), 0);
}

TEST(ZuAccessibleTest, StatesFollowTheWidget)
{
    Window w;
    const int32_t focusable = ZuAccessibleNode::Focusable;
    // Compared whole and not through a mask: an enabled, visible, unfocused button must have no
    // other bit set.
    EXPECT_EQ(w.of(w.ok)->state(0), focusable);
    w.ok->setEnabled(false);
    // A disabled button keeps Focusable and gains Unavailable next to it.
    EXPECT_EQ(w.of(w.ok)->state(0), focusable | ZuAccessibleNode::Unavailable);
    EXPECT_EQ(w.of(w.hidden)->state(0) & ZuAccessibleNode::Invisible, ZuAccessibleNode::Invisible);
    EXPECT_EQ(w.of(w.label)->state(0), 0); // a label takes no focus
    EXPECT_EQ(w.of(w.box)->state(0) & ZuAccessibleNode::Checked, 0);
    w.box->setChecked(true);
    EXPECT_EQ(w.of(w.box)->state(0) & ZuAccessibleNode::Checked, ZuAccessibleNode::Checked);
    w.cancel->takeFocus();
    EXPECT_EQ(w.of(w.cancel)->state(0), focusable | ZuAccessibleNode::Focused);
    // Unlike role(), state() does not look up a child here: a number other than 0 gives an empty
    // state.
    EXPECT_EQ(w.of(w.cancel)->state(1), 0);

    const int32_t window = w.of(&w.frame)->state(0);
    EXPECT_EQ(window & (ZuAccessibleNode::Moveable | ZuAccessibleNode::Sizeable),
              ZuAccessibleNode::Moveable | ZuAccessibleNode::Sizeable);
    // The Sizeable bit follows the window attribute, so it must be gone from the next node made
    // for the frame.
    w.frame.setWindowAttribute(ZuFrameWindow::Resizable, false);
    EXPECT_EQ(w.of(&w.frame)->state(0) & ZuAccessibleNode::Sizeable, 0);
}

TEST(ZuAccessibleTest, RectanglesChildrenAndHitTests)
{
    Window w;
    // Never shown, the screen is the scene: the window item lies at (8, 8).
    const ZuIntRect ok = w.of(w.ok)->rect(0);
    // OK was placed at (40, 80) in the window, and the window item's own offset of 8 moves it to
    // (48, 88).
    EXPECT_EQ(ok, ZuIntRect::fromXYWH(48, 88, static_cast<int>(w.ok->width()), static_cast<int>(w.ok->height())));
    // Right and bottom are the last pixels inside: 631 - 8 + 1 is a width of 624 and 471 - 8 + 1 a
    // height of 464. By the same rule (0, 0, -1, -1) below has no width or height and stands for
    // an empty rectangle.
    EXPECT_EQ(w.of(&w.frame)->rect(0), ZuIntRect(8, 8, 631, 471));
    EXPECT_EQ(w.of(w.hidden)->rect(0), ZuIntRect(0, 0, -1, -1));
    EXPECT_EQ(w.of(w.hidden)->childAt(100, 100), -1);

    // Children: the window's own visible widgets, then the pop-up layer's (not the layer itself).
    Node frame = w.of(&w.frame);
    const std::vector<ZuRttiObject*> expected = {w.ok, w.cancel, w.box, w.progress, w.label, w.image, w.popup};
    ASSERT_EQ(frame->childCount(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        Node child;
        // Child numbers start at 1 and the vector at 0, hence i + 1. A result of 0 means success
        // here, with the node placed in child.
        EXPECT_EQ(frame->navigate(ZuAccessibleNode::Child, static_cast<int32_t>(i + 1), &child), 0);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->target(), expected[i]) << i;
        // The way back from node to number. The node passed in was made separately from any the
        // frame may create for itself, so children have to be matched by their target and not by
        // the node's address.
        EXPECT_EQ(frame->indexOfChild(child.get()), static_cast<int32_t>(i + 1));
    }
    EXPECT_EQ(frame->indexOfChild(w.of(w.hidden).get()), -1);

    // A hit gives the child's number, 0 the object itself and -1 a point outside it. Two pixels
    // inward keeps the point clear of the button's edge.
    EXPECT_EQ(frame->childAt(ok.left + 2, ok.top + 2), 1);
    EXPECT_EQ(frame->childAt(8 + 410, 8 + 410), 7); // the pop-up's button
    EXPECT_EQ(frame->childAt(8 + 600, 8 + 20), 0);  // the window's empty background
    EXPECT_EQ(frame->childAt(2, 2), -1);             // the shadow lies outside the window item
}

TEST(ZuAccessibleTest, NestedFrameWindowsAreNotChildren)
{
    Window w;
    ZuFrameWindow* inner = new ZuFrameWindow();
    // The qualified name calls the item's own setParent whatever ZuFrameWindow declares under that
    // name, so the inner window hangs below the button like a plain item.
    inner->ZuGraphicsItem::setParent(w.ok);
    // The control: finding this item proves that the loop does visit the button's children, so
    // that the missing inner window means something.
    ZuGraphicsItem* plain = new ZuGraphicsItem(w.ok);
    Node ok = w.of(w.ok);
    bool sawInner = false;
    bool sawPlain = false;
    for (int32_t i = 1; i <= ok->childCount(); ++i)
    {
        Node child;
        ok->navigate(ZuAccessibleNode::Child, i, &child);
        sawInner = sawInner || child->target() == inner;
        sawPlain = sawPlain || child->target() == plain;
    }
    EXPECT_FALSE(sawInner);
    EXPECT_TRUE(sawPlain);
    // Taken out of the tree before it is deleted, so that the button no longer has it as a child.
    inner->ZuGraphicsItem::setParent(nullptr);
    delete inner;
}

TEST(ZuAccessibleTest, NavigationAmongStackedButtonsAndUpTheTree)
{
    Window w;
    ZuGraphicsItem* column = new ZuGraphicsItem(&w.frame);
    // The two buttons get a parent of their own, so the window's other widgets are not siblings
    // and can't be found by the directions.
    column->setGeometry(ZuRealRect(500, 20, 100, 200));
    ZuPushButton* upper = new ZuPushButton(column);
    ZuPushButton* lower = new ZuPushButton(column);
    upper->setPosition(0, 0);
    lower->setPosition(0, 60);
    Node top = w.of(upper);
    Node found;
    // A failed search returns -1 and leaves the node empty, which the next line checks.
    EXPECT_EQ(top->navigate(ZuAccessibleNode::Up, 0, &found), -1);
    EXPECT_FALSE(found);
    EXPECT_EQ(top->navigate(ZuAccessibleNode::Down, 0, &found), 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->target(), lower);
    EXPECT_EQ(w.of(lower)->navigate(ZuAccessibleNode::Up, 0, &found), 0);
    EXPECT_EQ(found->target(), upper);
    EXPECT_EQ(top->navigate(ZuAccessibleNode::Left, 0, &found), -1);
    lower->setVisible(false); // hidden siblings are skipped
    EXPECT_EQ(top->navigate(ZuAccessibleNode::Down, 0, &found), -1);

    EXPECT_EQ(top->navigate(ZuAccessibleNode::Self, 0, &found), 0);
    EXPECT_EQ(found->target(), upper);
    // For an ancestor the number counts levels, with 1 as the direct parent; 0 names no level and
    // fails.
    EXPECT_EQ(top->navigate(ZuAccessibleNode::Ancestor, 1, &found), 0);
    EXPECT_EQ(found->target(), column);
    EXPECT_EQ(top->navigate(ZuAccessibleNode::Ancestor, 0, &found), -1);
    // Column, window, content container, full-content layer, then the application above the top level.
    ASSERT_EQ(top->navigate(ZuAccessibleNode::Ancestor, 5, &found), 0);
    EXPECT_EQ(found->target(), &w.app);
    EXPECT_EQ(found->role(0), ZuAccessibleNode::ApplicationRole);
    // The application at level 5 is the top, so one level more finds nothing.
    EXPECT_EQ(top->navigate(ZuAccessibleNode::Ancestor, 6, &found), -1);

    // The focus child: the focused item inside, or the item itself.
    Node frame = w.of(&w.frame);
    EXPECT_EQ(frame->navigate(ZuAccessibleNode::FocusChild, 1, &found), -1);
    w.cancel->takeFocus();
    EXPECT_EQ(frame->navigate(ZuAccessibleNode::FocusChild, 1, &found), 0);
    EXPECT_EQ(found->target(), w.cancel);
    // The focus is on Cancel, outside OK's subtree, so OK has no focus child even though the
    // window has one.
    EXPECT_EQ(w.of(w.ok)->navigate(ZuAccessibleNode::FocusChild, 1, &found), -1);
}

TEST(ZuAccessibleTest, Relations)
{
    Window w;
    Node ok = w.of(w.ok);
    Node cancel = w.of(w.cancel);
    Node frame = w.of(&w.frame);
    // Two different nodes for the same button: the relation is decided by their targets.
    EXPECT_EQ(ok->relationTo(0, w.of(w.ok).get(), 0), ZuAccessibleNode::Self);
    // The answer says what the asked node is to the other one: OK is a child of the frame, and on
    // the next line the frame is an ancestor of OK.
    EXPECT_EQ(ok->relationTo(0, frame.get(), 0), ZuAccessibleNode::Child);
    EXPECT_EQ(frame->relationTo(0, ok.get(), 0), ZuAccessibleNode::Ancestor);
    // Sits inside the button's content item, so at least two levels lie between it and the frame,
    // and the answer is Descendant and not Child.
    ZuGraphicsItem* inner = new ZuGraphicsItem(w.ok->content());
    EXPECT_EQ(w.of(inner)->relationTo(0, frame.get(), 0), ZuAccessibleNode::Descendant);
    // OK lies above Cancel, apart.
    EXPECT_EQ(ok->relationTo(0, cancel.get(), 0), ZuAccessibleNode::Sibling | ZuAccessibleNode::Up);
    EXPECT_EQ(cancel->relationTo(0, ok.get(), 0), ZuAccessibleNode::Sibling | ZuAccessibleNode::Down);
    // Overlapping: the later sibling covers the earlier one.
    w.cancel->setPosition(45, 85);
    // Moved to (45, 85), Cancel overlaps OK at (40, 80). It was created later and so lies on top,
    // and Covers or Covered now takes the place of the direction.
    EXPECT_EQ(cancel->relationTo(0, ok.get(), 0), ZuAccessibleNode::Sibling | ZuAccessibleNode::Covers);
    EXPECT_EQ(ok->relationTo(0, cancel.get(), 0), ZuAccessibleNode::Sibling | ZuAccessibleNode::Covered);
    w.ok->takeFocus();
    // The focus bit is added to the tree relation and does not replace it.
    EXPECT_EQ(ok->relationTo(0, frame.get(), 0), ZuAccessibleNode::Child | ZuAccessibleNode::FocusChild);
    EXPECT_EQ(ok->relationTo(0, nullptr, 0), 0);
}

TEST(ZuAccessibleTest, ActionsClickToggleAndFocus)
{
    Window w;
    Node ok = w.of(w.ok);
    // Action 0 is the default one; the predefined actions have negative numbers. The second
    // argument picks which of an action's texts is wanted, the last one the child.
    EXPECT_EQ(str(ok->actionText(0, ZuAccessibleNode::NameText, 0)), L"SetFocus");
    EXPECT_EQ(str(ok->actionText(-1, ZuAccessibleNode::ShortcutText, 0)), L"Space");
    EXPECT_EQ(str(ok->actionText(-2, ZuAccessibleNode::DescriptionText, 0)), L"Passes focus to this widget");
    // Texts exist for the object itself only, so child 1 gets an empty string; so does -12, which
    // is no known action.
    EXPECT_TRUE(ok->actionText(-1, ZuAccessibleNode::NameText, 1).isEmpty());
    EXPECT_TRUE(ok->actionText(-12, ZuAccessibleNode::NameText, 0).isEmpty());

    const ZuSharedVector<ZuVariant> none;
    // Although its name is "SetFocus", the default action on a button both clicks it and gives it
    // the focus.
    EXPECT_TRUE(ok->doAction(0, 0, none));
    EXPECT_EQ(w.recorder.clicks, 1); // one click, through the view
    EXPECT_TRUE(w.ok->hasFocus());
    EXPECT_FALSE(ok->doAction(0, 1, none));
    // Having texts does not make an action performable here: -1 has a shortcut text above, yet
    // doing it is refused.
    EXPECT_FALSE(ok->doAction(-1, 0, none));
    EXPECT_TRUE(w.of(w.cancel)->doAction(-2, 0, none));
    EXPECT_TRUE(w.cancel->hasFocus());
    w.ok->setEnabled(false);
    // The node was made while the button was enabled, so the refusal shows that the state is
    // checked when the action runs. The click count must stay at 1.
    EXPECT_FALSE(ok->doAction(0, 0, none));
    EXPECT_EQ(w.recorder.clicks, 1);

    Node box = w.of(w.box);
    EXPECT_TRUE(box->doAction(0, 0, none));
    EXPECT_TRUE(w.box->isChecked());
    EXPECT_TRUE(box->doAction(0, 0, none));
    // Two default actions switch the box on and off again, and each reports its new state once.
    EXPECT_EQ(w.recorder.states, (std::vector<int>{1, 0}));
    EXPECT_FALSE(w.of(w.label)->doAction(0, 0, none)); // a label takes no focus and no click

    // A button in a scene without a view has nowhere to be clicked.
    ZuGraphicsScene scene;
    ZuPushButton* loose = new ZuPushButton();
    scene.addItem(loose);
    EXPECT_FALSE(w.of(loose)->doAction(0, 0, none));
}

TEST(ZuAccessibleTest, AnEditIsTextWhoseValueIsTypedThroughItsValidaters)
{
    Window w;
    ZuLineEdit* edit = new ZuLineEdit(&w.frame);
    edit->setPosition(40, 300);
    edit->document()->addValidater(new ZuNumWidthDocValidater(edit->document(), 8));
    // A recorder apart from the window's, so that only the edit's own events are counted.
    Recorder edits;
    edit->eventSignals()->connect(ZuTextEditEvent::staticRttiClass(), &edits, &Recorder::onEvent);
    Node node = w.of(edit);
    EXPECT_EQ(node->role(0), ZuAccessibleNode::TextRole);
    EXPECT_TRUE(node->text(ZuAccessibleNode::ValueText, 0).isEmpty());
    EXPECT_FALSE(node->text(ZuAccessibleNode::ValueText, 0).isNull());
    edit->document()->insertText(ZuString(L"C:\\"));
    EXPECT_EQ(str(w.of(edit)->text(ZuAccessibleNode::ValueText, 0)), L"C:\\");
    // Setting the value replaces the text as typing would: the width limit holds, each change is reported,
    // and one edit event more closes the change.
    edits.clicks = 0;
    node->setValue(ZuString(L"D:\\Games\\Talvo"));
    EXPECT_EQ(str(edit->text()), L"D:\\Games");
    // Three events for the characters of "C:\" that go, eight for those of "D:\Games" that fit the
    // limit of 8, and one that closes the change. The six characters left over are turned down and
    // add no event.
    EXPECT_EQ(edits.clicks, 3 + 8 + 1);
    EXPECT_EQ(str(w.of(edit)->text(ZuAccessibleNode::ValueText, 0)), L"D:\\Games");
}

TEST(ZuAccessibleTest, ScrollBarsAndAMessageBoxInThePopUpLayer)
{
    Window w;
    ZuScrollArea* area = new ZuScrollArea(&w.frame);
    area->setGeometry(ZuRealRect(300, 300, 100, 80));
    ZuGraphicsItem* content = new ZuGraphicsItem();
    // At 400 high in an area of 80 the content has to scroll, so the area gives itself a vertical
    // bar.
    content->setLocalRect(ZuRealRect(0, 0, 100, 400));
    area->setContentItem(content);
    ASSERT_TRUE(area->verticalBar());
    Node bar = w.of(area->verticalBar());
    EXPECT_EQ(bar->role(0), ZuAccessibleNode::ScrollBarRole);
    EXPECT_EQ(w.of(area)->role(0), ZuAccessibleNode::ClientRole);
    // Only that the bar is among the area's children matters here, so its exact number is left
    // open.
    EXPECT_GE(w.of(area)->indexOfChild(bar.get()), 1);
    EXPECT_EQ(w.of(area->verticalBar()->thumb())->role(0), ZuAccessibleNode::PushButtonRole);

    // A message box goes to the pop-up layer: a client sees it among the window's children, with its parts
    // named for it.
    ZuMessageBox* box = new ZuMessageBox(w.frame.popupLayer());
    box->setText(ZuString(L"Quit the installation?"));
    box->popup();
    Node frame = w.of(&w.frame);
    Node found;
    // The box was added to the pop-up layer after the Retry button, so it is the last child and
    // its number equals the child count.
    ASSERT_EQ(frame->navigate(ZuAccessibleNode::Child, frame->childCount(), &found), 0);
    EXPECT_EQ(found->target(), box);
    Node ok = w.of(box->button(ZuMessageBox::OkButton));
    EXPECT_EQ(str(ok->text(ZuAccessibleNode::NameText, 0)), L"msgBoxOkBtn");
    EXPECT_EQ(ok->role(0), ZuAccessibleNode::PushButtonRole);
    Node text = w.of(box->messageTextItem());
    EXPECT_EQ(str(text->text(ZuAccessibleNode::NameText, 0)), L"msgBoxText");
    EXPECT_EQ(str(text->text(ZuAccessibleNode::ValueText, 0)), L"Quit the installation?");
    // Pressing OK for the user answers the box once.
    Recorder answers;
    box->eventSignals()->connect(ZuMessageBoxEvent::staticRttiClass(), &answers, &Recorder::onEvent);
    // Goes the way of a user's click: the button answers the box, which reports once and hides
    // itself.
    EXPECT_TRUE(ok->doAction(0, 0, ZuSharedVector<ZuVariant>()));
    EXPECT_EQ(answers.clicks, 1);
    EXPECT_FALSE(box->isVisible());
}

TEST(ZuAccessibleTest, FactoriesFirstRegistrationWinsAndTheClassChainIsWalked)
{
    Window w;
    ZuAccessibleFactoryMap* map = ZuAccessibleFactoryMap::instance();
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->isEmpty());
    EXPECT_EQ(map->accessibleFor(nullptr), nullptr);
    // The check box has no factory of its own: the push button's serves it, named by the label.
    Node box = w.of(w.box);
    EXPECT_EQ(str(box->text(ZuAccessibleNode::NameText, 0)), L"Start with Windows");
    // A factory that answers null passes the object on to the built-in kinds.
    static int asked = 0;
    map->registerFactory(ZuLabel::staticRttiClass(), [](ZuRttiObject*) -> ZuAccessibleNode* {
        ++asked;
        return nullptr;
    });
    // A second registration for the same class must have no effect. If it were used, the label
    // would be named "second" and have the role 99.
    map->registerFactory(ZuLabel::staticRttiClass(), [](ZuRttiObject* o) -> ZuAccessibleNode* {
        return new ZuAccessibleItem(zuCast<ZuGraphicsItem>(o), 99, ZuString(L"second"));
    });
    map->registerFactory(ZuProgressBar::staticRttiClass(), nullptr);
    Node label = w.of(w.label);
    // Asked once and answered null, after which the built-in kind supplies the name and role
    // checked next.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(str(label->text(ZuAccessibleNode::NameText, 0)), L"NoNameWidget");
    EXPECT_EQ(label->role(0), 41);
    EXPECT_EQ(w.of(&w.app)->role(0), ZuAccessibleNode::ApplicationRole);
    // A view is an object that has no accessible of its own, and the map says so with null.
    EXPECT_EQ(map->accessibleFor(w.frame.view()), nullptr);
}

TEST(ZuAccessibleTest, ATargetThatDiesLeavesItsAccessibleInvalid)
{
    Window w;
    Node ok = w.of(w.ok);
    EXPECT_TRUE(ok->isValid());
    // The node is held across the deletion and has to notice it by itself: from here on it answers
    // with null, 0 or a null string and does not touch the widget.
    delete w.ok;
    EXPECT_FALSE(ok->isValid());
    EXPECT_EQ(ok->target(), nullptr);
    EXPECT_EQ(ok->childCount(), 0);
    // Null, not merely empty: an empty string would mean a living object without a text.
    EXPECT_TRUE(ok->text(ZuAccessibleNode::NameText, 0).isNull());
}

// ---- the MSAA server --------------------------------------------------------------------------------------

VARIANT childVar(LONG id)
{
    VARIANT v;
    VariantInit(&v);
    // A child number travels as a 32-bit integer variant. It owns nothing, so these variants need
    // no VariantClear.
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// Takes ownership and frees the string, so a BSTR may be passed once and its variable must be
// filled again before the next use. A null pointer gives "<null>", which keeps it apart from an
// empty string.
std::wstring bstr(BSTR b)
{
    std::wstring s = b ? std::wstring(b, SysStringLen(b)) : L"<null>";
    SysFreeString(b);
    return s;
}

// Holds one COM reference for the length of a test. The server takes the node over, which is why
// it is passed with release() and not deleted here.
struct Served
{
    IAccessible* acc;
    explicit Served(Node node) : acc(ZuMsaaServer::create(node.release())) {}
    ~Served()
    {
        if (acc)
            acc->Release();
    }
    IAccessible* operator->() const { return acc; }
};

std::wstring nameOf(IDispatch* dispatch)
{
    IAccessible* acc = nullptr;
    // QueryInterface adds a reference, released below once the name is read. The caller's
    // reference to dispatch is untouched, so tests still release or clear what they passed in.
    if (!dispatch || FAILED(dispatch->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&acc))))
        return L"<none>";
    BSTR name = nullptr;
    acc->get_accName(childVar(CHILDID_SELF), &name);
    acc->Release();
    return bstr(name);
}

TEST(ZuMsaaServerTest, NamesDispIdsAndInvokeRules)
{
    Window w;
    Served frame(w.of(&w.frame));
    LPOLESTR good = const_cast<LPOLESTR>(L"accName");
    // Differs from the good name in the case of one letter: names are matched exactly.
    LPOLESTR bad = const_cast<LPOLESTR>(L"accname");
    DISPID id = 0;
    EXPECT_EQ(frame->GetIDsOfNames(IID_NULL, &good, 1, 0, &id), S_OK);
    EXPECT_EQ(id, -5003);
    EXPECT_EQ(frame->GetIDsOfNames(IID_NULL, &bad, 1, 0, &id), DISP_E_UNKNOWNNAME);
    // Starts at a value that can't be the answer, so the 0 checked below must have been written by
    // the call.
    UINT count = 9;
    EXPECT_EQ(frame->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);

    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    // The child count is a property, so asking for it as a method fails, and so does asking
    // without a place for the result. Hit testing below is the reverse case: a method refused as a
    // property.
    EXPECT_EQ(frame->Invoke(DISPID_ACC_CHILDCOUNT, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(frame->Invoke(DISPID_ACC_CHILDCOUNT, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr,
                            nullptr),
              E_INVALIDARG);
    EXPECT_EQ(frame->Invoke(DISPID_ACC_CHILDCOUNT, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                            nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 7);
    EXPECT_EQ(frame->Invoke(DISPID_ACC_HITTEST, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(frame->Invoke(12345, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);

    // accName of child 2 through Invoke: the argument array holds the child.
    VARIANT arg = childVar(2);
    DISPPARAMS one = {&arg, nullptr, 1, 0};
    EXPECT_EQ(frame->Invoke(DISPID_ACC_NAME, IID_NULL, 0, DISPATCH_PROPERTYGET, &one, &result, nullptr, nullptr),
              S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(bstr(result.bstrVal), L"Cancel");
    // bstr() has already freed the string inside. VariantInit forgets the pointer, where
    // VariantClear would free it a second time.
    VariantInit(&result);

    // accLocation through Invoke writes through its four references (arguments are last first).
    LONG box[4] = {};
    VARIANT location[5];
    for (int i = 0; i < 4; ++i)
    {
        // Invoke takes its arguments in reverse: the left edge (i = 0) goes to location[4], the
        // height (i = 3) to location[1], and the child, the last parameter, to location[0].
        VariantInit(&location[4 - i]);
        location[4 - i].vt = VT_BYREF | VT_I4;
        location[4 - i].plVal = &box[i];
    }
    location[0] = childVar(1);
    DISPPARAMS five = {location, nullptr, 5, 0};
    EXPECT_EQ(frame->Invoke(DISPID_ACC_LOCATION, IID_NULL, 0, DISPATCH_METHOD, &five, &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(box[0], 48);
    EXPECT_EQ(box[1], 88);
    EXPECT_EQ(box[2], static_cast<LONG>(w.ok->width()));
    // A method whose arguments are missing is refused, not read past its array.
    EXPECT_EQ(frame->Invoke(DISPID_ACC_LOCATION, IID_NULL, 0, DISPATCH_METHOD, &one, &result, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(frame->Invoke(DISPID_ACC_HITTEST, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
}

TEST(ZuMsaaServerTest, TextsRolesStatesAndLocations)
{
    Window w;
    // Created after the window's own widgets but found before the pop-up layer's, so it becomes
    // child 7 and moves Retry to 8.
    ZuPushButton* bare = new ZuPushButton(&w.frame);
    Served button(w.of(bare));
    BSTR text = nullptr;
    EXPECT_EQ(button->get_accValue(childVar(CHILDID_SELF), &text), S_OK);
    // In COM a null BSTR can also stand for an empty string; here S_OK must come with a real,
    // empty one. A missing description is told apart by S_FALSE and a null pointer.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(bstr(text), L"");
    EXPECT_EQ(button->get_accDescription(childVar(CHILDID_SELF), &text), S_FALSE);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(button->get_accDefaultAction(childVar(CHILDID_SELF), &text), S_OK);
    EXPECT_EQ(bstr(text), L"SetFocus");
    EXPECT_EQ(button->get_accHelpTopic(&text, childVar(0), nullptr), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(button->put_accName(childVar(0), nullptr), DISP_E_MEMBERNOTFOUND);

    // Every child number is answered by that child's own object (the bare button is child 7).
    Served frame(w.of(&w.frame));
    struct Row
    {
        LONG child;
        const wchar_t* name;
        LONG role;
        ZuGraphicsItem* item;
    };
    const Row rows[] = {{1, L"OK", 43, w.ok},          {3, L"Start with Windows", 43, w.box},
                        {4, L"NoNameWidget", 48, w.progress}, {5, L"NoNameWidget", 41, w.label},
                        {6, L"NoNameWidget", 53, w.image}, {8, L"Retry", 43, w.popup}};
    for (const Row& r : rows)
    {
        EXPECT_EQ(frame->get_accName(childVar(r.child), &text), S_OK);
        EXPECT_EQ(bstr(text), r.name) << r.child;
        VARIANT role;
        EXPECT_EQ(frame->get_accRole(childVar(r.child), &role), S_OK);
        EXPECT_EQ(role.vt, VT_I4);
        EXPECT_EQ(role.lVal, r.role) << r.child;
        LONG x = 0, y = 0, cx = 0, cy = 0;
        EXPECT_EQ(frame->accLocation(&x, &y, &cx, &cy, childVar(r.child)), S_OK);
        // The expected rectangle comes from a node made for the widget itself, so the frame's
        // answer for a child number is compared with a second way to the same object.
        const ZuIntRect expected = zuAccessibleFor(r.item)->rect(0);
        EXPECT_EQ(ZuIntRect::fromXYWH(x, y, cx, cy), expected) << r.child;
    }
    VARIANT state;
    w.box->setChecked(true);
    EXPECT_EQ(frame->get_accState(childVar(3), &state), S_OK);
    EXPECT_EQ(state.lVal & STATE_SYSTEM_CHECKED, STATE_SYSTEM_CHECKED);
    // One past the last child, which is 8 here because of the bare button.
    EXPECT_EQ(frame->get_accName(childVar(9), &text), E_INVALIDARG);
    EXPECT_EQ(frame->get_accName(childVar(-1), &text), E_INVALIDARG);
    EXPECT_EQ(frame->get_accName(childVar(CHILDID_SELF), &text), S_OK);
    EXPECT_EQ(bstr(text), L"Setup");
    // Set to 1 so that the zeros checked below have to be written by the call.
    LONG x = 1, y = 1, cx = 1, cy = 1;
    Served hidden(w.of(w.hidden));
    EXPECT_EQ(hidden->accLocation(&x, &y, &cx, &cy, childVar(0)), S_OK);
    // The combined bits are 0 only if all four numbers are. A hidden widget thus has no place and
    // no size, yet the call succeeds.
    EXPECT_EQ(x | y | cx | cy, 0);
}

TEST(ZuMsaaServerTest, ChildrenNavigationHitTestFocusAndSelection)
{
    Window w;
    Served frame(w.of(&w.frame));
    LONG count = 0;
    EXPECT_EQ(frame->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 7);
    IDispatch* child = nullptr;
    VARIANT empty;
    VariantInit(&empty);
    // An empty variant is not taken as the object itself; a child number is required.
    EXPECT_EQ(frame->get_accChild(empty, &child), E_INVALIDARG);
    EXPECT_EQ(frame->get_accChild(childVar(2), &child), S_OK);
    EXPECT_EQ(nameOf(child), L"Cancel");
    // The call hands out a reference that the caller has to release.
    child->Release();
    // A number without a child is S_FALSE and null here, while get_accName answers E_INVALIDARG to
    // one.
    EXPECT_EQ(frame->get_accChild(childVar(9), &child), S_FALSE);
    EXPECT_EQ(child, nullptr);

    VARIANT end;
    EXPECT_EQ(frame->accNavigate(NAVDIR_FIRSTCHILD, childVar(0), &end), S_OK);
    ASSERT_EQ(end.vt, VT_DISPATCH);
    EXPECT_EQ(nameOf(end.pdispVal), L"OK");
    // Releases the object inside the variant, so that the next call can fill it without leaking a
    // reference.
    VariantClear(&end);
    EXPECT_EQ(frame->accNavigate(NAVDIR_LASTCHILD, childVar(0), &end), S_OK);
    EXPECT_EQ(nameOf(end.pdispVal), L"Retry");
    VariantClear(&end);
    EXPECT_EQ(frame->accNavigate(NAVDIR_NEXT, childVar(1), &end), S_OK);
    EXPECT_EQ(nameOf(end.pdispVal), L"Cancel");
    VariantClear(&end);
    // There is nothing after the last child: the result is S_FALSE and the variant is emptied, not
    // left with its former content.
    EXPECT_EQ(frame->accNavigate(NAVDIR_NEXT, childVar(7), &end), S_FALSE);
    EXPECT_EQ(end.vt, VT_EMPTY);
    EXPECT_EQ(frame->accNavigate(9, childVar(0), &end), S_FALSE);
    // From the object itself, through its parent.
    Served ok(w.of(w.ok));
    EXPECT_EQ(ok->accNavigate(NAVDIR_NEXT, childVar(0), &end), S_OK);
    EXPECT_EQ(nameOf(end.pdispVal), L"Cancel");
    VariantClear(&end);
    Served cancel(w.of(w.cancel));
    EXPECT_EQ(cancel->accNavigate(NAVDIR_UP, childVar(0), &end), S_OK);
    EXPECT_EQ(nameOf(end.pdispVal), L"OK");
    VariantClear(&end);

    VARIANT hit;
    EXPECT_EQ(frame->accHitTest(1000, 1000, &hit), S_FALSE);
    EXPECT_EQ(hit.vt, VT_EMPTY);
    // A hit on the window's own background comes back as the number 0, a hit on a child as that
    // child's object. Callers have to look at the variant's type first.
    EXPECT_EQ(frame->accHitTest(8 + 600, 8 + 20, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, 0);
    EXPECT_EQ(frame->accHitTest(8 + 45, 8 + 85, &hit), S_OK);
    ASSERT_EQ(hit.vt, VT_DISPATCH);
    EXPECT_EQ(nameOf(hit.pdispVal), L"OK");
    VariantClear(&hit);

    VARIANT focus;
    EXPECT_EQ(frame->get_accFocus(&focus), S_FALSE);
    EXPECT_EQ(focus.vt, VT_EMPTY);
    w.cancel->takeFocus();
    // Asked on the focused object itself, the focus is the number 0; asked on the window above it,
    // it is Cancel's object.
    EXPECT_EQ(cancel->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    EXPECT_EQ(focus.lVal, 0);
    EXPECT_EQ(frame->get_accFocus(&focus), S_OK);
    ASSERT_EQ(focus.vt, VT_DISPATCH);
    EXPECT_EQ(nameOf(focus.pdispVal), L"Cancel");
    VariantClear(&focus);

    VARIANT selection;
    EXPECT_EQ(frame->get_accSelection(&selection), S_FALSE);
    EXPECT_EQ(selection.vt, VT_EMPTY);

    IDispatch* parent = nullptr;
    EXPECT_EQ(ok->get_accParent(&parent), S_OK);
    EXPECT_EQ(nameOf(parent), L"Setup");
    parent->Release();
}

TEST(ZuMsaaServerTest, DefaultActionSelectAndValue)
{
    Window w;
    Served frame(w.of(&w.frame));
    EXPECT_EQ(frame->accDoDefaultAction(childVar(1)), S_OK); // child 1 is OK: clicked once
    EXPECT_EQ(w.recorder.clicks, 1);
    EXPECT_EQ(frame->accDoDefaultAction(childVar(3)), S_OK);
    EXPECT_TRUE(w.box->isChecked());
    w.ok->setEnabled(false);
    // A disabled button is S_FALSE and not an error, and the count shows that no click went
    // through.
    EXPECT_EQ(frame->accDoDefaultAction(childVar(1)), S_FALSE);
    EXPECT_EQ(w.recorder.clicks, 1);
    EXPECT_EQ(frame->accSelect(SELFLAG_TAKEFOCUS, childVar(2)), S_OK);
    EXPECT_TRUE(w.cancel->hasFocus());
    // Taking the focus is the one selection flag shown to work; taking the selection is turned
    // down.
    EXPECT_EQ(frame->accSelect(SELFLAG_TAKESELECTION, childVar(2)), S_FALSE);

    Served label(w.of(w.label));
    BSTR value = SysAllocString(L"typed");
    EXPECT_EQ(label->put_accValue(childVar(0), value), S_OK);
    // The caller still owns the string after the call and frees it.
    SysFreeString(value);
}

TEST(ZuMsaaServerTest, InterfacesCountsAndADeadTarget)
{
    Window w;
    Served frame(w.of(&w.frame));
    IOleWindow* window = nullptr;
    ASSERT_EQ(frame->QueryInterface(__uuidof(IOleWindow), reinterpret_cast<void**>(&window)), S_OK);
    // A value no call would return, so that the null below is known to have been written.
    HWND hwnd = reinterpret_cast<HWND>(1);
    EXPECT_EQ(window->GetWindow(&hwnd), S_OK);
    EXPECT_EQ(hwnd, nullptr); // never shown
    IUnknown* unknown = nullptr;
    ASSERT_EQ(window->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&unknown)), S_OK);
    // COM requires that IUnknown asked through any interface of an object gives the same pointer,
    // since clients compare these to recognise an object.
    EXPECT_EQ(unknown, static_cast<IUnknown*>(frame.acc)); // one identity
    unknown->Release();
    IEnumVARIANT* en = nullptr;
    EXPECT_EQ(frame->QueryInterface(__uuidof(IEnumVARIANT), reinterpret_cast<void**>(&en)), E_NOINTERFACE);
    // One reference is held by the Served and one by window; this makes three. The failed query
    // above must not have added any.
    EXPECT_EQ(frame->AddRef(), 3u);
    EXPECT_EQ(frame->Release(), 2u);
    window->Release();

    Served ok(w.of(w.ok));
    IOleWindow* okWindow = nullptr;
    ASSERT_EQ(ok->QueryInterface(__uuidof(IOleWindow), reinterpret_cast<void**>(&okWindow)), S_OK);
    // A living button that is no window gives E_FAIL; after the deletion below the same call gives
    // E_UNEXPECTED, which tells the two cases apart.
    EXPECT_EQ(okWindow->GetWindow(&hwnd), E_FAIL); // not a window
    // The COM object is still referenced and stays alive without its widget, so its calls have to
    // fail cleanly and not reach the deleted button.
    delete w.ok;
    BSTR text = nullptr;
    LONG count = 0;
    VARIANT v;
    EXPECT_EQ(ok->get_accName(childVar(0), &text), E_FAIL);
    EXPECT_EQ(ok->get_accChildCount(&count), E_FAIL);
    EXPECT_EQ(ok->get_accRole(childVar(0), &v), E_FAIL);
    EXPECT_EQ(ok->accDoDefaultAction(childVar(0)), E_FAIL);
    EXPECT_EQ(ok->accHitTest(50, 90, &v), E_FAIL);
    EXPECT_EQ(okWindow->GetWindow(&hwnd), E_UNEXPECTED);
    okWindow->Release();
}

TEST(ZuMsaaServerTest, ChildEnumeratorNextSkipResetClone)
{
    ZuSharedVector<int32_t> ids;
    for (int32_t id : {2, 5, 7})
        ids.append(id);
    ZuMsaaChildEnum* en = ZuMsaaChildEnum::create(ids);
    VARIANT items[4];
    ULONG fetched = 0;
    EXPECT_EQ(en->Next(2, items, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(items[0].vt, VT_I4);
    EXPECT_EQ(items[0].lVal, 2);
    EXPECT_EQ(items[1].lVal, 5);
    IEnumVARIANT* copy = nullptr;
    // Made after two of three items were read, so the copy starts at the third; reading on in the
    // original must not move it.
    ASSERT_EQ(en->Clone(&copy), S_OK);
    // Four are asked for and one is left: the call delivers it, reports 1 and returns S_FALSE
    // because the request was not met in full. The unused slots are set to empty variants.
    EXPECT_EQ(en->Next(4, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(items[0].lVal, 7);
    EXPECT_EQ(items[1].vt, VT_EMPTY);
    // The count pointer may be null when a single item is requested.
    EXPECT_EQ(copy->Next(1, items, nullptr), S_OK); // the clone goes on from where it was made
    EXPECT_EQ(items[0].lVal, 7);
    EXPECT_EQ(en->Reset(), S_OK);
    EXPECT_EQ(en->Skip(2), S_OK);
    // One item is left after the skip of two, so skipping five falls short. The position still
    // goes to the end, as the empty read that follows shows.
    EXPECT_EQ(en->Skip(5), S_FALSE);
    EXPECT_EQ(en->Next(1, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    copy->Release();
    // The count comes back as 0, so create() gave a single reference and the clone held none on
    // the original.
    EXPECT_EQ(en->Release(), 0u);
}
} // namespace
