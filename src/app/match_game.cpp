// The match flow bound to the real phases and the scene objects that live for the whole run.
#include "match_game.h"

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
Seat player2_seat(Context &ctx, player2_choice player2)
{
    if (player2 == PLAYER2_PERSON)
        return person_seat(ctx);
    return computer_seat(player2, next_computer_seed());
}

} // namespace

void run_match(Context &ctx, const MatchSetup &setup, const Scene &scene, bool &quit)
{
    Seat seat1 = person_seat(ctx);
    Seat seat2 = player2_seat(ctx, setup.player2);
    const LeaveTest leave = leave_test(ctx);
    const MatchPhases phases = {
        [&] { new_round(ctx, scene.player1, scene.player2, scene.terrain, scene.cam); },
        [&](float destx, float desty, float destz) {
            return move_camera(ctx, scene, destx, desty, destz, leave);
        },
        [&] { return aim_turn(ctx, scene, 1, seat1, leave); },
        [&] { return aim_turn(ctx, scene, 2, seat2, leave); },
        [&](int player) { return fire(ctx, scene, player, leave); },
        [&](int player1_score, int player2_score, int winner) {
            write_result(ctx, player1_score, player2_score, winner);
        },
        [&ctx] { return ctx.closing.load(); },
    };
    play_match(setup.kind, scene.player1.score, scene.player2.score, quit, phases);
}
