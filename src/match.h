// The rules that tie the phases into games and games into matches.
#pragma once

#include "globals.h"

class Camera;
class Cannon;
class Ground;

// Runs the match the menu chose, from its first game to its last result screen.
// quit is set when the players abandon a best-of match with ESC.
void run_match(menu_choice choice, Cannon &player1, Cannon &player2, Ground &terrain,
               Camera &cam, bool &quit);
