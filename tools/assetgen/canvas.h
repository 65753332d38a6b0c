// Painting on Allegro's 32-bit memory bitmaps: colours, blending, gradients,
// anti-aliased rounded boxes and the mask colour that makes sprite pixels transparent.
#pragma once

#include <allegro.h>

#include <string>

struct Colour {
    float r, g, b;                      // 0..255 each
};

const Colour MASK_COLOUR = {255, 0, 255};   // Allegro skips these pixels in draw_sprite

// A rectangle of pixels, both corners included, as the game's tables give them.
struct Box {
    int x1, y1, x2, y2;

    int width() const { return x2 - x1 + 1; }
    int height() const { return y2 - y1 + 1; }
};

Colour mix(Colour a, Colour b, float t);    // t = 0 gives a, 1 gives b
Colour scaled(Colour c, float k);
Colour player_colour(float r, float g, float b);  // from the game's 0..1 player colours

BITMAP *new_canvas(int width, int height, Colour fill);
void save_picture(BITMAP *bmp, const std::string &path);    // 24-bit BMP, throws on failure

Colour colour_at(BITMAP *bmp, int x, int y);
void put(BITMAP *bmp, int x, int y, Colour c);
void blend(BITMAP *bmp, int x, int y, Colour c, float alpha);   // alpha 0..1, clipped
bool is_mask(BITMAP *bmp, int x, int y);

void fill_gradient(BITMAP *bmp, Box box, Colour top, Colour bottom);

// Share of pixel (x, y) inside a box whose upper and lower corners are rounded, 0..1.
float rounded_coverage(Box box, float top_radius, float bottom_radius, int x, int y);

// A box with rounded corners (anti-aliased edges), filled with a top-to-bottom gradient.
// top_radius rounds the two upper corners, bottom_radius the two lower ones.
void fill_rounded(BITMAP *bmp, Box box, float top_radius, float bottom_radius,
                  Colour top, Colour bottom, float alpha = 1.0f);

// The one-pixel ring just outside box: dark above and left, light below and right,
// so the box looks sunk into the surface around it.
void sunken_frame(BITMAP *bmp, Box box, Colour dark, Colour light);

// The same look the other way round, on the box's own edge pixels: a raised button.
void raised_edge(BITMAP *bmp, Box box, Colour light, Colour dark);

// Shrinks a picture drawn factor times too large, averaging each block of pixels:
// smooth edges for shapes drawn with Allegro's primitives. A block mostly of mask
// colour stays mask; otherwise it gets the average of its painted pixels.
BITMAP *downsample(BITMAP *big, int factor);

// Lays a factor-times-too-large picture over dest, each pixel as opaque as it is painted.
void overlay_smoothed(BITMAP *dest, BITMAP *big, int factor);

// How much of each pixel of a factor-times-too-large picture is painted (not mask), 0..1.
float coverage_at(BITMAP *big, int factor, int x, int y);
Colour painted_average(BITMAP *big, int factor, int x, int y);
