#ifndef ZUANCHORS_H
#define ZUANCHORS_H

// ZuAnchors: lays one item out relative to its parent or its siblings.
//
//        parent (own coordinates)              sibling S (parent coordinates)
//   +--------------------------------+       +---------+
//   | <-left margin-> +------+       |       |    S    |<-margin-> +------+
//   |                 | item |<-right|       +---------+           | item |
//   |                 +------+ margin|                             +------+
//   +--------------------------------+
//
// Up to seven lines (left, right, top, bottom, horizontal and vertical centre, baseline), a fill target, a
// centre-in target, a margin per line and a common margin. It watches its own item and every target and
// re-applies the layout at once when their geometry or position changes. Invalid requests are refused with a
// line on the debug stream and change nothing; each layout step may be active at most twice at a time, so
// a loop (two items anchored to each other) ends with its loop message instead of recursing. GUI thread.

#include "zugraphicsitem.h"
#include "zumap.h"

#include <cstdint>

struct ZuAnchorLine
{
    ZuGraphicsItem* item = nullptr;
    uint32_t edge = 0;

    ZuAnchorLine() = default;
    ZuAnchorLine(ZuGraphicsItem* target, uint32_t targetEdge) : item(target), edge(targetEdge) {}
    bool operator==(const ZuAnchorLine& other) const { return item == other.item && edge == other.edge; }
};

class ZuAnchors : public ZuItemChangeListener
{
public:
    enum Edge : uint32_t
    {
        AnchorLeft = 1,
        AnchorRight = 2,
        AnchorTop = 4,
        AnchorBottom = 8,
        AnchorHCenter = 16,
        AnchorVCenter = 32,
        AnchorBaseline = 64
    };
    static constexpr uint32_t kHorizontalEdges = 0x13;
    static constexpr uint32_t kVerticalEdges = 0x6C;

    explicit ZuAnchors(ZuGraphicsItem* item);
    ~ZuAnchors() override;

    void setLeft(const ZuAnchorLine& line) { setAnchorLine(AnchorLeft, line); }
    void setRight(const ZuAnchorLine& line) { setAnchorLine(AnchorRight, line); }
    void setHorizontalCenter(const ZuAnchorLine& line) { setAnchorLine(AnchorHCenter, line); }
    void setTop(const ZuAnchorLine& line) { setAnchorLine(AnchorTop, line); }
    void setBottom(const ZuAnchorLine& line) { setAnchorLine(AnchorBottom, line); }
    void setVerticalCenter(const ZuAnchorLine& line) { setAnchorLine(AnchorVCenter, line); }
    void setBaseline(const ZuAnchorLine& line) { setAnchorLine(AnchorBaseline, line); }
    void setLeftMargin(double m) { setMargin(AnchorLeft, m); }
    void setRightMargin(double m) { setMargin(AnchorRight, m); }
    void setTopMargin(double m) { setMargin(AnchorTop, m); }
    void setBottomMargin(double m) { setMargin(AnchorBottom, m); }
    void setHorizontalCenterOffset(double m) { setMargin(AnchorHCenter, m); }
    void setVerticalCenterOffset(double m) { setMargin(AnchorVCenter, m); }
    void setMargins(double m);
    void setFill(ZuGraphicsItem* target);
    void setCenterIn(ZuGraphicsItem* target);

    double leftMargin() const { return m_margins[0]; }
    double rightMargin() const { return m_margins[1]; }
    double topMargin() const { return m_margins[2]; }
    double bottomMargin() const { return m_margins[3]; }
    ZuAnchorLine line(uint32_t edge) const { return m_lines[indexOf(edge)]; }
    ZuAnchorLine rightLine() const { return m_lines[1]; }
    ZuAnchorLine bottomLine() const { return m_lines[3]; }
    ZuGraphicsItem* fill() const { return m_fill; }
    ZuGraphicsItem* centerIn() const { return m_centerIn; }
    uint32_t usedEdges() const { return m_usedEdges; }
    ZuGraphicsItem* item() const { return m_item; }

    void onItemChange(uint32_t mask, ZuGraphicsItem* item, const ZuVariant& newValue,
                      const ZuVariant& oldValue) override;
    void onWatchEnd(ZuGraphicsItem* item) override;

    static double halfWidthUp(ZuGraphicsItem* item);
    static double halfHeightUp(ZuGraphicsItem* item);

private:
    static int indexOf(uint32_t edge);
    void setAnchorLine(uint32_t edge, const ZuAnchorLine& line);
    void setMargin(uint32_t edge, double value);
    bool isAllowedTarget(ZuGraphicsItem* target) const;
    void refuse(const char* message) const;
    void addDependency(ZuGraphicsItem* target, uint32_t edge);
    void dropDependency(ZuGraphicsItem* target, uint32_t edge);
    void relayout(const ZuRealRect& newRect, const ZuRealRect& oldRect);
    void layoutHorizontal();
    void layoutVertical();
    void layoutFill();
    void layoutCenterIn();
    // The value of a line in the coordinates the owner is placed in; false for an empty line.
    bool lineValue(const ZuAnchorLine& line, double* value) const;
    bool distance(const ZuAnchorLine& a, double marginA, const ZuAnchorLine& b, double marginB, double* out) const;
    bool enter(int counter, const char* loopMessage);
    void leave(int counter) { --m_recursion[counter]; }

    ZuGraphicsItem* m_item;
    ZuGraphicsItem* m_fill = nullptr;
    ZuGraphicsItem* m_centerIn = nullptr;
    ZuAnchorLine m_lines[7];
    double m_margins[7] = {};
    double m_commonMargin = 0;
    uint32_t m_usedEdges = 0;
    int m_recursion[4] = {};
    ZuSharedMap<ZuGraphicsItem*, int> m_dependencies;
};

#endif // ZUANCHORS_H
