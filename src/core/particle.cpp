// One fragment of an explosion: flies at a constant velocity.
#include "particle.h"

Particle::Particle(float r, float g, float b, RandomSource rand)
    : x(0), y(0), z(0), x_mov(0), y_mov(0), z_mov(0), red(r), green(g), blue(b)
{
    const auto unit = [rand] { return rand() / 32767.0f; };
    // A fragment that stood still along an axis would make the burst look flat.
    while (x_mov == 0 || y_mov == 0 || z_mov == 0) {
        x_mov = unit() - 0.5f;
        y_mov = unit() - 0.5f;
        z_mov = unit() - 0.5f;
    }
}

void Particle::set(float _x, float _y, float _z)
{
    x = _x;
    y = _y;
    z = _z;
}

void Particle::move()
{
    x += x_mov;
    y += y_mov;
    z += z_mov;
}
