// A player's cannon: place, aim, power, score and the display lists that draw it.
#pragma once

#include "globals.h"

class Cannon {
public:
    GLfloat x;        // along the world x axis (player 1 negative, player 2 positive)
    GLfloat z;        // along the world z axis
    GLfloat alpha;    // barrel elevation above the horizontal, degrees
    GLfloat theta;    // barrel turn about the vertical, degrees: 0 along +x, 90 along -z, 180 along -x
    float power;      // shot power; the launch speed is 0.4 times this
    int score;        // games won in the current best-of match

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
