// The match flow: the order of the turns, the counting of games won and the result screens.
#include "match.h"

namespace {

// Games a player must win to take a best-of match; 0 for a kind that is not one.
int games_to_win(menu_choice choice)
{
    switch (choice) {
    case CHOICE_BEST_OF_THREE:
        return 2;
    case CHOICE_BEST_OF_FIVE:
        return 3;
    default:
        return 0;
    }
}

// One player's turn: fly to the viewpoint, aim, fire. Returns the shot's result, or a
// negative number when ESC abandoned any of the three phases.
int play_turn(const MatchPhases &phases, int player)
{
    const Viewpoint &view = player == 1 ? PLAYER1_VIEWPOINT : PLAYER2_VIEWPOINT;
    if (phases.move_camera(view.x, view.y, view.z) < 0)
        return -1;
    const int aimed = player == 1 ? phases.set_player1() : phases.set_player2();
    if (aimed < 0)
        return -1;
    return phases.fire(player);
}

void play_single_game(const MatchPhases &phases)
{
    // The single game shows its own 1 : 0; the cannons' scores stay at 0.
    switch (play_game(phases)) {
    case PLAYER1_WON:
        phases.write_result(1, 0, 1);
        break;
    case PLAYER2_WON:
        phases.write_result(0, 1, 2);
        break;
    case GAME_ABANDONED:
        break;
    }
}

void play_best_of(int target, int &player1_score, int &player2_score, bool &quit,
                  const MatchPhases &phases)
{
    const auto closed = [&phases] { return phases.window_closed && phases.window_closed(); };
    quit = false;
    while (player1_score < target && player2_score < target && !quit && !closed()) {
        switch (play_game(phases)) {
        case PLAYER1_WON:
            ++player1_score;
            break;
        case PLAYER2_WON:
            ++player2_score;
            break;
        case GAME_ABANDONED:
            quit = true;
            break;
        }
        // The window's close button leaves the game at once, without the standings.
        if (closed())
            return;
        // After every game, abandoned or not, the standings; the winner line only once
        // a player has taken the match.
        int winner = -1;
        if (player1_score >= target)
            winner = 1;
        else if (player2_score >= target)
            winner = 2;
        phases.write_result(player1_score, player2_score, winner);
    }
}

} // namespace

game_outcome play_game(const MatchPhases &phases)
{
    phases.new_round();
    for (;;) {
        for (int player = 1; player <= 2; ++player) {
            const int shot = play_turn(phases, player);
            if (shot < 0)
                return GAME_ABANDONED;
            // Only a hit ends the game; any other result passes the turn on.
            if (shot == 1)
                return player == 1 ? PLAYER1_WON : PLAYER2_WON;
        }
    }
}

void play_match(menu_choice choice, int &player1_score, int &player2_score, bool &quit,
                const MatchPhases &phases)
{
    if (choice == CHOICE_SINGLE) {
        player2_score = player1_score = 0;
        play_single_game(phases);
        return;
    }
    const int target = games_to_win(choice);
    if (target == 0)
        return;
    player2_score = player1_score = 0;
    play_best_of(target, player1_score, player2_score, quit, phases);
}
