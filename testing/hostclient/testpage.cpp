#include "testpage.h"

#include <algorithm>
#include <cstdlib>

uint32_t TestPage::pixel(int paintId, int x, int y)
{
    uint32_t h = (uint32_t)x * 73856093u ^ (uint32_t)y * 19349663u ^ (uint32_t)paintId * 83492791u;
    h ^= h >> 13;
    return h | 0xFF000000u;
}

bool TestPage::parse(const std::vector<std::string>& t, PaintDef& out, std::string& error)
{
    if (t.size() < 4)
    {
        error = "paint needs ID W H and full or rects";
        return false;
    }
    out = PaintDef();
    out.id = atoi(t[0].c_str());
    out.width = atoi(t[1].c_str());
    out.height = atoi(t[2].c_str());
    if (out.id <= 0 || out.width <= 0 || out.height <= 0)
    {
        error = "paint ID, W and H must be positive";
        return false;
    }
    if (t[3] == "full")
    {
        out.rects.push_back({0, 0, out.width, out.height});
        return t.size() == 4 || (error = "nothing may follow full", false);
    }
    for (size_t i = 3; i < t.size(); i += 5)
    {
        if (t[i] != "rect" || i + 5 > t.size())
        {
            error = "expected rect L T R B";
            return false;
        }
        PaintRect r{atoi(t[i + 1].c_str()), atoi(t[i + 2].c_str()), atoi(t[i + 3].c_str()),
                    atoi(t[i + 4].c_str())};
        if (r.left < 0 || r.top < 0 || r.right > out.width || r.bottom > out.height || r.left >= r.right ||
            r.top >= r.bottom)
        {
            error = "rect outside the frame or empty";
            return false;
        }
        out.rects.push_back(r);
    }
    return true;
}

const PaintDef* TestPage::find(int id) const
{
    auto it = m_paints.find(id);
    return it == m_paints.end() ? nullptr : &it->second;
}

void TestPage::apply(PageImage& image, const PaintDef& paint)
{
    if (image.width != paint.width || image.height != paint.height)
    {
        image.width = paint.width;
        image.height = paint.height;
        image.pixels.assign((size_t)paint.width * paint.height, 0);
    }
    for (const PaintRect& r : paint.rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                image.pixels[(size_t)y * paint.width + x] = pixel(paint.id, x, y);
}

PageImage TestPage::imageAfter(const std::vector<int>& paintIds) const
{
    PageImage image;
    for (int id : paintIds)
        if (const PaintDef* paint = find(id))
            apply(image, *paint);
    return image;
}
