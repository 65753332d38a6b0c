// Setting up a game: the cannons placed and aimed, a new wall, the camera at the origin.
#include "round.h"

#include "misc.h"

static GLfloat random_unit()
{
    return game_rand() / 32767.0f;
}

RoundSetup draw_round_setup()
{
    // Each cannon stands 9 to 17 units out on its own side and 7 to 15 units along
    // the wall's length, so the wall (z from 0 to 20) always lies between them.
    RoundSetup setup;
    setup.player1_x = random_unit() * 8 - 17;
    setup.player2_x = 17 - random_unit() * 8;
    setup.player1_z = random_unit() * 8 + 7;
    setup.player2_z = random_unit() * 8 + 7;
    setup.wall_height = draw_wall_height();
    return setup;
}

void new_round(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam)
{
    const RoundSetup setup = draw_round_setup();
    player1.x = setup.player1_x;
    player2.x = setup.player2_x;
    player1.z = setup.player1_z;
    player2.z = setup.player2_z;
    player1.power = player2.power = 50;
    player1.alpha = player2.alpha = 30;
    player1.theta = 0;      // towards player 2
    player2.theta = 180;    // towards player 1
    terrain.new_wall(setup.wall_height);
    cam.set_position(0, 0, 0);
    cam.set_direction(0, -5, 10);
}
