// The camera's flight to the next player's viewpoint before each aiming turn.
#include "actions.h"

#include "render.h"

void camera_flight_step(Camera &cam, float destx, float desty, float destz)
{
    // The camera keeps its eye on the middle of the wall while it flies.
    cam.set_direction(0.0f, -5.0f, 10.0f);
    cam.move_towards_position(destx, desty, destz);
}

void draw_flight_frame(Context &ctx, const Scene &scene)
{
    draw_scene(scene.player1, scene.player2, scene.terrain, scene.cam);
    show_frame(ctx);
}

int move_camera(Context &ctx, const Scene &scene, float destx, float desty, float destz,
                const LeaveTest &leave)
{
    Camera &cam = scene.cam;
    const bool arrived = frame_loop(
        ctx, leave, [&] { return cam.is_at_position(destx, desty, destz); },
        [&] { camera_flight_step(cam, destx, desty, destz); },
        [&] { draw_flight_frame(ctx, scene); });
    return arrived ? 0 : -1;
}
