// A game's set-up as the random source draws it: both cannons' places and the wall's
// height, and the cannons as the rules see them.
#pragma once

#include "constants.h"

struct RoundSetup {
    float player1_x, player1_z;   // 9 to 17 units out on the negative x side, z 7 to 15
    float player2_x, player2_z;   // 9 to 17 units out on the positive x side, z 7 to 15
    float wall_height;            // 3.5 to 6.5
};

// A player's cannon as the rules see it: where it stands, how it is aimed, and the games
// it has won. The screens' cannon adds its drawing.
struct Gun {
    float x;        // along the world x axis (player 1 negative, player 2 positive)
    float z;        // along the world z axis
    float alpha;    // barrel elevation above the horizontal, degrees
    float theta;    // barrel turn about the vertical, degrees: 0 along +x, 90 along -z, 180 along -x
    float power;    // shot power; the launch speed is 0.4 times this
    int score;      // games won in the current best-of match
};

// One draw of the random source: a wall height from 3.5 to 6.5.
float draw_wall_height(RandomSource rand);

// Five draws of rand, in the order player 1 x, player 2 x, player 1 z, player 2 z, wall
// height: the game's draws, so a seeded source gives the games a player would meet.
RoundSetup draw_round_setup(RandomSource rand);

// Both cannons placed as drawn, with their starting aim and power: each aims at the other
// side of the field.
void place_guns(Gun &player1, Gun &player2, const RoundSetup &setup);
