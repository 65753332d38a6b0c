// One fragment of an explosion: a point flying at a constant velocity, drawn as a small triangle.
#pragma once

#include "constants.h"

#include <GL/gl.h>

class Particle {
public:
    Particle(GLfloat r, GLfloat g, GLfloat b);
    void set(GLfloat _x, GLfloat _y, GLfloat _z);
    void move();
    void draw() const;   // between glBegin(GL_TRIANGLES) and glEnd()

private:
    friend struct ParticleInspector;   // tests read the position and velocity
    GLfloat x, y, z;                 // position, world units
    GLfloat x_mov, y_mov, z_mov;     // velocity per logic step, each in [-0.5, 0.5] and never 0
    GLfloat red, green, blue;
};
