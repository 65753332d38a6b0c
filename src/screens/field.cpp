// Setting up a game on the field: the cannons placed and aimed, a new wall, the camera at
// the origin.
#include "misc.h"

void set_up_round(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam,
                  const RoundSetup &setup)
{
    place_guns(player1, player2, setup);
    terrain.new_wall(setup.wall_height);
    cam.set_position(0, 0, 0);
    cam.set_direction(0, -5, 10);
}

void new_round(Context &ctx, Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam)
{
    set_up_round(player1, player2, terrain, cam, draw_round_setup(ctx.rand));
}
