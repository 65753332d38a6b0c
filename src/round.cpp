// Setting up a game: the cannons placed and aimed, a new wall, the camera at the origin.
#include "misc.h"

static GLfloat random_unit()
{
    return game_rand() / 32767.0f;
}

void new_round(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam)
{
    // Each cannon stands 9 to 17 units out on its own side and 7 to 15 units along
    // the wall's length, so the wall (z from 0 to 20) always lies between them.
    // The draws go x, x, z, z, then the wall's height.
    player1.x = random_unit() * 8 - 17;
    player2.x = 17 - random_unit() * 8;
    player1.power = player2.power = 50;
    player1.z = random_unit() * 8 + 7;
    player2.z = random_unit() * 8 + 7;
    player1.alpha = player2.alpha = 30;
    player1.theta = 0;      // towards player 2
    player2.theta = 180;    // towards player 1
    terrain.new_wall();
    cam.set_position(0, 0, 0);
    cam.set_direction(0, -5, 10);
}
