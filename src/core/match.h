// The rules that tie the phases into games and games into matches.
#pragma once

#include "constants.h"

#include <functional>

// What the menu set up for a match: its kind, and who plays player 2.
struct MatchSetup {
    menu_choice kind;
    player2_choice player2;
};

// The phases a match is made of, as the match flow sees them: each returns its result
// (negative when ESC was pressed; fire gives 1 for a hit and 0 for a miss).
struct MatchPhases {
    std::function<void()> new_round;
    std::function<int(float destx, float desty, float destz)> move_camera;
    std::function<int()> set_player1;
    std::function<int()> set_player2;
    std::function<int(int player)> fire;
    std::function<void(int player1_score, int player2_score, int winner)> write_result;
    // True once the window's close button (or a signal) has asked the game to end: a
    // best-of match then ends at once, without the standings. None: never.
    std::function<bool()> window_closed;
};

// How one game ended: the winning player, or nobody when it was abandoned with ESC.
enum game_outcome {
    GAME_ABANDONED = 0,
    PLAYER1_WON = 1,
    PLAYER2_WON = 2
};

// Where each player's camera flight ends before the aiming turn, world units.
struct Viewpoint {
    float x, y, z;
};
const Viewpoint PLAYER1_VIEWPOINT = {-20.0f, 12.0f, 40.0f};
const Viewpoint PLAYER2_VIEWPOINT = {20.0f, 12.0f, -25.0f};

// One game: a new round, then turns of player 1 and player 2 until a shot hits.
game_outcome play_game(const MatchPhases &phases);

// A whole match of the given kind over the two players' scores (games won).
void play_match(menu_choice choice, int &player1_score, int &player2_score, bool &quit,
                const MatchPhases &phases);
