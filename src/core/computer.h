// The computer player's aim: it works out a shot with the game's own shot code, misjudges
// it as a person would, and closes in on the other cannon from where its shots burst.
#pragma once

#include "aim.h"
#include "constants.h"

#include <random>

// What the computer sees as its turn begins.
struct AimSituation {
    float from_x, from_z;       // its own cannon
    float target_x, target_z;   // the other cannon
    float wall_height;          // Ground::wall_height
    AimValues start;            // the panel's values as the turn begins (the cannon keeps them from turn to turn)
    TurnBounds bounds;          // how far the panel lets it turn (player 2: 90..270)
};

// What the computer remembers of the game in hand. A game is told by its set-up: the
// two cannons' places and the wall.
struct ComputerMemory {
    int shots = 0;                  // fired in this game; 0: nothing remembered
    float from_x = 0, from_z = 0;   // the set-up those shots were fired in
    float target_x = 0, target_z = 0;
    float wall_height = 0;
    float aim_x = 0, aim_z = 0;     // the point on the ground it means its next shot to come down on
    float lowest_alpha = 0;         // degrees: the wall taught it to fire no lower than this
    AimValues last = {0, 0, 0};     // the values it set for its last shot
};

struct ComputerPlayer {
    player2_choice strength;        // PLAYER2_COMPUTER_EASY or PLAYER2_COMPUTER_HARD
    std::mt19937 random;            // its own dice; the game's random source is never touched
    ComputerMemory memory;
};

ComputerPlayer make_computer_player(player2_choice strength, unsigned seed);

// The values it will set on the panel this turn, on the panel's 0.1 steps from
// situation.start and inside the panel's limits. It remembers them, and at its next turn
// in the same game learns from where that shot burst; a new set-up starts its memory afresh.
AimValues computer_aim(ComputerPlayer &computer, const AimSituation &situation);
