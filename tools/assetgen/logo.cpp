// The game's badge: a gold ring around a tiny duel (two cannons, the wall, a shell's
// arc and its burst). The menu shows it in a corner; the program's icon is the same
// badge. It is drawn four times too large and shrunk, which smooths every edge.
#include "assets.h"

#include "canvas.h"
#include "png.h"
#include "sketch.h"

#include <cmath>
#include <vector>

const int SMOOTHING = 4;

const float SCENE_RADIUS = 0.40f, RIM_RADIUS = 0.41f, GOLD_RADIUS = 0.46f, EDGE_RADIUS = 0.48f;
const float HORIZON = 0.66f;

static void paint_sky_and_field(const Sketch &b)
{
    const Colour sky_top = {26, 38, 88}, sky_low = {118, 156, 206};
    const Colour field_top = {84, 142, 56}, field_low = {36, 84, 30};
    for (int y = 0; y < b.bmp->h; ++y) {
        const float v = y / b.size;
        const Colour c = v < HORIZON ? mix(sky_top, sky_low, v / HORIZON)
                                     : mix(field_top, field_low, (v - HORIZON) / (1.0f - HORIZON));
        hline(b.bmp, 0, y, b.bmp->w - 1, b.colour(c));
    }
}

// The ring, painted pixel by pixel over everything outside the scene's circle: a
// darker edge, gold that catches the light at the top, and a dark rim.
static void paint_ring(const Sketch &b)
{
    const Colour gold_light = {250, 214, 110}, gold_dark = {170, 116, 30};
    for (int y = 0; y < b.bmp->h; ++y)
        for (int x = 0; x < b.bmp->w; ++x) {
            const float u = (x + 0.5f) / b.size - 0.5f, v = (y + 0.5f) / b.size - 0.5f;
            const float d = std::hypot(u, v);
            if (d <= SCENE_RADIUS)
                continue;
            if (d > EDGE_RADIUS)
                put(b.bmp, x, y, MASK_COLOUR);
            else if (d > GOLD_RADIUS)
                put(b.bmp, x, y, {110, 72, 18});
            else if (d > RIM_RADIUS)
                put(b.bmp, x, y, mix(gold_light, gold_dark, 0.5f + v));
            else
                put(b.bmp, x, y, {40, 30, 20});
        }
}

static BITMAP *paint_badge_large(int size)
{
    const Sketch b{new_canvas(size * SMOOTHING, size * SMOOTHING, {0, 0, 0}), float(size * SMOOTHING)};
    paint_sky_and_field(b);
    paint_brick_wall(b, 0.47f, 0.53f, 0.50f, HORIZON + 0.02f, 0.045f);
    paint_dotted_arc(b, 0.38f, 0.55f, 0.72f, 0.58f, 0.24f, 16, 0.011f, {250, 240, 200});
    paint_cannon(b, 0.30f, 0.64f, 0.65f, true, {77, 77, 179}, 1.0f);
    paint_cannon(b, 0.74f, 0.65f, 0.5f, false, {220, 70, 70}, 1.0f);
    paint_burst(b, 0.72f, 0.58f, 1.0f);
    paint_ring(b);
    return b.bmp;
}

BITMAP *make_logo(int size)
{
    BITMAP *big = paint_badge_large(size);
    BITMAP *logo = downsample(big, SMOOTHING);
    destroy_bitmap(big);
    return logo;
}

// The icon keeps the badge's soft edge: each pixel's alpha is how much of it is painted.
void write_icon(const std::string &path, int size)
{
    BITMAP *big = paint_badge_large(size);
    std::vector<uint8_t> rgba;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float cover = coverage_at(big, SMOOTHING, x, y);
            const Colour c = cover > 0.0f ? painted_average(big, SMOOTHING, x, y) : Colour{0, 0, 0};
            rgba.insert(rgba.end(), {uint8_t(c.r + 0.5f), uint8_t(c.g + 0.5f), uint8_t(c.b + 0.5f),
                                     uint8_t(cover * 255.0f + 0.5f)});
        }
    destroy_bitmap(big);
    write_png(path, size, size, rgba);
}
