// Test-side views into the scene objects: the private state the game never reads back,
// and where a world point lands on the window.
#pragma once

#include "camera.h"
#include "particle.h"

#include <cmath>

struct CameraInspector {
    static void look_at(const Camera &cam, GLfloat out[3])
    {
        out[0] = cam.dirx;
        out[1] = cam.diry;
        out[2] = cam.dirz;
    }
};

struct ParticleInspector {
    static void position(const Particle &p, GLfloat out[3])
    {
        out[0] = p.x;
        out[1] = p.y;
        out[2] = p.z;
    }
    static void velocity(const Particle &p, GLfloat out[3])
    {
        out[0] = p.x_mov;
        out[1] = p.y_mov;
        out[2] = p.z_mov;
    }
    static void colour(const Particle &p, GLfloat out[3])
    {
        out[0] = p.red;
        out[1] = p.green;
        out[2] = p.blue;
    }
};

struct Pixel {
    int x, y;   // window pixel, y counted from the top
};

// Where a world point lands on the window when seen through `cam` (needs the window's
// OpenGL context; leaves the model-view matrix holding the camera transform).
inline Pixel project(const Camera &cam, double x, double y, double z)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    cam.goto_position();
    GLdouble modelview[16], projection[16], wx, wy, wz;
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    gluProject(x, y, z, modelview, projection, viewport, &wx, &wy, &wz);
    return Pixel{static_cast<int>(std::floor(wx)), SCREEN_H - 1 - static_cast<int>(std::floor(wy))};
}
