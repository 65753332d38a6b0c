// A game's set-up as plain data: where the cannons stand and how high the wall is.
#pragma once

class Camera;
class Cannon;
class Ground;

struct RoundSetup {
    float player1_x, player1_z, player2_x, player2_z;   // world units
    float wall_height;                                   // 3.5 to 6.5
};

// Draws a new game's set-up from the game's random source, in the order x, x, z, z, then
// the wall's height.
RoundSetup draw_round_setup();

// Sets a game up: both cannons placed with their starting aim and power, the wall built,
// the camera back at the start.
void set_up_round(Cannon &player1, Cannon &player2, Ground &terrain, Camera &cam,
                  const RoundSetup &setup);
