// A page whose frames both sides can compute: paint k fills its rectangles with a pattern of (k, x, y), so a
// client that knows which paints the host made knows every pixel of the frame without being sent it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PaintRect
{
    int left, top, right, bottom; // right and bottom exclusive
};

struct PaintDef
{
    int id = 0;
    int width = 0;
    int height = 0;
    std::vector<PaintRect> rects;
};

// A BGRA image, rows packed at width * 4 bytes.
struct PageImage
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

class TestPage
{
public:
    static uint32_t pixel(int paintId, int x, int y);

    // Reads "paint ID W H full" or "paint ID W H rect L T R B [rect L T R B]..." (the tokens after "paint").
    static bool parse(const std::vector<std::string>& tokens, PaintDef& out, std::string& error);

    void define(const PaintDef& paint) { m_paints[paint.id] = paint; }
    const PaintDef* find(int id) const;
    // The page after these paints, in this order: a change of size starts a blank image.
    PageImage imageAfter(const std::vector<int>& paintIds) const;
    // Applies one paint to an image (what a renderer does between two frames).
    static void apply(PageImage& image, const PaintDef& paint);

private:
    std::map<int, PaintDef> m_paints;
};
