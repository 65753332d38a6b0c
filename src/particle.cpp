// One fragment of an explosion: flies at a constant velocity, drawn as a triangle
// whose shape flickers from frame to frame.
#include "particle.h"

static GLfloat random_unit()
{
    return game_rand() / 32767.0f;
}

Particle::Particle(GLfloat r, GLfloat g, GLfloat b)
    : x(0), y(0), z(0), x_mov(0), y_mov(0), z_mov(0), red(r), green(g), blue(b)
{
    // A fragment that stood still along an axis would make the burst look flat.
    while (x_mov == 0 || y_mov == 0 || z_mov == 0) {
        x_mov = random_unit() - 0.5f;
        y_mov = random_unit() - 0.5f;
        z_mov = random_unit() - 0.5f;
    }
}

void Particle::set(GLfloat _x, GLfloat _y, GLfloat _z)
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

void Particle::draw() const
{
    // Six fresh offsets in [0, 0.5], taken in vertex order; each vertex keeps one
    // coordinate of the particle's own position.
    GLfloat d[6];
    for (GLfloat &offset : d)
        offset = 0.5f * random_unit();
    glColor3f(red, green, blue);
    glVertex3f(x, y + d[0], z + d[1]);
    glVertex3f(x + d[2], y, z + d[3]);
    glVertex3f(x + d[4], y + d[5], z);
}
