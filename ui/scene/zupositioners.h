#ifndef ZUPOSITIONERS_H
#define ZUPOSITIONERS_H

// Items that place their counted children (visible, with a width and a height) one after another, in
// insertion order, and take the resulting size themselves: a column stacks them top to bottom, a row left
// to right, `spacing` apart. Only the coordinate along the axis is set; the other is left to the child.
// The layout is redone at once on every relevant change (a child added, removed, resized, moved, shown,
// hidden or destroyed, or the spacing); a relayout started during one is ignored. GUI thread.

#include "zugraphicsitem.h"

class ZuBasePositioner : public ZuGraphicsItem, public ZuItemChangeListener
{
    ZU_DECLARE_CLASS(ZuBasePositioner)

public:
    struct Entry
    {
        ZuGraphicsItem* child = nullptr;
        bool forcePlace = false;
        bool counts = false;
        bool operator==(const Entry& other) const { return child == other.child; }
    };

    explicit ZuBasePositioner(ZuGraphicsItem* parent = nullptr, ZuGraphicsScene* scene = nullptr);
    ~ZuBasePositioner() override;

    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);
    void relayout();
    void setImplicitWidth(double w);
    void setImplicitHeight(double h);
    double implicitWidth() const { return m_implicitWidth; }
    double implicitHeight() const { return m_implicitHeight; }
    const ZuSharedVector<Entry>& entries() const { return m_entries; }

    virtual ZuRealSize layoutChildren() { return ZuRealSize(); }
    virtual void checkChildAnchors() {}
    // What a watched child reports, by listener mask (1, 2, 4, 8, 16); each lays the children out again.
    virtual void onChildChange2() { relayout(); }
    virtual void onChildGeometry(uint32_t, const ZuRealRect&, const ZuRealRect&) { relayout(); }
    virtual void onChildVisibility() { relayout(); }
    virtual void onChildChange8() { relayout(); }
    virtual void onChildDestroyed() { relayout(); }

    void onItemChange(uint32_t mask, ZuGraphicsItem* item, const ZuVariant& newValue,
                      const ZuVariant& oldValue) override;

protected:
    ZuVariant beforeChange(int code, const ZuVariant& newValue) override;
    // Lays the counted children along one axis; the size along it and across it.
    ZuRealSize placeAlong(bool vertical);
    void checkAnchors(uint32_t edges, const char* message);

    int32_t m_axis = 0;
    double m_spacing = 0;
    uint8_t m_positionerFlags = 0x20 | 0x40;
    double m_implicitWidth = 0;
    double m_implicitHeight = 0;
    ZuSharedVector<Entry> m_entries;
};

class ZuColumnPositioner : public ZuBasePositioner
{
    ZU_DECLARE_CLASS(ZuColumnPositioner)

public:
    explicit ZuColumnPositioner(ZuGraphicsItem* parent = nullptr, ZuGraphicsScene* scene = nullptr);
    ZuRealSize layoutChildren() override { return placeAlong(true); }
    void checkChildAnchors() override;
};

class ZuRowPositioner : public ZuBasePositioner
{
    ZU_DECLARE_CLASS(ZuRowPositioner)

public:
    explicit ZuRowPositioner(ZuGraphicsItem* parent = nullptr, ZuGraphicsScene* scene = nullptr);
    ZuRealSize layoutChildren() override { return placeAlong(false); }
    void checkChildAnchors() override;
};

#endif // ZUPOSITIONERS_H
