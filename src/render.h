// The fixed OpenGL state, the projection, and the pieces every frame shares.
#pragma once

#include "globals.h"

class Camera;
class Cannon;
class Ground;

void setup();
void prepare_rendering();

// Shows the finished frame (allegro_gl_flip) and counts it; the controls card goes over
// it first while it is up.
void show_frame();
extern long frames_shown;   // frames shown since start-up

// The controls card in the middle of the screen, over whatever the frame holds.
void draw_controls_card();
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

// Draws a picture on screen between begin_2d and end_2d, its mask colour left out.
// Use it instead of draw_sprite: AllegroGL draws a sprite as a texture and leaves
// texturing on, which would paint that texture into every primitive and text after it.
void draw_sprite_2d(BITMAP *sprite, int x, int y);

// The game's own mouse pointer: a white dot of radius 2 in a black ring of radius 3.
void draw_pointer(int x, int y);
