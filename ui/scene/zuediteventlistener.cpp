#include "zuediteventlistener.h"

#include "zusimpleedit.h"
#include "zuwidgetevents.h"

ZU_IMPLEMENT_CLASS(ZuEditEventListener, ZuDocumentValidater, 'EELR')
ZU_REGISTER_CLASS(ZuEditEventListener)

ZuEditEventListener::ZuEditEventListener(ZuTextDocument* document, ZuSimpleEdit* edit)
    : ZuDocumentValidater(document), m_edit(edit)
{
    setEnabled(true);
    setOperations(Insertions | Removals);
    clearPhases(Before);
    setPhases(After);
}

void ZuEditEventListener::send(int kind, wchar_t c)
{
    if (!m_edit)
        return;
    ZuTextEditEvent event;
    event.setChangeKind(kind);
    event.setCodeUnit(static_cast<uint16_t>(c));
    m_edit->sendEventToSelf(&event);
}

bool ZuEditEventListener::onInsert(wchar_t c, int)
{
    send(ZuTextEditEvent::Inserted, c);
    return true;
}

bool ZuEditEventListener::onRemove(wchar_t c, int)
{
    send(ZuTextEditEvent::Removed, c);
    return true;
}
