// Painting on Allegro's 32-bit memory bitmaps.
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

// Paints with float colours that become whole numbers only when a pixel is stored. Gradients and
// rounded boxes work out a colour per row and hand each pixel to put, or to blend, which mixes it
// with what is already there. Shapes drawn too large are shrunk block by block, and there the mask
// colour alone tells bare pixels from painted ones, so such a picture must start out filled with
// it.
static int channel(float v)
{
    // makecol32 shifts the channels together without masking them, so a value such as 300 would
    // spill into its neighbour; here it becomes 255, and -4 becomes 0.
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}

Colour mix(Colour a, Colour b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour scaled(Colour c, float k)
{
    return {std::min(255.0f, c.r * k), std::min(255.0f, c.g * k), std::min(255.0f, c.b * k)};
}

Colour player_colour(float r, float g, float b)
{
    return {r * 255.0f, g * 255.0f, b * 255.0f};
}

BITMAP *new_canvas(int width, int height, Colour fill)
{
    // A new bitmap's contents are undefined until cleared. The caller owns the result and must
    // destroy it.
    BITMAP *bmp = create_bitmap_ex(32, width, height);
    if (!bmp)
        throw std::runtime_error("out of memory for a picture");
    clear_to_color(bmp, makecol32(channel(fill.r), channel(fill.g), channel(fill.b)));
    return bmp;
}

void save_picture(BITMAP *bmp, const std::string &path)
{
    if (save_bitmap(path.c_str(), bmp, nullptr) != 0)
        throw std::runtime_error("cannot write " + path);
}

Colour colour_at(BITMAP *bmp, int x, int y)
{
    // Outside the bitmap getpixel returns -1, which would read as white, so callers keep x and y
    // inside.
    const int p = getpixel(bmp, x, y);
    return {static_cast<float>(getr32(p)), static_cast<float>(getg32(p)), static_cast<float>(getb32(p))};
}

void put(BITMAP *bmp, int x, int y, Colour c)
{
    putpixel(bmp, x, y, makecol32(channel(c.r), channel(c.g), channel(c.b)));
}

void blend(BITMAP *bmp, int x, int y, Colour c, float alpha)
{
    if (x < 0 || y < 0 || x >= bmp->w || y >= bmp->h || alpha <= 0.0f)
        return;
    put(bmp, x, y, mix(colour_at(bmp, x, y), c, std::min(alpha, 1.0f)));
}

bool is_mask(BITMAP *bmp, int x, int y)
{
    // The match is exact: a pixel even slightly blended away from the mask colour counts as
    // painted.
    return getpixel(bmp, x, y) == makecol32(255, 0, 255);
}

void fill_gradient(BITMAP *bmp, Box box, Colour top, Colour bottom)
{
    for (int y = box.y1; y <= box.y2; ++y) {
        // Five rows give t = 0, 0.25, 0.5, 0.75 and 1; a single row takes the top colour instead
        // of dividing by zero.
        const float t = box.height() > 1 ? float(y - box.y1) / float(box.height() - 1) : 0.0f;
        const Colour c = mix(top, bottom, t);
        for (int x = box.x1; x <= box.x2; ++x)
            put(bmp, x, y, c);
    }
}

// From the distance of the pixel's centre to the nearest corner circle.
float rounded_coverage(Box box, float top_radius, float bottom_radius, int x, int y)
{
    const float px = x + 0.5f, py = y + 0.5f;
    // Both corners are included, so the far edges lie one past x2 and y2. Pixels outside the box
    // are not detected; callers pass only those within it.
    const float left = static_cast<float>(box.x1), right = static_cast<float>(box.x2 + 1);
    const float upper = static_cast<float>(box.y1), lower = static_cast<float>(box.y2 + 1);
    const bool in_top = py < upper + top_radius, in_bottom = py > lower - bottom_radius;
    const float r = in_top ? top_radius : bottom_radius;
    if (!(in_top || in_bottom) || r <= 0.0f)
        return 1.0f;
    const float cy = in_top ? upper + r : lower - r;
    float cx;
    if (px < left + r)
        cx = left + r;
    else if (px > right - r)
        cx = right - r;
    else
        return 1.0f;
    const float d = std::hypot(px - cx, py - cy);
    // Coverage falls from 1 to 0 across one pixel around the arc. With radius 4 and a box starting
    // at (0, 0), pixel (0, 0) gets 0, (1, 0) about 0.2 and (1, 1) about 0.96.
    return std::clamp(r - d + 0.5f, 0.0f, 1.0f);
}

void fill_rounded(BITMAP *bmp, Box box, float top_radius, float bottom_radius,
                  Colour top, Colour bottom, float alpha)
{
    for (int y = box.y1; y <= box.y2; ++y) {
        const float t = box.height() > 1 ? float(y - box.y1) / float(box.height() - 1) : 0.0f;
        const Colour c = mix(top, bottom, t);
        for (int x = box.x1; x <= box.x2; ++x)
            blend(bmp, x, y, c, alpha * rounded_coverage(box, top_radius, bottom_radius, x, y));
    }
}

void sunken_frame(BITMAP *bmp, Box box, Colour dark, Colour light)
{
    for (int x = box.x1 - 1; x <= box.x2 + 1; ++x) {
        put(bmp, x, box.y1 - 1, dark);
        put(bmp, x, box.y2 + 1, light);
    }
    for (int y = box.y1; y <= box.y2; ++y) {
        put(bmp, box.x1 - 1, y, dark);
        put(bmp, box.x2 + 1, y, light);
    }
}

void raised_edge(BITMAP *bmp, Box box, Colour light, Colour dark)
{
    // Shrinking the box by one puts the ring on its own edge: for x from 10 to 20 the sides land
    // on 10 and 20. Light goes in dark's place.
    sunken_frame(bmp, Box{box.x1 + 1, box.y1 + 1, box.x2 - 1, box.y2 - 1}, light, dark);
}

float coverage_at(BITMAP *big, int factor, int x, int y)
{
    int painted = 0;
    for (int j = 0; j < factor; ++j)
        for (int i = 0; i < factor; ++i)
            painted += is_mask(big, x * factor + i, y * factor + j) ? 0 : 1;
    return static_cast<float>(painted) / static_cast<float>(factor * factor);
}

Colour painted_average(BITMAP *big, int factor, int x, int y)
{
    Colour sum = {0, 0, 0};
    int painted = 0;
    for (int j = 0; j < factor; ++j)
        for (int i = 0; i < factor; ++i) {
            const int bx = x * factor + i, by = y * factor + j;
            // Averaging mask pixels in would tint the shape's edges magenta.
            if (is_mask(big, bx, by))
                continue;
            const Colour c = colour_at(big, bx, by);
            sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
            ++painted;
        }
    return painted ? scaled(sum, 1.0f / static_cast<float>(painted)) : MASK_COLOUR;
}

BITMAP *downsample(BITMAP *big, int factor)
{
    // Starting as all mask lets skipped blocks stay transparent. With factor 4, 8 painted pixels
    // of 16 are just enough to keep a block. The division drops any incomplete blocks at the right
    // and bottom.
    BITMAP *small = new_canvas(big->w / factor, big->h / factor, MASK_COLOUR);
    for (int y = 0; y < small->h; ++y)
        for (int x = 0; x < small->w; ++x)
            if (coverage_at(big, factor, x, y) >= 0.5f)
                put(small, x, y, painted_average(big, factor, x, y));
    return small;
}

void overlay_smoothed(BITMAP *dest, BITMAP *big, int factor)
{
    for (int y = 0; y < dest->h; ++y)
        for (int x = 0; x < dest->w; ++x) {
            // The large picture must span at least factor times dest each way, because reads
            // beyond it count as painted.
            const float cover = coverage_at(big, factor, x, y);
            if (cover > 0.0f)
                blend(dest, x, y, painted_average(big, factor, x, y), cover);
        }
}
