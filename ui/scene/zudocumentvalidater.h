#ifndef ZUDOCUMENTVALIDATER_H
#define ZUDOCUMENTVALIDATER_H

// Validaters hook into a ZuTextDocument: each inserted or removed code unit is offered to the enabled ones
// whose operations hold the change's kind and whose phases hold the phase. A false before the change refuses
// it; after the change it only makes the result false.

#include "zurtti.h"

class ZuTextDocument;

class ZuDocumentValidater : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuDocumentValidater)

public:
    enum Operation
    {
        Insertions = 1,
        Removals = 2,
    };
    enum Phase
    {
        Before = 1,
        After = 2,
    };

    explicit ZuDocumentValidater(ZuTextDocument* document = nullptr);
    ~ZuDocumentValidater() override = default;

    ZuTextDocument* document() const { return m_document; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    int operations() const { return m_operations; }
    void setOperations(int bits) { m_operations |= bits; }
    void clearOperations(int bits) { m_operations &= ~bits; }
    int phases() const { return m_phases; }
    void setPhases(int bits) { m_phases |= bits; }
    void clearPhases(int bits) { m_phases &= ~bits; }
    bool takesPart(int operation, int phase) const
    {
        return m_enabled && (m_operations & operation) && (m_phases & phase);
    }

    virtual bool resync();
    virtual bool onInsert(wchar_t c, int index);
    virtual bool onRemove(wchar_t c, int index);

private:
    ZuTextDocument* m_document;
    int m_operations = 0;
    int m_phases = Before;
    bool m_enabled = false;
};

// Caps the text at a number of width units: a code unit below 256 is 1 unit, any other 2. A surrogate pair
// is one character and costs 2 in all (1 per unit), not 4. Counts only what passes through it, so it is
// added while the document is empty (or resynced).
class ZuNumWidthDocValidater : public ZuDocumentValidater
{
    ZU_DECLARE_CLASS(ZuNumWidthDocValidater)

public:
    ZuNumWidthDocValidater() : ZuNumWidthDocValidater(nullptr, 0) {}
    ZuNumWidthDocValidater(ZuTextDocument* document, int maximum);

    static int widthOf(wchar_t c);
    int total() const { return m_total; }
    int maximum() const { return m_maximum; }

    bool resync() override;
    bool onInsert(wchar_t c, int index) override;
    bool onRemove(wchar_t c, int index) override;

private:
    int m_total = 0;
    int m_maximum;
};

#endif // ZUDOCUMENTVALIDATER_H
