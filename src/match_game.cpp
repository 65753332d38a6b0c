// The match flow bound to the real phases and the scene objects that live for the whole run.
#include "match.h"

#include "actions.h"
#include "computer.h"
#include "misc.h"
#include "seat.h"

#include <ctime>
#include <random>

namespace {

// The computer's dice are its own, seeded once from the clock; each match's computer
// takes its seed from them, so no two matches of a run play alike.
unsigned next_computer_seed()
{
    static std::mt19937 seeds(static_cast<unsigned>(std::time(nullptr)));
    return seeds();
}

// Player 2 is the person at this keyboard unless config.txt or the menu gave the seat to
// the computer.
Seat player2_seat()
{
    if (player2_computer == COMPUTER_EASY || player2_computer == COMPUTER_HARD)
        return computer_seat(player2_computer, next_computer_seed());
    return person_seat();
}

} // namespace

void run_match(menu_choice choice, Cannon &player1, Cannon &player2, Ground &terrain,
               Camera &cam, bool &quit)
{
    Seat seat1 = person_seat();
    Seat seat2 = player2_seat();
    const MatchPhases phases = {
        [&] { new_round(player1, player2, terrain, cam); },
        [&](float destx, float desty, float destz) {
            return move_camera(player1, player2, terrain, cam, destx, desty, destz);
        },
        [&] { return aim_turn(player1, player2, terrain, cam, 1, seat1); },
        [&] { return aim_turn(player1, player2, terrain, cam, 2, seat2); },
        [&](int player) { return fire(player1, player2, terrain, cam, player); },
        write_result,
    };
    play_match(choice, player1.score, player2.score, quit, phases);
}
