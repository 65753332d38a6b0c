// The match flow bound to the real phases and the scene objects that live for the whole run.
#include "match.h"

#include "actions.h"
#include "misc.h"

void run_match(menu_choice choice, Cannon &player1, Cannon &player2, Ground &terrain,
               Camera &cam, bool &quit)
{
    const MatchPhases phases = {
        [&] { new_round(player1, player2, terrain, cam); },
        [&](float destx, float desty, float destz) {
            return move_camera(player1, player2, terrain, cam, destx, desty, destz);
        },
        [&] { return set_player1(player1, player2, terrain, cam); },
        [&] { return set_player2(player1, player2, terrain, cam); },
        [&](int player) { return fire(player1, player2, terrain, cam, player); },
        write_result,
    };
    play_match(choice, player1.score, player2.score, quit, phases);
}
