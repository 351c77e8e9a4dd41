#ifndef ZUEDITEVENTLISTENER_H
#define ZUEDITEVENTLISTENER_H

// ZuEditEventListener: the validater that turns every code unit inserted into or removed from an edit's
// document into one ZuTextEditEvent (kind 1 inserted, 2 removed, with the unit) sent to the edit through its
// scene. It runs after the change and never refuses. The document owns it; the edit outlives the document.

#include "zudocumentvalidater.h"

class ZuSimpleEdit;

class ZuEditEventListener : public ZuDocumentValidater
{
    ZU_DECLARE_CLASS(ZuEditEventListener)

public:
    ZuEditEventListener() : ZuEditEventListener(nullptr, nullptr) {}
    ZuEditEventListener(ZuTextDocument* document, ZuSimpleEdit* edit);

    ZuSimpleEdit* edit() const { return m_edit; }

    bool resync() override { return true; }
    bool onInsert(wchar_t c, int index) override;
    bool onRemove(wchar_t c, int index) override;

private:
    void send(int kind, wchar_t c);

    ZuSimpleEdit* m_edit;
};

#endif // ZUEDITEVENTLISTENER_H
