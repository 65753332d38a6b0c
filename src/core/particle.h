// One fragment of an explosion: a point flying at a constant velocity. Its drawing, a
// small triangle that flickers, belongs to the screens.
#pragma once

#include "constants.h"

class Particle {
public:
    float x, y, z;                 // position, world units
    float x_mov, y_mov, z_mov;     // velocity per logic step, each in [-0.5, 0.5] and never 0
    float red, green, blue;        // 0..1

    // A fragment of this colour at the origin, its velocity drawn from rand.
    Particle(float r, float g, float b, RandomSource rand);
    void set(float _x, float _y, float _z);
    void move();
};
