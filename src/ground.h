// The field of textured squares and the wall between the cannons.
#pragma once

#include "globals.h"

class Ground {
public:
    GLfloat wall_height;   // 3.5 to 6.5 world units above the ground; the top is at wall_height - 5

    Ground();
    ~Ground();
    Ground(const Ground &) = delete;
    Ground &operator=(const Ground &) = delete;

    void new_wall();                  // of a height drawn at random, 3.5 to 6.5
    void new_wall(GLfloat height);    // of this height
    void draw() const;

private:
    GLuint texture;        // the ground squares' texture
    GLuint walltexture;    // the wall's texture
    GLuint ground_list;
    GLuint wall_list;      // recorded afresh by every new_wall, same name
};
