/*
 * Every change to the text comes down to insertAt and removeAt, which ask the validaters, alter
 * one code unit, tell the run's char format, shift the run starts and then report to the
 * validaters again. insertTextAt, removeCharAt and removeCharBefore build on these two to keep
 * surrogate pairs whole. The cursors store only an offset and are not told of insertions or
 * removals, so callers set them afterwards from the returned counts; only clear() moves them
 * itself. An offset left past the end is clamped at the cursor's next move.
 */
#include "zutextdocument.h"

#include "zudocumentvalidater.h"
#include "zupainter.h"

ZU_IMPLEMENT_CLASS(ZuTextDocument, ZuRttiObject, 'TDNT')
ZU_IMPLEMENT_CLASS(ZuTextCursor, ZuRttiObject, 'ZTCR')
ZU_IMPLEMENT_CLASS(ZuCharFormat, ZuRttiObject, 'CFMT')
ZU_IMPLEMENT_CLASS(ZuTextFormat, ZuRttiObject, 'TFAT')
ZU_REGISTER_CLASS(ZuTextDocument)
ZU_REGISTER_CLASS(ZuTextCursor)
ZU_REGISTER_CLASS(ZuCharFormat)
ZU_REGISTER_CLASS(ZuTextFormat)

// ---- ZuCharFormat ------------------------------------------------------------------------------------

ZuCharFormat::ZuCharFormat() = default;
ZuCharFormat::~ZuCharFormat() = default;

// The other measuring functions and drawChars go through this one, so a subclass that overrides
// measure() changes them as well.
ZuRealSize ZuCharFormat::measure(const ZuString& text) const
{
    const ZuRealRect box = m_font.boundingRect(text);
    return ZuRealSize(box.width, box.height);
}

ZuRealSize ZuCharFormat::measureChars(const wchar_t* units, int count) const
{
    return measure(ZuString(units, count));
}

ZuRealSize ZuCharFormat::measureChar(wchar_t unit) const
{
    return measure(ZuString(unit));
}

void ZuCharFormat::drawText(ZuPainter* painter, const ZuRealRect& rect, const ZuString& text) const
{
    if (!painter || rect.width <= 0 || rect.height <= 0)
        return;
    painter->drawText(rect, text, m_font);
}

void ZuCharFormat::drawChars(ZuPainter* painter, const ZuRealPoint& position, const wchar_t* units, int count) const
{
    const ZuString text(units, count);
    const ZuRealSize size = measure(text);
    drawText(painter, ZuRealRect(position.x, position.y, size.width, size.height), text);
}

void ZuCharFormat::drawChar(ZuPainter* painter, const ZuRealPoint& position, wchar_t unit) const
{
    drawChars(painter, position, &unit, 1);
}

// Hooks for subclasses, empty here. insertAt and removeAt call them when the text has already
// changed but before the After validaters hear of it.
void ZuCharFormat::onInsert(wchar_t) {}
void ZuCharFormat::onRemove(wchar_t) {}
void ZuCharFormat::reserved() {}

// ---- ZuTextCursor ------------------------------------------------------------------------------------

namespace {
// A carriage return or a no-break space is not in this set, so word moves treat it as part of a
// word.
bool isWhitespace(wchar_t c)
{
    return c == 9 || c == 10 || c == 32;
}
} // namespace

// The document is not owned. The offset restarts at 0 because it means nothing in another text.
void ZuTextCursor::setDocument(ZuTextDocument* document)
{
    m_document = document;
    m_position = 0;
}

// Without a document the length counts as 0 and the result is 0, which also keeps the loops in the
// move functions from reaching a null m_document.
int ZuTextCursor::clamped(int p) const
{
    const int length = m_document ? m_document->length() : 0;
    if (p > length)
        p = length;
    if (p < 0)
        p = 0;
    return p;
}

int ZuTextCursor::boundary(int p) const
{
    return m_document && m_document->isInsidePair(p) ? p - 1 : p;
}

// With a pair at units 1 and 2, setPosition(2) gives 1, while setPosition(3) stays at 3 if the
// text is that long.
void ZuTextCursor::setPosition(int p)
{
    m_position = boundary(clamped(p));
}

void ZuTextCursor::moveLeft(int n)
{
    if (n < 0)
        return moveRight(-n);
    int p = clamped(m_position);
    for (; n > 0 && p > 0; --n)
        p -= m_document->charLengthBefore(p);
    // Stored without boundary(), since the steps are whole characters: with one letter and a pair
    // (length 3), one step left from 3 takes 2 units and ends at 1.
    m_position = p;
}

void ZuTextCursor::moveRight(int n)
{
    if (n < 0)
        return moveLeft(-n);
    int p = clamped(m_position);
    const int length = m_document ? m_document->length() : 0;
    for (; n > 0 && p < length; --n)
        p += m_document->charLengthAt(p);
    m_position = p;
}

void ZuTextCursor::moveToStart()
{
    m_position = 0;
}

void ZuTextCursor::moveToEnd()
{
    m_position = clamped(INT32_MAX);
}

// Skips whitespace to the left, then the word before it. j stops on the unit in front of the word,
// or at -1, hence j + 1: in "ab cd " from 6, j ends at 2 and the cursor at 3.
void ZuTextCursor::wordLeft(int n)
{
    if (!m_document)
        return;
    for (; n > 0; --n)
    {
        int j = clamped(m_position) - 1;
        while (j >= 0 && isWhitespace(m_document->charAt(j)))
            --j;
        while (j >= 0 && !isWhitespace(m_document->charAt(j)))
            --j;
        setPosition(j + 1);
    }
}

// Passes the rest of the word and the whitespace behind it, so the cursor lands on the next word:
// in "ab cd" from 0 it goes to 3.
void ZuTextCursor::wordRight(int n)
{
    if (!m_document)
        return;
    const int length = m_document->length();
    for (; n > 0; --n)
    {
        int j = clamped(m_position);
        while (j < length && isWhitespace(m_document->charAt(j)))
            ++j;
        while (j < length && !isWhitespace(m_document->charAt(j)))
            ++j;
        while (j < length && isWhitespace(m_document->charAt(j)))
            ++j;
        setPosition(j);
    }
}

void ZuTextCursor::lineStart()
{
    int j = clamped(m_position);
    while (j > 0 && m_document->charAt(j - 1) != 10)
        --j;
    m_position = j;
}

void ZuTextCursor::lineEnd()
{
    int j = clamped(m_position);
    const int length = m_document ? m_document->length() : 0;
    while (j < length && m_document->charAt(j) != 10)
        ++j;
    m_position = j;
}

// In "abc\ndef" from 6, s is 4 and the column 2, so the cursor ends at 2. On the first line s is 0
// and the cursor returns to where it was.
void ZuTextCursor::lineUp(int n)
{
    for (; n > 0; --n)
    {
        const int p = clamped(m_position);
        lineStart();
        const int s = m_position;
        setPosition(s - 2);
        lineStart();
        // The column is kept in code units and clamped only to the text's length.
        setPosition(m_position + (p - s));
    }
}

// In "abc\ndef" from 1, the line ends at 3, the next one at 7, and the cursor goes to 7 - 2 = 5.
// On the last line it stays in place.
void ZuTextCursor::lineDown(int n)
{
    for (; n > 0; --n)
    {
        const int p = clamped(m_position);
        lineEnd();
        const int e = m_position;
        setPosition(e + 2);
        lineEnd();
        // The distance to the line's end stays the same.
        setPosition(m_position - (e - p));
    }
}

// ---- ZuTextDocument ----------------------------------------------------------------------------------

ZuTextDocument::ZuTextDocument()
{
    // m_runStarts and m_runFormats are parallel lists and change together. Run 0 starts at 0 and
    // is never removed or shifted, so runAt finds a run for every index from 0 up, even in an
    // empty text.
    m_runStarts.append(0);
    m_runFormats.append(0);
    m_charFormats.append(new ZuCharFormat);
    m_textFormats.append(new ZuTextFormat);
    m_position.setDocument(this);
    m_anchor.setDocument(this);
}

// Formats and validaters are deleted here, so each must come from new and belong to one document,
// added once.
ZuTextDocument::~ZuTextDocument()
{
    for (ZuCharFormat* format : m_charFormats.constVector())
        delete format;
    for (ZuTextFormat* format : m_textFormats.constVector())
        delete format;
    for (ZuDocumentValidater* validater : m_validaters.constVector())
        delete validater;
}

ZuString ZuTextDocument::text() const
{
    if (m_text.isEmpty())
        return ZuString(L"");
    return ZuString(m_text.constVector().data(), m_text.count());
}

ZuCharFormat* ZuTextDocument::charFormatAt(int i) const
{
    return i >= 0 && i < m_charFormats.count() ? m_charFormats.at(i) : nullptr;
}

ZuTextFormat* ZuTextDocument::textFormatAt(int i) const
{
    return i >= 0 && i < m_textFormats.count() ? m_textFormats.at(i) : nullptr;
}

// The old format is deleted first, so the new one must be a different object, and pointers fetched
// earlier with charFormatAt(i) end here. On false the caller still owns format.
bool ZuTextDocument::setCharFormat(int i, ZuCharFormat* format)
{
    if (i < 0 || i >= m_charFormats.count() || !format)
        return false;
    delete m_charFormats.at(i);
    m_charFormats[i] = format;
    return true;
}

// Relies on ascending starts: with 0, 4 and 9, index 5 gives run 1.
int ZuTextDocument::runAt(int index) const
{
    int found = -1;
    for (int run = 0; run < m_runStarts.count() && m_runStarts.at(run) <= index; ++run)
        found = run;
    return found;
}

bool ZuTextDocument::addValidater(ZuDocumentValidater* validater)
{
    m_validaters.append(validater);
    return true;
}

// Validaters are asked in the order they were added. A Before refusal means later ones are not
// asked; an After refusal only turns the result false, as the change is already made.
bool ZuTextDocument::offer(bool insertion, int phase, wchar_t c, int index)
{
    const int operation = insertion ? ZuDocumentValidater::Insertions : ZuDocumentValidater::Removals;
    bool result = true;
    for (int i = 0; i < m_validaters.count(); ++i)
    {
        ZuDocumentValidater* validater = m_validaters.at(i);
        if (!validater || !validater->takesPart(operation, phase))
            continue;
        const bool ok = insertion ? validater->onInsert(c, index) : validater->onRemove(c, index);
        if (!ok)
        {
            result = false;
            // Before the change the first refusal decides; after it every validater still hears of it.
            if (phase == ZuDocumentValidater::Before)
                return false;
        }
    }
    return result;
}

bool ZuTextDocument::insertAt(wchar_t c, int index)
{
    // Checked before the insertion, so the text can reach limit + 1 code units.
    if (m_limit > 0 && length() > m_limit)
        return false;
    if (index == -1)
        index = length();
    if (index < 0 || index > length())
        return false;
    if (!offer(true, ZuDocumentValidater::Before, c, index))
        return false;
    m_text.insert(index, c);
    // Only starts beyond index move, so a unit inserted exactly at a run's start joins that run:
    // with starts 0 and 3, inserting at 3 leaves them alone, inserting at 2 makes them 0 and 4.
    for (int run = 0; run < m_runStarts.count(); ++run)
    {
        if (m_runStarts.at(run) > index)
            m_runStarts[run] = m_runStarts.at(run) + 1;
    }
    const int run = runAt(index);
    if (ZuCharFormat* format = run >= 0 ? charFormatAt(m_runFormats.at(run)) : nullptr)
        format->onInsert(c);
    return offer(true, ZuDocumentValidater::After, c, index);
}

// A refused unit is skipped and the rest still tried: if a validater refuses digits beforehand,
// "a1b" goes in as "ab" and the result is 2. A given index advances only past accepted units,
// which keeps them adjacent and in order.
int ZuTextDocument::insertTextAt(const ZuString& text, int index)
{
    int accepted = 0;
    const int n = text.length();
    for (int i = 0; i < n; ++i)
    {
        const wchar_t c = text.at(i);
        const int at = index == -1 ? length() : index;
        if (zuIsHighSurrogate(c) && i + 1 < n && zuIsLowSurrogate(text.at(i + 1)))
        {
            // A pair goes in whole or not at all: a refused low unit takes its high unit out again.
            ++i;
            if (!insertAt(c, at))
                continue;
            // The limit alone can cause this: with 65536 units present and a limit of 65536, the
            // high unit still goes in, but the low one then finds 65537 and is refused.
            if (!insertAt(text.at(i), at + 1))
            {
                if (at < length() && charAt(at) == c)
                    removeAt(at);
                continue;
            }
            accepted += 2;
            if (index != -1)
                index += 2;
            continue;
        }
        if (insertAt(c, at))
        {
            ++accepted;
            if (index != -1)
                ++index;
        }
    }
    return accepted;
}

bool ZuTextDocument::removeAt(int index)
{
    if (index < 0 || index >= length())
        return false;
    const wchar_t c = charAt(index);
    if (!offer(false, ZuDocumentValidater::Before, c, index))
        return false;
    const int run = runAt(index);
    m_text.removeAt(index);
    if (ZuCharFormat* format = run >= 0 ? charFormatAt(m_runFormats.at(run)) : nullptr)
        format->onRemove(c);
    for (int r = 0; r < m_runStarts.count(); ++r)
    {
        if (m_runStarts.at(r) > index)
            m_runStarts[r] = m_runStarts.at(r) - 1;
    }
    // A run whose start has reached the text's end covers nothing: with starts 0 and 4 and length
    // 5, removing unit 4 drops the second run. r stays put after a removal because the next run
    // slides into its place.
    for (int r = 1; r < m_runStarts.count();)
    {
        const int start = m_runStarts.at(r);
        if (start == m_runStarts.at(r - 1) || start < 0 || start >= length())
        {
            m_runStarts.removeAt(r);
            m_runFormats.removeAt(r);
        }
        else
        {
            ++r;
        }
    }
    return offer(false, ZuDocumentValidater::After, c, index);
}

int ZuTextDocument::removeCharAt(int index)
{
    if (index < 0 || index >= length())
        return 0;
    // removeAt's result also turns false when an after-validater objects, so count by the length.
    const int before = length();
    if (charLengthAt(index) == 1)
    {
        removeAt(index);
        return before - length();
    }
    // The low unit first, so that a refused high unit can get its low unit back and the pair stays whole.
    const wchar_t low = charAt(index + 1);
    removeAt(index + 1);
    if (length() == before)
        return 0;
    removeAt(index);
    // Only the low unit went. Putting it back is an ordinary insertion that validaters may refuse,
    // so the result is 0 when it returned and 1 when it did not.
    if (length() == before - 1)
    {
        insertAt(low, index + 1);
        return before - length();
    }
    return 2;
}

// index is a caret position, so length() is allowed. Backspace at 3 behind a pair removes units 1
// and 2, and the handler moves the caret back by the returned 2.
int ZuTextDocument::removeCharBefore(int index)
{
    if (index <= 0 || index > length())
        return 0;
    return removeCharAt(index - charLengthBefore(index));
}

void ZuTextDocument::clear()
{
    // Goes from the end so that the indices still to come do not shift, and through removeAt so
    // that formats and validaters hear of each unit.
    for (int i = length() - 1; i >= 0; --i)
        removeAt(i);
    // Also drops units a validater refused to give up, so the text is always empty afterwards.
    m_text.clear();
    while (m_runStarts.count() > 1)
    {
        m_runStarts.removeAt(m_runStarts.count() - 1);
        m_runFormats.removeAt(m_runFormats.count() - 1);
    }
    m_position.moveToEnd();
    m_anchor.moveToEnd();
}

bool ZuTextDocument::isInsidePair(int index) const
{
    return index > 0 && index < length() && zuIsHighSurrogate(charAt(index - 1)) && zuIsLowSurrogate(charAt(index));
}

// index must not be negative. A lone surrogate counts as 1, so loops stepping by this length
// always advance.
int ZuTextDocument::charLengthAt(int index) const
{
    return index + 1 < length() && zuIsHighSurrogate(charAt(index)) && zuIsLowSurrogate(charAt(index + 1)) ? 2 : 1;
}

int ZuTextDocument::charLengthBefore(int index) const
{
    return index >= 2 && index <= length() && zuIsLowSurrogate(charAt(index - 1)) && zuIsHighSurrogate(charAt(index - 2))
               ? 2
               : 1;
}
