// The angle conversion the shot's trigonometry needs, and the camera's flight to
// the next player's viewpoint before each aiming turn.
#include "actions.h"

#include "render.h"

float deg_to_rad(float deg)
{
    // Done in double and rounded once, so that 180 degrees gives PI itself.
    return static_cast<float>(deg / 360.0 * (2.0 * static_cast<double>(PI)));
}

void camera_flight_step(Camera &cam, float destx, float desty, float destz)
{
    // The camera keeps its eye on the middle of the wall while it flies.
    cam.set_direction(0.0f, -5.0f, 10.0f);
    cam.move_towards_position(destx, desty, destz);
}

void draw_flight_frame(const Cannon &player1, const Cannon &player2, const Ground &terrain,
                       const Camera &cam)
{
    draw_scene(player1, player2, terrain, cam);
    show_frame();
}

int move_camera(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam,
                float destx, float desty, float destz, const LeaveTest &leave)
{
    const bool arrived = frame_loop(
        speed_counter, leave, [&] { return cam.is_at_position(destx, desty, destz); },
        [&] { camera_flight_step(cam, destx, desty, destz); },
        [&] { draw_flight_frame(player1, player2, terrain, cam); });
    return arrived ? 0 : -1;
}
