#ifndef ZUFONT_H
#define ZUFONT_H

// ZuFont: how a text is drawn (family, GDI+ style bits, em size in pixels, colour), and text measuring
// with GDI+.
//
// The process has one default font ("SimSun", regular, 14 px, opaque black) that every new font copies;
// changing the default affects fonts made afterwards only. Measuring makes and frees its own device
// context, graphics, family, font and string format on every call: nothing is cached. Without GDI+
// running (before the application starts it, or after it shut it down) measuring gives all zeros.
//
// Owning thread: the GUI thread; the default font is created thread-safely on first use.

#include "zucolor.h"
#include "zugeometry.h"
#include "zustring.h"

class ZuFont
{
public:
    enum Style
    {
        Regular = 0,
        Bold = 1,
        Italic = 2,
        Underline = 4,
        Strikeout = 8,
    };

    /// A copy of the current default font.
    ZuFont();
    /// The given family with the default font's style, pixel size and colour.
    explicit ZuFont(const ZuString& family);

    const ZuString& family() const { return m_family; }
    int style() const { return m_style; }
    double pixelSize() const { return m_pixelSize; }
    const ZuColor& color() const { return m_color; }
    void setFamily(const ZuString& family) { m_family = family; }
    void setStyle(int style) { m_style = style; }
    void setPixelSize(double size) { m_pixelSize = size; }
    void setColor(const ZuColor& color) { m_color = color; }

    /// The default font (null only after it was destroyed at exit).
    static ZuFont* defaultFont();
    static void setDefaultFamily(const ZuString& family);
    static void setDefaultPixelSize(double size);

    /// Whether GDI+ finds the family among the installed fonts and can make a font of it.
    bool isAvailable() const;
    /// The box of the text laid out on one line from the origin.
    ZuRealRect boundingRect(const ZuString& text) const;
    /// (0, 0, w, h): the text laid out in a box of the given width (lines wrap); w rounded up.
    ZuRealRect measureText(const ZuString& text, double width) const;

private:
    friend struct ZuDefaultFont;
    ZuFont(const ZuString& family, int style, double pixelSize, const ZuColor& color);

    ZuString m_family;
    int m_style = Regular;
    double m_pixelSize = 14.0;
    ZuColor m_color;
};

#endif // ZUFONT_H
