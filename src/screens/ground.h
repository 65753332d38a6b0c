// The field of textured squares and the wall between the cannons.
#pragma once

#include "globals.h"

class Ground {
public:
    GLfloat wall_height;   // 3.5 to 6.5 world units above the ground; the top is at wall_height - 5

    // Its textures from the context's datafiles, as its switches say; its first wall of a
    // height drawn from the context's random source.
    explicit Ground(const Context &ctx);
    ~Ground();
    Ground(const Ground &) = delete;
    Ground &operator=(const Ground &) = delete;

    void new_wall(GLfloat height);
    void draw() const;

private:
    GLuint texture;        // the ground squares' texture
    GLuint walltexture;    // the wall's texture
    GLuint ground_list;
    GLuint wall_list;      // recorded afresh by every new_wall, same name
};
