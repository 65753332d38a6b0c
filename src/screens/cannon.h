// A player's cannon: the rules' place, aim, power and score, and the display lists that draw it.
#pragma once

#include "globals.h"
#include "round.h"

class Cannon : public Gun {
public:
    Cannon(float _x, float _z, float _r, float _g, float _b);
    ~Cannon();
    Cannon(const Cannon &) = delete;
    Cannon &operator=(const Cannon &) = delete;

    void draw() const;

private:
    GLfloat r, g, b;          // the player's colour, 0..1
    GLUquadric *quadric;      // builds the barrel
    GLuint sphere_list;       // the dome
    GLuint cannon_list;       // the barrel
};
