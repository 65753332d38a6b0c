// The interactive phases of a turn: camera flight, aiming, the shot and its explosion.
// Each runs its own frame loop and returns 0 (or a positive result) when it completes,
// -1 when it was left (ESC or the close button at one keyboard; a network game gives its
// phases a leave test of its own).
#pragma once

#include "globals.h"
#include "camera.h"
#include "cannon.h"
#include "ground.h"

#include <vector>

struct AimingPlayer;
struct Burst;
struct Seat;
class Particle;
struct Shot;
struct ShotEnd;
struct ShotTarget;

// The scene every phase shows: the two cannons, the field with its wall, and the camera.
struct Scene {
    Cannon &player1;
    Cannon &player2;
    Ground &terrain;
    Camera &cam;
};

// One tick of the camera flight before a turn: look at the middle of the wall and
// step the eye towards the viewpoint.
void camera_flight_step(Camera &cam, float destx, float desty, float destz);

int move_camera(Context &ctx, const Scene &scene, float destx, float desty, float destz,
                const LeaveTest &leave);
// The aiming turn of player 1 or 2 as the player at the seat plays it.
int aim_turn(Context &ctx, const Scene &scene, int player, Seat &seat, const LeaveTest &leave);
// The shot of player 1 or 2, judged by its own flight.
int fire(Context &ctx, const Scene &scene, int player, const LeaveTest &leave);
int fire(Context &ctx, const Scene &scene, int player, const ShotJudge &judge,
         const LeaveTest &leave);
int explosion(Context &ctx, const Scene &scene, float x, float y, float z, explosion_type type,
              const LeaveTest &leave);

// The mouse, the aiming keys and SPACE of this machine, as this frame read them.
Seat person_seat(Context &ctx);

// Each phase's whole frame, flip included: what its loop draws after every batch of
// steps (the benchmark draws the same frames).
void draw_flight_frame(Context &ctx, const Scene &scene);
// The scene with the active player's aiming panel and the pointer at (pointer_x, pointer_y);
// the numbers are written into the panel bitmap first.
void draw_aiming_frame(Context &ctx, const Scene &scene, const AimingPlayer &who, BITMAP *panel,
                       int pointer_x, int pointer_y);
void draw_shot_frame(Context &ctx, const Scene &scene, const Shot &shot);
void draw_explosion_frame(Context &ctx, const Scene &scene, const Burst &burst,
                          const std::vector<Particle> &expl);
// One fragment of a burst between glBegin(GL_TRIANGLES) and glEnd(): a small triangle
// whose shape flickers from frame to frame, drawn from rand.
void draw_particle(const Particle &particle, RandomSource rand);

// The screens bound into the stage a network match plays on.
Stage make_stage(Context &ctx, const Scene &scene);
