// A game's set-up as the random source draws it: both cannons' places and the wall's height.
#pragma once

struct RoundSetup {
    float player1_x, player1_z;   // 9 to 17 units out on the negative x side, z 7 to 15
    float player2_x, player2_z;   // 9 to 17 units out on the positive x side, z 7 to 15
    float wall_height;            // 3.5 to 6.5
};

// Five draws of game_rand, in the order player 1 x, player 2 x, player 1 z, player 2 z,
// wall height: the game's draws, so a seeded source gives the games a player would meet.
RoundSetup draw_round_setup();
