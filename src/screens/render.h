// The fixed OpenGL state, the projection, and the pieces every frame shares.
#pragma once

#include "globals.h"
#include "layout.h"

class Camera;
class Cannon;
class Ground;

// The fixed OpenGL state of the whole run; texturing as the context's switch says.
void setup(const Context &ctx);
void prepare_rendering();

// Shows the finished frame (allegro_gl_flip) and counts it; the controls card goes over
// it first while it is up.
void show_frame(Context &ctx);

// The controls card in the middle of the screen, over whatever the frame holds.
void draw_controls_card(const Context &ctx);
// Releases the card's picture; called before the graphics mode closes.
void release_controls_card();

// The 3D part of every phase's frame: model-view identity, clear, camera, ground,
// and each cannon that is not hidden.
void draw_scene(const Cannon &player1, const Cannon &player2, const Ground &terrain,
                const Camera &cam, bool show_player1 = true, bool show_player2 = true);

// 2D drawing on screen over the 3D frame: Allegro mode with blending that replaces
// what lies beneath, and the 3D state switched off so it cannot tint the 2D colours.
void begin_2d();
void end_2d();

// The screen the 2D items are drawn on now, and their scale.
Layout current_layout();

// Draws a picture on screen between begin_2d and end_2d, its mask colour left out, with
// its top-left corner at screen point (x, y) and every pixel of it a square of the 2D
// scale's side, sharp. Use it instead of draw_sprite: AllegroGL draws a sprite as a
// texture and leaves texturing on, which would paint that texture into every primitive
// and text after it.
void draw_sprite_2d(BITMAP *sprite, int x, int y);

// Draws a picture laid out for 800 x 600, its top-left corner at layout point (x, y),
// held on anchor, at the 2D scale: how every 2D screen places its pieces.
void draw_layout_sprite(BITMAP *sprite, anchor held_on, int x, int y);

// Writes a text centred on layout x with its top at layout y, held on anchor, at the 2D
// scale. background as Allegro's text functions take it: 0 paints the text's cell black,
// -1 leaves what lies beneath. Text written on screen directly would not grow with the
// scale; this writes it into a picture first.
void write_layout_text(const FONT *font, const char *text, anchor held_on, int x, int y,
                       int colour, int background);

// A filled box of layout pixels (both corners included), held on anchor, at the 2D scale.
void layout_rectfill(anchor held_on, int x1, int y1, int x2, int y2, int colour);
// The same box's outline, one layout pixel wide.
void layout_rect(anchor held_on, int x1, int y1, int x2, int y2, int colour);

// The game's own mouse pointer, its middle at screen point (x, y): a white dot of radius
// 2 in a black ring of radius 3, at the 2D scale.
void draw_pointer(int x, int y);
// Releases the pointer's picture; called before the graphics mode closes.
void release_pointer();
