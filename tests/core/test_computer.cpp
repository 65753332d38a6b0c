// The computer player in player 2's seat, measured as a player meets it: over a thousand
// games set up as the game sets them up, how many shots each strength needs to hit, every
// aim on the panel's steps and inside its limits, and a new game forgotten nothing of.
#include <gtest/gtest.h>

#include "computer.h"
#include "round.h"
#include "shot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int GAMES = 1000;
const int MOST_SHOTS = 30;                       // a game the computer has not won by then counts as "more"
const AimValues FIRST_START = {50, 30, 180};     // player 2's panel as a game begins

AimSituation opening(const RoundSetup &setup)
{
    return {setup.player2_x, setup.player2_z, setup.player1_x, setup.player1_z,
            setup.wall_height, FIRST_START, PLAYER2_AIMING.bounds};
}

// True if `value` lies within the panel's limits and on its 0.1 steps from `start`.
bool reachable(float value, float start, float low, float high)
{
    const double steps = (value - start) / 0.1;
    return value >= low && value <= high && std::fabs(steps - std::round(steps)) < 0.01;
}

::testing::AssertionResult on_panel(const AimValues &aim, const AimValues &start)
{
    const TurnBounds &bounds = PLAYER2_AIMING.bounds;
    if (reachable(aim.power, start.power, 10.1f, 69.9f) &&
        reachable(aim.alpha, start.alpha, 15.0f, 89.9f) &&
        reachable(aim.theta, start.theta, static_cast<float>(bounds.lower),
                  static_cast<float>(bounds.upper)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "power " << aim.power << " alpha " << aim.alpha
                                         << " theta " << aim.theta << " from power " << start.power
                                         << " alpha " << start.alpha << " theta " << start.theta;
}

// The computer shoots until it hits, each turn starting from the values it fired last, as
// the cannon keeps them; only its own shots count. Returns the shots it needed, or
// MOST_SHOTS + 1 if it never hit.
int shots_to_hit(ComputerPlayer &computer, const RoundSetup &setup, int &off_panel)
{
    AimSituation situation = opening(setup);
    const ShotTarget target = {setup.player1_x, setup.player1_z, setup.wall_height};
    for (int shot = 1; shot <= MOST_SHOTS; ++shot) {
        const AimValues aim = computer_aim(computer, situation);
        const ::testing::AssertionResult inside = on_panel(aim, situation.start);
        if (!inside && off_panel++ == 0)
            ADD_FAILURE() << "shot " << shot << ": " << inside.message();
        if (fly_shot(situation.from_x, situation.from_z, aim, target, 2).result == 1)
            return shot;
        situation.start = aim;
    }
    return MOST_SHOTS + 1;
}

// The set-ups of GAMES new games, drawn by the game's own draws from a seeded rand().
std::vector<RoundSetup> new_game_setups(unsigned seed)
{
    srand(seed);
    std::vector<RoundSetup> setups;
    for (int game = 0; game < GAMES; ++game)
        setups.push_back(draw_round_setup(c_library_rand));
    return setups;
}

} // namespace

TEST(Computer, EachStrengthHitsAsOftenAsItShouldOverAThousandNewGames)
{
    const std::vector<RoundSetup> setups = new_game_setups(2026);
    struct Case {
        const char *name;
        player2_choice strength;
    };
    const Case cases[] = {{"easy", PLAYER2_COMPUTER_EASY}, {"hard", PLAYER2_COMPUTER_HARD}};
    std::printf("Shots the computer needed to hit, over %d new games:\n", GAMES);
    std::printf("| strength | 1 | 2 | 3 | 4 | 5 | 6 | more |\n|---|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One computer for the whole run, as in a long match: each game is a new set-up.
        ComputerPlayer computer = make_computer_player(c.strength, 11);
        int needed[8] = {};   // [1] to [6]: games won with that shot; [7]: later or never
        int off_panel = 0;
        for (const RoundSetup &setup : setups)
            ++needed[std::min(shots_to_hit(computer, setup, off_panel), 7)];
        std::printf("| %s |", c.name);
        for (int shots = 1; shots <= 7; ++shots)
            std::printf(" %.1f %% |", needed[shots] * 100.0 / GAMES);
        std::printf("\n");

        EXPECT_EQ(off_panel, 0);
        const int within_two = needed[1] + needed[2];
        const int within_six = within_two + needed[3] + needed[4] + needed[5] + needed[6];
        if (c.strength == PLAYER2_COMPUTER_HARD) {
            EXPECT_GE(within_two, GAMES * 90 / 100);
        } else {
            EXPECT_LE(needed[1], GAMES * 10 / 100);
            EXPECT_GE(within_six, GAMES * 80 / 100);
        }
    }
}

TEST(Computer, ANewSetUpIsPlayedAsIfItRememberedNothing)
{
    const std::vector<RoundSetup> setups = new_game_setups(7);
    for (const player2_choice strength : {PLAYER2_COMPUTER_EASY, PLAYER2_COMPUTER_HARD}) {
        SCOPED_TRACE(strength);
        ComputerPlayer played = make_computer_player(strength, 3);
        AimSituation first = opening(setups[0]);
        for (int turn = 0; turn < 3; ++turn)
            first.start = computer_aim(played, first);

        // Within a game its memory steers its aim...
        ComputerPlayer going_on = played;
        ComputerPlayer forgetful = played;
        forgetful.memory = ComputerMemory();
        const AimValues remembered = computer_aim(going_on, first);
        const AimValues forgotten = computer_aim(forgetful, first);
        EXPECT_TRUE(remembered.power != forgotten.power || remembered.theta != forgotten.theta);

        // ...and in the next game it aims as one that never played the last.
        forgetful = played;
        forgetful.memory = ComputerMemory();
        const AimSituation second = opening(setups[1]);
        const AimValues next = computer_aim(played, second);
        const AimValues fresh = computer_aim(forgetful, second);
        EXPECT_EQ(next.power, fresh.power);
        EXPECT_EQ(next.alpha, fresh.alpha);
        EXPECT_EQ(next.theta, fresh.theta);
    }
}
