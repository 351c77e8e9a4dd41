#ifndef ZURENDERSETTINGS_H
#define ZURENDERSETTINGS_H

// ZuRenderSettings: the fixed GDI+ quality settings of every graphics object the framework makes, and of
// text measuring: anti-aliased grid-fitted text (3), low-quality interpolation (1), high-speed compositing
// (1). Speed over quality: a window repaints within one 16 ms frame.
//
// A process singleton created on first use with an atomic compare-and-exchange, released at exit.

class ZuRenderSettings
{
public:
    static const ZuRenderSettings* instance();

    int textRenderingHint() const { return 3; }
    int interpolationMode() const { return 1; }
    int compositingQuality() const { return 1; }
};

#endif // ZURENDERSETTINGS_H
