// A game's set-up as the random source draws it: both cannons' places and the wall's height.
#pragma once

class Camera;
class Cannon;
class Ground;

struct RoundSetup {
    float player1_x, player1_z;   // 9 to 17 units out on the negative x side, z 7 to 15
    float player2_x, player2_z;   // 9 to 17 units out on the positive x side, z 7 to 15
    float wall_height;            // 3.5 to 6.5
};

// Five draws of game_rand, in the order player 1 x, player 2 x, player 1 z, player 2 z,
// wall height: the game's draws, so a seeded source gives the games a player would meet.
RoundSetup draw_round_setup();

// Sets a game up as drawn: both cannons placed with their starting aim and power, the
// wall built, the camera back at the start. A network guest sets up the host's draw.
void set_up_round(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam,
                  const RoundSetup &setup);
