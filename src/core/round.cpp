// Setting up a game: where the cannons stand, how high the wall is, how they are aimed.
#include "round.h"

namespace {

float random_unit(RandomSource rand)
{
    return rand() / 32767.0f;
}

} // namespace

float draw_wall_height(RandomSource rand)
{
    return random_unit(rand) * 3 + 3.5f;
}

RoundSetup draw_round_setup(RandomSource rand)
{
    // Each cannon stands 9 to 17 units out on its own side and 7 to 15 units along
    // the wall's length, so the wall (z from 0 to 20) always lies between them.
    RoundSetup setup;
    setup.player1_x = random_unit(rand) * 8 - 17;
    setup.player2_x = 17 - random_unit(rand) * 8;
    setup.player1_z = random_unit(rand) * 8 + 7;
    setup.player2_z = random_unit(rand) * 8 + 7;
    setup.wall_height = draw_wall_height(rand);
    return setup;
}

void place_guns(Gun &player1, Gun &player2, const RoundSetup &setup)
{
    player1.x = setup.player1_x;
    player2.x = setup.player2_x;
    player1.z = setup.player1_z;
    player2.z = setup.player2_z;
    player1.power = player2.power = 50;
    player1.alpha = player2.alpha = 30;
    player1.theta = 0;      // towards player 2
    player2.theta = 180;    // towards player 1
}
