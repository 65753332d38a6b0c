// The field's grass and the wall's bricks. Both are built only from noise that wraps
// around and from shapes placed modulo the size, so copies laid side by side meet
// without a seam.
#include "assets.h"

#include "canvas.h"
#include "noise.h"

#include <algorithm>
#include <cmath>

const int TEXTURE_SIZE = 256;       // OpenGL wants a power of two

static int wrap(int v)
{
    return ((v % TEXTURE_SIZE) + TEXTURE_SIZE) % TEXTURE_SIZE;
}

static float tile_u(int x)
{
    return static_cast<float>(x) / TEXTURE_SIZE;
}

// Grass: mottled greens with drier patches, then thousands of short blades.
static void paint_grass_base(BITMAP *bmp)
{
    const FractalNoise mottle(4, 5, 11);
    const FractalNoise patches(2, 3, 29);
    const Colour dark = {38, 84, 28}, light = {92, 146, 48}, dry = {128, 130, 62};
    for (int y = 0; y < TEXTURE_SIZE; ++y)
        for (int x = 0; x < TEXTURE_SIZE; ++x) {
            const float m = std::clamp((mottle.at(tile_u(x), tile_u(y)) - 0.25f) * 2.0f, 0.0f, 1.0f);
            const float p = std::clamp((patches.at(tile_u(x), tile_u(y)) - 0.55f) * 4.0f, 0.0f, 0.6f);
            put(bmp, x, y, mix(mix(dark, light, m), dry, p));
        }
}

static void paint_blade(BITMAP *bmp, Rng &rng)
{
    const int x = rng.below(TEXTURE_SIZE), y = rng.below(TEXTURE_SIZE);
    const int length = 3 + rng.below(6);
    const float lean = rng.symmetric() * 0.6f;
    const bool bright = rng.below(3) != 0;
    const Colour tip = bright ? Colour{120, 178, 64} : Colour{24, 58, 18};
    for (int i = 0; i < length; ++i) {
        const int bx = wrap(x + static_cast<int>(std::lround(lean * i)));
        blend(bmp, bx, wrap(y - i), tip, 0.25f + 0.35f * float(i) / float(length));
    }
}

BITMAP *make_ground_texture()
{
    BITMAP *bmp = new_canvas(TEXTURE_SIZE, TEXTURE_SIZE, {0, 0, 0});
    paint_grass_base(bmp);
    Rng rng(1234);
    for (int i = 0; i < 9000; ++i)
        paint_blade(bmp, rng);
    return bmp;
}

// Bricks: 8 courses of 4 bricks, every other course shifted by half a brick. The
// pattern is offset so that the texture's edges cut through bricks, not joints.
const int BRICK_W = 64, BRICK_H = 32, MORTAR = 3;

struct BrickPlace {
    int course, index;                  // which brick a pixel belongs to
    int bx, by;                         // position inside that brick, mortar included
};

static BrickPlace brick_at(int x, int y)
{
    const int lifted = wrap(y + BRICK_H / 2);
    const int course = lifted / BRICK_H;
    const int shifted = wrap(x + BRICK_W / 4 + (course % 2) * BRICK_W / 2);
    return {course, shifted / BRICK_W, shifted % BRICK_W, lifted % BRICK_H};
}

static Colour brick_colour(int course, int index)
{
    Rng rng(static_cast<uint64_t>(course * 16 + index + 77));
    const Colour base = {148, 66, 46};
    const Colour variant = rng.below(4) == 0 ? Colour{118, 58, 44} : Colour{170, 88, 56};
    return scaled(mix(base, variant, rng.uniform()), 0.9f + 0.2f * rng.uniform());
}

static Colour wall_pixel(int x, int y, const FractalNoise &grain, const FractalNoise &grime)
{
    const BrickPlace p = brick_at(x, y);
    const float g = grain.at(tile_u(x), tile_u(y));
    const float dirt = std::clamp((grime.at(tile_u(x), tile_u(y)) - 0.5f) * 1.5f, 0.0f, 0.35f);
    if (p.bx < MORTAR || p.by < MORTAR)
        return scaled(mix(Colour{176, 170, 158}, Colour{120, 116, 108}, g), 1.0f - dirt);
    Colour c = scaled(brick_colour(p.course, p.index), 0.75f + 0.5f * g);
    if (p.bx == MORTAR || p.by == MORTAR)
        c = scaled(c, 1.18f);           // lit upper and left edges
    if (p.bx == BRICK_W - 1 || p.by == BRICK_H - 1)
        c = scaled(c, 0.72f);           // shaded lower and right edges
    return mix(c, Colour{60, 48, 40}, dirt);
}

BITMAP *make_wall_texture()
{
    BITMAP *bmp = new_canvas(TEXTURE_SIZE, TEXTURE_SIZE, {0, 0, 0});
    const FractalNoise grain(16, 4, 53);
    const FractalNoise grime(2, 4, 71);
    for (int y = 0; y < TEXTURE_SIZE; ++y)
        for (int x = 0; x < TEXTURE_SIZE; ++x)
            put(bmp, x, y, wall_pixel(x, y, grain, grime));
    return bmp;
}
