// The shot's flight as plain data: launch, one tick along the ballistic path, the hit
// tests, and what the end of the flight sets off. The flight and its drawing both read it.
#pragma once

#include "constants.h"
#include "aim.h"
#include "particle.h"

#include <vector>

// One shot, from firing until it comes down.
struct Shot {
    float from_x, from_z;   // the firing cannon's place on the ground plane
    float a;                // elevation, radians
    float s;                // launch speed: 0.4 per unit of power
    float x_mov, z_mov;     // horizontal speed along x and z per unit of t
    float t;                // flight time; 0.05 more per tick
    float x, y, z;          // where the shot is now
    int object_hit;         // 0 nothing yet, 1 the target cannon, 2 the wall
};

// What the shot can strike: the other cannon's ground point and the wall's height.
struct ShotTarget {
    float x, z;
    float wall_height;
};

// The shot as it leaves the barrel, not yet moved: y a hair above the ground so the flight starts.
Shot launch_shot(float from_x, float from_z, float alpha, float theta, float power);

struct ShotPoint {
    float x, y, z;
};

// The shot's position at flight time t; the flight stores it each tick.
ShotPoint shot_position(const Shot &shot, float t);

// What the hit tests make of a shot at this point, given what it had hit so far: the
// target cannon within 1.7 of its ground point, then the wall box (x -1.5..1.5, from the
// ground to the wall's top, z 0..20, edges included), so a point inside both counts as the wall.
int shot_hit(const ShotPoint &at, const ShotTarget &target, int object_hit);

// One logic tick of the flight.
void shot_tick(Shot &shot, const ShotTarget &target);

// The flight goes on while the shot is above the ground and has hit nothing.
bool shot_flying(const Shot &shot);

// One tick of the flight as the frame loop runs it: a shot that has hit something or
// reached the ground stops there, so the later ticks of the same batch leave it alone and
// the flight ends where fly_shot ends it, however many ticks a frame takes.
void shot_step(Shot &shot, const ShotTarget &target);

// How a flight ends: the sound, where the burst goes off, and the result for the match.
struct ShotEnd {
    int sound;              // sounds.dat object
    float x, y, z;          // the burst's point
    explosion_type type;
    int result;             // 1 the target cannon was destroyed, 0 otherwise
};

// player is the one who fired (1 or 2).
ShotEnd shot_end(const Shot &shot, const ShotTarget &target, int player);

// A whole shot flown at once, without drawing: launched from (from_x, from_z) with the
// panel's values, one tick at a time while it flies, then its end. This is the flight the
// game shows when each frame runs one tick; the computer player aims with it.
ShotEnd fly_shot(float from_x, float from_z, const AimValues &values, const ShotTarget &target,
                 int player);

// An explosion's size and colour, and which cannon it hides.
struct Burst {
    int size;               // particles
    float r, g, b;
    bool show_player1, show_player2;
};

Burst burst_of(explosion_type type);

// The burst's particles, all made before its first frame and all starting at (x, y, z),
// their velocities drawn from rand.
std::vector<Particle> burst_particles(const Burst &burst, float x, float y, float z,
                                     RandomSource rand);
