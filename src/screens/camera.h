// The one camera: where the eye is and the point it looks at.
#pragma once

#include "globals.h"

class Camera {
public:
    GLfloat posx, posy, posz;   // eye position, world units

    Camera();
    void set_position(GLfloat x, GLfloat y, GLfloat z);
    void set_direction(GLfloat x, GLfloat y, GLfloat z);
    void move_towards_position(GLfloat x, GLfloat y, GLfloat z);
    bool is_at_position(GLfloat x, GLfloat y, GLfloat z) const;
    void goto_position() const;

private:
    friend struct CameraInspector;   // tests read the look-at point
    GLfloat dirx, diry, dirz;   // the point looked at (a position, not a direction)
};
