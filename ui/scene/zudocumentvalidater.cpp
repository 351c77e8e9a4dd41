#include "zudocumentvalidater.h"

#include "zutextdocument.h"

ZU_IMPLEMENT_CLASS(ZuDocumentValidater, ZuRttiObject, 'DVER')
ZU_IMPLEMENT_CLASS(ZuNumWidthDocValidater, ZuDocumentValidater, 'NDVR')
ZU_REGISTER_CLASS(ZuDocumentValidater)
ZU_REGISTER_CLASS(ZuNumWidthDocValidater)

ZuDocumentValidater::ZuDocumentValidater(ZuTextDocument* document) : m_document(document) {}

bool ZuDocumentValidater::resync()
{
    return false;
}

bool ZuDocumentValidater::onInsert(wchar_t, int)
{
    return true;
}

bool ZuDocumentValidater::onRemove(wchar_t, int)
{
    return true;
}

ZuNumWidthDocValidater::ZuNumWidthDocValidater(ZuTextDocument* document, int maximum)
    : ZuDocumentValidater(document), m_maximum(maximum)
{
    setEnabled(true);
    setOperations(Insertions | Removals);
}

int ZuNumWidthDocValidater::widthOf(wchar_t c)
{
    // A character outside the basic plane is one wide character: 1 per unit of its surrogate pair.
    if (zuIsHighSurrogate(c) || zuIsLowSurrogate(c))
        return 1;
    return c < 256 ? 1 : 2;
}

bool ZuNumWidthDocValidater::onInsert(wchar_t c, int)
{
    const int w = widthOf(c);
    if (m_total + w > m_maximum)
        return false;
    m_total += w;
    return true;
}

bool ZuNumWidthDocValidater::onRemove(wchar_t c, int)
{
    m_total -= widthOf(c);
    return true;
}

bool ZuNumWidthDocValidater::resync()
{
    m_total = 0;
    if (ZuTextDocument* doc = document())
    {
        for (int i = 0; i < doc->length(); ++i)
            m_total += widthOf(doc->charAt(i));
    }
    return true;
}
