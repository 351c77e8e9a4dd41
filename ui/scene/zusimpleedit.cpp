#include "zusimpleedit.h"

#include "zuanchors.h"
#include "zuediteventlistener.h"
#include "zugraphicsedittext.h"
#include "zusimpleediteventhandler.h"
#include "zutextdocument.h"
#include "zutextlayoutengine.h"
#include "zuurl.h"

#include <algorithm>

ZU_IMPLEMENT_CLASS(ZuSimpleEdit, ZuWidgetItem, 'SEIT')
ZU_IMPLEMENT_CLASS(ZuLineEdit, ZuSimpleEdit, 'LEIT')
ZU_REGISTER_CLASS(ZuSimpleEdit)
ZU_REGISTER_CLASS(ZuLineEdit)

ZuSimpleEdit::ZuSimpleEdit(ZuGraphicsItem* parent) : ZuWidgetItem(parent)
{
    setName(ZuString("SimpleEdit"));
    setLocalRect(ZuRealRect(0, 0, 102, 23));
    setFocusPolicy(11);

    ZuGraphicsFrameItem* frame = background();
    frame->setStateImage(0, ZuUrl("zugui:edit_normal.png"));
    frame->setStateImage(1, ZuUrl("zugui:edit_hover.png"));
    frame->setStateImage(3, ZuUrl("zugui:edit_focus.png"));
    frame->setStateImage(2, ZuUrl("zugui:edit_pressdown.png"));
    frame->setStateImage(4, ZuUrl("zugui:edit_disable.png"));
    frame->setMargins(ZuIntRect(6, 6, 6, 6));

    m_text = new ZuGraphicsEditText(this);
    m_text->setName(ZuString("text"));
    m_text->anchors()->setFill(this);
    m_text->anchors()->setMargins(2);
    const ZuIntRect seed = m_text->localRect().toIntRect();
    m_text->layoutEngine()->setSeedRect(ZuRealRect(seed.left, seed.top, seed.width(), seed.height()));

    m_text->document()->addValidater(new ZuEditEventListener(m_text->document(), this));
    setEventHandler(new ZuSimpleEditEventHandler(this, frame));
}

ZuTextDocument* ZuSimpleEdit::document() const
{
    return m_text->document();
}

ZuString ZuSimpleEdit::text() const
{
    return document()->text();
}

int ZuSimpleEdit::cursorPosition() const
{
    return document()->positionCursor()->position();
}

int ZuSimpleEdit::anchorPosition() const
{
    return document()->anchorCursor()->position();
}

int ZuSimpleEdit::selectionStart() const
{
    return std::min(cursorPosition(), anchorPosition());
}

int ZuSimpleEdit::selectionEnd() const
{
    return std::max(cursorPosition(), anchorPosition());
}

ZuString ZuSimpleEdit::selectedText() const
{
    const int start = selectionStart();
    const int end = std::min(selectionEnd(), document()->length());
    return start < end ? text().mid(start, end - start) : ZuString(L"");
}
