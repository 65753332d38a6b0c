// The interactive phases of a turn: camera flight, aiming, the shot and its explosion.
// Each runs its own frame loop and returns 0 (or a positive result) when it completes,
// -1 when ESC was pressed.
#pragma once

#include "globals.h"
#include "camera.h"
#include "cannon.h"
#include "ground.h"

#include <functional>
#include <vector>

struct AimingPlayer;
struct Burst;
struct Seat;
class Particle;
struct Shot;
struct ShotEnd;
struct ShotTarget;

// What ends a phase before its own end: at one keyboard ESC or the window's close button
// (leave_requested); a network game gives its phases a test of its own.
using LeaveTest = std::function<bool()>;

// One tick of the camera flight before a turn: look at the middle of the wall and
// step the eye towards the viewpoint.
void camera_flight_step(Camera &cam, float destx, float desty, float destz);

int move_camera(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam,
                float destx, float desty, float destz, const LeaveTest &leave = leave_requested);
// The aiming turn of player 1 or 2 as the player at the seat plays it.
int aim_turn(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam, int player, Seat &seat,
             const LeaveTest &leave = leave_requested);
int fire(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam, int player);
// Who says how a shot ends once its flight has come down: true with the end filled in, or
// false while that is not known yet (the shot then waits where it came down). The game at
// one keyboard judges by its own flight; a guest over the network waits for the host's word.
using ShotJudge = std::function<bool(const Shot &shot, const ShotTarget &target, int player, ShotEnd &end)>;
int fire(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam, int player,
         const ShotJudge &judge, const LeaveTest &leave = leave_requested);
int explosion(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam,
              float x, float y, float z, explosion_type type,
              const LeaveTest &leave = leave_requested);

// Each phase's whole frame, flip included: what its loop draws after every batch of
// steps (the benchmark draws the same frames).
void draw_flight_frame(const Cannon &player1, const Cannon &player2, const Ground &terrain,
                       const Camera &cam);
// The scene with the active player's aiming panel and the pointer at (pointer_x, pointer_y);
// the numbers are written into the panel bitmap first.
void draw_aiming_frame(const Cannon &player1, const Cannon &player2, const Ground &terrain,
                       const Camera &cam, const AimingPlayer &who, BITMAP *panel,
                       int pointer_x, int pointer_y);
void draw_shot_frame(const Cannon &player1, const Cannon &player2, const Ground &terrain,
                     const Camera &cam, const Shot &shot);
void draw_explosion_frame(const Cannon &player1, const Cannon &player2, const Ground &terrain,
                          const Camera &cam, const Burst &burst, const std::vector<Particle> &expl);
