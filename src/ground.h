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

    void new_wall();                    // of a newly drawn height
    void new_wall(GLfloat height);
    void draw() const;

private:
    GLuint texture;        // the ground squares' texture
    GLuint walltexture;    // the wall's texture
    GLuint ground_list;
    GLuint wall_list;      // recorded afresh by every new_wall, same name
};

// One draw of the game's random source: a wall height from 3.5 to 6.5.
GLfloat draw_wall_height();
