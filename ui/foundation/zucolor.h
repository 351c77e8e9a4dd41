#ifndef ZUCOLOR_H
#define ZUCOLOR_H

// ZuColor: the framework's colour value, red, green, blue and alpha bytes (straight alpha). The default
// is opaque black. GDI+ takes it as ARGB: alpha << 24 | red << 16 | green << 8 | blue.

#include <cstdint>

class ZuColor
{
public:
    ZuColor() = default;
    ZuColor(int red, int green, int blue, int alpha = 255)
        : m_red(static_cast<uint8_t>(red)), m_green(static_cast<uint8_t>(green)),
          m_blue(static_cast<uint8_t>(blue)), m_alpha(static_cast<uint8_t>(alpha))
    {
    }

    int red() const { return m_red; }
    int green() const { return m_green; }
    int blue() const { return m_blue; }
    int alpha() const { return m_alpha; }
    void setAlpha(int alpha) { m_alpha = static_cast<uint8_t>(alpha); }

    uint32_t toArgb() const
    {
        return static_cast<uint32_t>(m_alpha) << 24 | static_cast<uint32_t>(m_red) << 16 |
               static_cast<uint32_t>(m_green) << 8 | m_blue;
    }

    bool operator==(const ZuColor&) const = default;

private:
    uint8_t m_red = 0;
    uint8_t m_green = 0;
    uint8_t m_blue = 0;
    uint8_t m_alpha = 255;
};

#endif // ZUCOLOR_H
