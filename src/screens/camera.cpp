// The one camera: stepping the eye towards a viewpoint and applying the view to a frame.
#include "camera.h"

Camera::Camera()
    : posx(0), posy(0), posz(0), dirx(0), diry(0), dirz(1)
{
}

void Camera::set_position(GLfloat x, GLfloat y, GLfloat z)
{
    posx = x;
    posy = y;
    posz = z;
}

void Camera::set_direction(GLfloat x, GLfloat y, GLfloat z)
{
    dirx = x;
    diry = y;
    dirz = z;
}

// One axis of a flight step. The eye moves a whole step whatever the distance, so
// near the target it rocks by one step instead of landing on it; the arrival test's
// tolerance of a unit is what ends a flight.
static void step_axis(GLfloat &coordinate, GLfloat target)
{
    if (coordinate < target)
        coordinate += CAM_SPEED;
    if (coordinate > target)
        coordinate -= CAM_SPEED;
}

void Camera::move_towards_position(GLfloat x, GLfloat y, GLfloat z)
{
    step_axis(posx, x);
    step_axis(posy, y);
    step_axis(posz, z);
}

static bool within_a_unit(GLfloat coordinate, GLfloat target)
{
    return target - 1.0f <= coordinate && coordinate <= target + 1.0f;
}

bool Camera::is_at_position(GLfloat x, GLfloat y, GLfloat z) const
{
    return within_a_unit(posx, x) && within_a_unit(posy, y) && within_a_unit(posz, z);
}

void Camera::goto_position() const
{
    // An eye sitting on the point it looks at has no line of sight, and the look-at
    // transform would come out as a degenerate matrix that draws nothing; keep the
    // eye where it is and look along -z until the two part again.
    if (posx == dirx && posy == diry && posz == dirz) {
        glTranslatef(-posx, -posy, -posz);
        return;
    }
    gluLookAt(posx, posy, posz, dirx, diry, dirz, 0.0, 1.0, 0.0);
}
