#ifndef ZUPROGRESSBAR_H
#define ZUPROGRESSBAR_H

// ZuProgressBar: a skinned track with a bar item ("rect") whose width follows value / maximum of the
// track's inner width (the widget less its insets). ZuLabel: a text centred in a widget 4 pixels larger than
// the text; it takes no focus and no clicks. ZuImageWidget: a skinned frame around a picture. GUI thread.

#include "zuurl.h"
#include "zuwidgetitem.h"

class ZuGraphicsMarginsPixmapItem;
class ZuGraphicsPixmapItem;
class ZuGraphicsSimpleTextItem;

class ZuProgressBar : public ZuWidgetItem
{
    ZU_DECLARE_CLASS(ZuProgressBar)

public:
    explicit ZuProgressBar(ZuGraphicsItem* parent = nullptr);

    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    void setRange(double minimum, double maximum);
    double value() const { return m_value; }
    void setValue(double value);
    void setBarImage(const ZuUrl& url);
    void setInsets(int left, int top, int right, int bottom);
    ZuGraphicsMarginsPixmapItem* bar() const { return m_bar; }
    void updateBar();

protected:
    void afterChange(int code, const ZuVariant& newValue, const ZuVariant& oldValue) override;

private:
    double m_minimum = 0;
    double m_maximum = 1;
    double m_value = 0;
    ZuGraphicsMarginsPixmapItem* m_bar = nullptr;
    ZuIntRect m_insets{2, 2, 2, 2};
};

class ZuLabel : public ZuWidgetItem
{
    ZU_DECLARE_CLASS(ZuLabel)

public:
    explicit ZuLabel(ZuGraphicsItem* parent = nullptr);
    void setText(const ZuString& text);
    ZuGraphicsSimpleTextItem* textItem() const { return m_text; }

private:
    ZuGraphicsSimpleTextItem* m_text;
};

class ZuImageWidget : public ZuWidgetItem
{
    ZU_DECLARE_CLASS(ZuImageWidget)

public:
    explicit ZuImageWidget(ZuGraphicsItem* parent = nullptr);
    void setImage(const ZuUrl& url);
    ZuGraphicsPixmapItem* imageItem() const { return m_image; }

private:
    ZuGraphicsPixmapItem* m_image = nullptr;
};

#endif // ZUPROGRESSBAR_H
