// The small pieces of the game's world drawn into pictures (the menu's scene and the
// badge): cannons, the brick wall, a shell's dotted path and its burst. Drawn with
// Allegro's primitives on a canvas several times too large, then shrunk smooth.
#pragma once

#include "canvas.h"

// Drawing in scene units: 0..1 across the canvas's width.
struct Sketch {
    BITMAP *bmp;
    float size;                         // pixels per scene unit

    int px(float u) const;
    int colour(Colour c) const;
};

// A wheel on a trail and a barrel raised by angle (radians), facing right or left;
// scale 1 is about a fifth of the scene wide. (x, y) is the wheel's hub.
void paint_cannon(const Sketch &s, float x, float y, float angle, bool facing_right, Colour body, float scale);

// The wall from x1 to x2 and top to bottom, bricks with light mortar courses.
void paint_brick_wall(const Sketch &s, float x1, float x2, float top, float bottom, float course);

// A dotted parabola from (x0, y0) to (x1, y1) whose highest point is at height peak.
void paint_dotted_arc(const Sketch &s, float x0, float y0, float x1, float y1, float peak,
                      int dots, float dot_radius, Colour colour);

// An explosion's star of flame, radius about 0.1 * scale.
void paint_burst(const Sketch &s, float x, float y, float scale);
