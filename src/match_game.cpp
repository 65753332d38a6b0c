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
Seat player2_seat(player2_choice player2)
{
    if (player2 == PLAYER2_PERSON)
        return person_seat();
    return computer_seat(player2, next_computer_seed());
}

} // namespace

void run_match(const MatchSetup &setup, Cannon &player1, Cannon &player2, Ground &terrain,
               Camera &cam, bool &quit)
{
    Seat seat1 = person_seat();
    Seat seat2 = player2_seat(setup.player2);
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
    play_match(setup.kind, player1.score, player2.score, quit, phases);
}
