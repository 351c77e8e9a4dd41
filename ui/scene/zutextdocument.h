#ifndef ZUTEXTDOCUMENT_H
#define ZUTEXTDOCUMENT_H

// The model behind text editing: a ZuTextDocument holds the UTF-16 code units of one edit, its format runs,
// the caret and anchor cursors and the validaters that may refuse or observe every inserted or removed code
// unit. ZuCharFormat measures and draws text in a font; ZuTextFormat is the paragraph format. The document
// knows nothing of items or painting.
//
// Changes go through single code units, each offered to the validaters on its own. A surrogate pair is kept
// whole: cursors never stop between its two units, a string inserts a pair both or neither, and
// removeCharAt/removeCharBefore take both units.
//
// Owning thread: the GUI thread.

#include "zufont.h"
#include "zugeometry.h"
#include "zurtti.h"
#include "zusharedvector.h"
#include "zustring.h"

#include <cstdint>

class ZuPainter;
class ZuTextDocument;
class ZuDocumentValidater;

class ZuCharFormat : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuCharFormat)

public:
    ZuCharFormat();
    ~ZuCharFormat() override;

    ZuFont& font() { return m_font; }
    const ZuFont& font() const { return m_font; }

    // Width and height of the text laid out on one line in the font (the font that draws it).
    virtual ZuRealSize measure(const ZuString& text) const;
    virtual ZuRealSize measureChars(const wchar_t* units, int count) const;
    virtual ZuRealSize measureChar(wchar_t unit) const;
    // Nothing when the rect has no width or no height.
    virtual void drawText(ZuPainter* painter, const ZuRealRect& rect, const ZuString& text) const;
    virtual void drawChars(ZuPainter* painter, const ZuRealPoint& position, const wchar_t* units, int count) const;
    virtual void drawChar(ZuPainter* painter, const ZuRealPoint& position, wchar_t unit) const;
    // Called for the run that gains or loses a code unit.
    virtual void onInsert(wchar_t unit);
    virtual void onRemove(wchar_t unit);
    virtual void reserved();

private:
    ZuFont m_font;
};

class ZuTextFormat : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuTextFormat)

public:
    ZuTextFormat() = default;
    ~ZuTextFormat() override = default;

    bool wrap() const { return m_wrap; }
    void setWrap(bool wrap) { m_wrap = wrap; }

private:
    bool m_wrap = false;
};

class ZuTextCursor : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuTextCursor)

public:
    ZuTextCursor() = default;
    ~ZuTextCursor() override = default;

    ZuTextDocument* document() const { return m_document; }
    void setDocument(ZuTextDocument* document);

    int position() const { return m_position; }
    // Clamped to [0, length]; a position between the two units of a surrogate pair goes before the pair.
    void setPosition(int p);
    // n characters (a surrogate pair is one), clamped.
    void moveLeft(int n);
    void moveRight(int n);
    void moveToStart();
    void moveToEnd();
    void wordLeft(int n);
    void wordRight(int n);
    void lineStart();
    void lineEnd();
    void lineUp(int n);
    void lineDown(int n);

private:
    int clamped(int p) const;
    // p moved out of the middle of a surrogate pair, to the pair's start.
    int boundary(int p) const;

    ZuTextDocument* m_document = nullptr;
    int m_position = 0;
};

class ZuTextDocument : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuTextDocument)

public:
    ZuTextDocument();
    ~ZuTextDocument() override;
    ZuTextDocument(const ZuTextDocument&) = delete;
    ZuTextDocument& operator=(const ZuTextDocument&) = delete;

    int length() const { return m_text.count(); }
    wchar_t charAt(int index) const { return m_text.at(index); }
    ZuString text() const;

    ZuTextCursor* positionCursor() { return &m_position; }
    ZuTextCursor* anchorCursor() { return &m_anchor; }
    const ZuTextCursor* positionCursor() const { return &m_position; }
    const ZuTextCursor* anchorCursor() const { return &m_anchor; }

    ZuCharFormat* charFormatAt(int i) const;
    ZuTextFormat* textFormatAt(int i) const;
    // Puts format (owned from then on) in place of the char format at i, which is deleted; false for a bad i.
    bool setCharFormat(int i, ZuCharFormat* format);
    int runCount() const { return m_runStarts.count(); }
    int runStart(int run) const { return m_runStarts.at(run); }
    // One past the run's last code unit.
    int runEnd(int run) const { return run + 1 < m_runStarts.count() ? m_runStarts.at(run + 1) : length(); }
    int runFormatIndex(int run) const { return m_runFormats.at(run); }
    // The last run whose start is not greater than index; -1 without runs.
    int runAt(int index) const;

    int limit() const { return m_limit; }
    // Takes ownership. Returns true.
    bool addValidater(ZuDocumentValidater* validater);
    int validaterCount() const { return m_validaters.count(); }
    ZuDocumentValidater* validaterAt(int i) const { return m_validaters.at(i); }

    // Index -1 is the end. True when c went in and no validater refused it.
    bool insertAt(wchar_t c, int index);
    bool appendChar(wchar_t c) { return insertAt(c, -1); }
    // Both return the number of code units accepted; a surrogate pair goes in whole or not at all.
    int insertText(const ZuString& text) { return insertTextAt(text, -1); }
    int insertTextAt(const ZuString& text, int index);
    // One code unit, index in [0, length).
    bool removeAt(int index);
    // The whole character at index, or before index (both units of a surrogate pair); the number of code
    // units removed (0 when a validater refused).
    int removeCharAt(int index);
    int removeCharBefore(int index);
    void clear();

    // Whether index lies between the two units of a surrogate pair.
    bool isInsidePair(int index) const;
    // Units of the character that starts at index (2 for a whole pair, else 1).
    int charLengthAt(int index) const;
    // Units of the character that ends just before index.
    int charLengthBefore(int index) const;

private:
    bool offer(bool insertion, int phase, wchar_t c, int index);

    ZuSharedVector<wchar_t> m_text;
    ZuSharedVector<int32_t> m_runStarts;
    ZuSharedVector<int32_t> m_runFormats;
    ZuSharedVector<ZuCharFormat*> m_charFormats;
    ZuSharedVector<ZuTextFormat*> m_textFormats;
    ZuTextCursor m_position;
    ZuTextCursor m_anchor;
    int32_t m_limit = 65536;
    ZuSharedVector<ZuDocumentValidater*> m_validaters;
};

inline bool zuIsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool zuIsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

#endif // ZUTEXTDOCUMENT_H
